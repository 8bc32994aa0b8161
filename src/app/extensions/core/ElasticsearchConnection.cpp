#include "app/extensions/core/ElasticsearchConnection.h"

#include "app/extensions/core/ConnectionArguments.h"

namespace quenmar {

using recordjson::insertIfPresent;

std::optional<ElasticsearchConnection> ElasticsearchConnection::fromJson(const QJsonValue& value,
                                                                         JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    ElasticsearchConnection c;
    c.name = reader.text(QStringLiteral("name"));
    c.url = reader.text(QStringLiteral("url"));
    c.auth = reader.text(QStringLiteral("auth"));
    c.user = reader.optionalText(QStringLiteral("user"));
    c.secret = reader.optionalText(QStringLiteral("secret"));
    c.ca = reader.optionalText(QStringLiteral("ca"));
    c.verify = reader.optionalFlag(QStringLiteral("verify"));
    c.verification = reader.optionalText(QStringLiteral("verification"));
    c.logIndices = reader.optionalTexts(QStringLiteral("logIndices"));
    c.cert = reader.optionalText(QStringLiteral("cert"));
    c.key = reader.optionalText(QStringLiteral("key"));
    c.queryTimeoutSeconds = reader.optionalInteger(QStringLiteral("queryTimeoutSeconds"));
    c.capacityProfiles = reader.optionalRecords<HardwareCapacityProfile>(QStringLiteral("capacityProfiles"));
    if (!reader.ok()) return std::nullopt;
    return c;
}

QJsonObject ElasticsearchConnection::toJson() const {
    QJsonObject o{
        {QStringLiteral("name"), name},
        {QStringLiteral("url"), url},
        {QStringLiteral("auth"), auth},
    };
    insertIfPresent(o, QStringLiteral("user"), user);
    insertIfPresent(o, QStringLiteral("secret"), secret);
    insertIfPresent(o, QStringLiteral("ca"), ca);
    insertIfPresent(o, QStringLiteral("verify"), verify);
    insertIfPresent(o, QStringLiteral("verification"), verification);
    insertIfPresent(o, QStringLiteral("logIndices"), logIndices);
    insertIfPresent(o, QStringLiteral("cert"), cert);
    insertIfPresent(o, QStringLiteral("key"), key);
    insertIfPresent(o, QStringLiteral("queryTimeoutSeconds"), queryTimeoutSeconds);
    insertIfPresent(o, QStringLiteral("capacityProfiles"), capacityProfiles);
    return o;
}

QString ElasticsearchConnection::summary() const {
    if (auth == QLatin1String("basic")) return user.value_or(QString()) + QLatin1Char('@') + url;
    if (auth == QLatin1String("apikey")) return QStringLiteral("API key @ ") + url;
    return url;
}

QStringList ElasticsearchConnection::queryTimeoutArguments() const {
    return {QStringLiteral("--request-timeout-seconds"), limitValue(queryTimeoutSeconds)};
}

QStringList ElasticsearchConnection::certificateArguments() const {
    QStringList arguments;
    appendIfNonEmpty(arguments, QStringLiteral("--ca"), ca);
    if (isNonEmpty(cert) && isNonEmpty(key)) {
        arguments << QStringLiteral("--cert") << *cert << QStringLiteral("--key") << *key;
    }
    if (verification == QLatin1String("certificate")) {
        arguments << QStringLiteral("--verification") << QStringLiteral("certificate");
    } else if (verify == false || verification == QLatin1String("none")) {
        arguments << QStringLiteral("--no-verify");
    }
    if (logIndices && !logIndices->isEmpty()) {
        arguments << QStringLiteral("--log-indices") << logIndices->join(QLatin1Char(','));
    }
    return arguments;
}

std::optional<ElasticsearchServer> ElasticsearchServer::fromJson(const QJsonValue& value,
                                                                 JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    ElasticsearchServer s;
    s.testedNote = reader.optionalText(QStringLiteral("testedNote"));
    s.version = reader.optionalText(QStringLiteral("version"));
    s.product = reader.optionalText(QStringLiteral("product"));
    s.clusterName = reader.optionalText(QStringLiteral("clusterName"));
    s.status = reader.optionalText(QStringLiteral("status"));
    s.nodes = reader.optionalInteger(QStringLiteral("nodes"));
    s.activeShards = reader.optionalInteger(QStringLiteral("activeShards"));
    s.user = reader.optionalText(QStringLiteral("user"));
    s.security = reader.optionalFlag(QStringLiteral("security"));
    s.supported = reader.optionalFlag(QStringLiteral("supported"));
    s.tls = reader.optionalText(QStringLiteral("tls"));
    if (!reader.ok()) return std::nullopt;
    return s;
}

}  // namespace quenmar
