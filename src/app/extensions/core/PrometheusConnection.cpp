/*
 * Reads and writes a Prometheus connection record and turns its query settings into engine
 * command-line arguments; it also reads what a test reports of the server. Reading pulls the
 * fields through one JsonObjectReader and checks it once at the end, so callers get a complete
 * record or nothing. Writing leaves out absent optionals, so a value that was never set stays
 * distinct from one set to empty or false.
 */
#include "app/extensions/core/PrometheusConnection.h"

#include "app/extensions/core/ConnectionArguments.h"

#include <QJsonArray>

namespace quenmar {

using recordjson::insertIfPresent;

std::optional<PrometheusConnection> PrometheusConnection::fromJson(const QJsonValue& value,
                                                                   JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    PrometheusConnection c;
    c.name = reader.text(QStringLiteral("name"));
    c.url = reader.text(QStringLiteral("url"));
    c.token = reader.optionalText(QStringLiteral("token"));
    c.backend = reader.optionalText(QStringLiteral("backend"));
    c.queryTimeoutSeconds = reader.optionalInteger(QStringLiteral("queryTimeoutSeconds"));
    c.burstAccuracy = reader.optionalFlag(QStringLiteral("burstAccuracy"));
    c.histogramQuantiles = reader.optionalText(QStringLiteral("histogramQuantiles"));
    c.alertmanagerUrl = reader.optionalText(QStringLiteral("alertmanagerUrl"));
    c.capacityProfiles = reader.optionalRecords<HardwareCapacityProfile>(QStringLiteral("capacityProfiles"));
    if (!reader.ok()) return std::nullopt;
    return c;
}

QJsonObject PrometheusConnection::toJson() const {
    QJsonObject o{{QStringLiteral("name"), name}, {QStringLiteral("url"), url}};
    insertIfPresent(o, QStringLiteral("token"), token);
    insertIfPresent(o, QStringLiteral("backend"), backend);
    insertIfPresent(o, QStringLiteral("queryTimeoutSeconds"), queryTimeoutSeconds);
    insertIfPresent(o, QStringLiteral("burstAccuracy"), burstAccuracy);
    insertIfPresent(o, QStringLiteral("histogramQuantiles"), histogramQuantiles);
    insertIfPresent(o, QStringLiteral("alertmanagerUrl"), alertmanagerUrl);
    // An absent list writes no key, while a present but empty one writes an empty array, so the
    // two stay apart in the record.
    if (capacityProfiles) {
        QJsonArray profiles;
        for (const HardwareCapacityProfile& profile : *capacityProfiles) profiles.append(profile.toJson());
        o.insert(QStringLiteral("capacityProfiles"), profiles);
    }
    return o;
}

QStringList PrometheusConnection::policyArguments() const {
    // The backend gates the other settings too: without it, a timeout or burst choice that is set
    // is not passed on either.
    if (!backend) return {};
    QStringList arguments{QStringLiteral("--backend"), *backend, QStringLiteral("--query-timeout-seconds"),
                          limitValue(queryTimeoutSeconds)};
    // An unset flag passes nothing, whereas false passes "off". With backend "thanos", no timeout,
    // burstAccuracy false and no quantiles, the list is --backend thanos --query-timeout-seconds
    // default --burst-accuracy off.
    if (burstAccuracy)
        arguments << QStringLiteral("--burst-accuracy")
                  << (*burstAccuracy ? QStringLiteral("on") : QStringLiteral("off"));
    if (histogramQuantiles) arguments << QStringLiteral("--histogram-quantiles") << *histogramQuantiles;
    return arguments;
}

std::optional<PrometheusServer> PrometheusServer::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    PrometheusServer s;
    s.version = reader.text(QStringLiteral("version"));
    s.url = reader.text(QStringLiteral("url"));
    s.series = reader.optionalInteger(QStringLiteral("series"));
    s.biggestMetrics = reader.optionalTexts(QStringLiteral("biggestMetrics"));
    s.backend = reader.optionalText(QStringLiteral("backend"));
    if (!reader.ok()) return std::nullopt;
    return s;
}

}  // namespace quenmar
