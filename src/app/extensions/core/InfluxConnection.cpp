#include "app/extensions/core/InfluxConnection.h"

#include "app/extensions/core/ConnectionArguments.h"

namespace quenmar {

using recordjson::insertIfPresent;

std::optional<InfluxConnection> InfluxConnection::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    InfluxConnection c;
    c.name = reader.text(QStringLiteral("name"));
    c.url = reader.text(QStringLiteral("url"));
    c.auth = reader.text(QStringLiteral("auth"));
    c.user = reader.optionalText(QStringLiteral("user"));
    c.secret = reader.optionalText(QStringLiteral("secret"));
    c.org = reader.optionalText(QStringLiteral("org"));
    c.database = reader.optionalText(QStringLiteral("database"));
    c.sslMode = reader.optionalText(QStringLiteral("sslMode"));
    c.sslCa = reader.optionalText(QStringLiteral("sslCa"));
    c.queryTimeoutSeconds = reader.optionalInteger(QStringLiteral("queryTimeoutSeconds"));
    if (!reader.ok()) return std::nullopt;
    return c;
}

QJsonObject InfluxConnection::toJson() const {
    QJsonObject o{
        {QStringLiteral("name"), name},
        {QStringLiteral("url"), url},
        {QStringLiteral("auth"), auth},
    };
    insertIfPresent(o, QStringLiteral("user"), user);
    insertIfPresent(o, QStringLiteral("secret"), secret);
    insertIfPresent(o, QStringLiteral("org"), org);
    insertIfPresent(o, QStringLiteral("database"), database);
    insertIfPresent(o, QStringLiteral("sslMode"), sslMode);
    insertIfPresent(o, QStringLiteral("sslCa"), sslCa);
    insertIfPresent(o, QStringLiteral("queryTimeoutSeconds"), queryTimeoutSeconds);
    return o;
}

QString InfluxConnection::summary() const {
    if (auth == QLatin1String("basic")) return user.value_or(QString()) + QLatin1Char('@') + url;
    if (auth == QLatin1String("token")) return QStringLiteral("token @ ") + url;
    return url;
}

QStringList InfluxConnection::queryTimeoutArguments() const {
    return {QStringLiteral("--request-timeout-seconds"), limitValue(queryTimeoutSeconds)};
}

QStringList InfluxConnection::describingArguments() const {
    QStringList arguments{QStringLiteral("--url"), url, QStringLiteral("--auth"), auth};
    if (auth == QLatin1String("basic")) appendIfNonEmpty(arguments, QStringLiteral("--user"), user);
    appendIfNonEmpty(arguments, QStringLiteral("--org"), org);
    appendIfNonEmpty(arguments, QStringLiteral("--database"), database);
    if (url.toLower().startsWith(QLatin1String("https://"))) {
        appendIfNonEmpty(arguments, QStringLiteral("--tls-mode"), sslMode);
        appendIfNonEmpty(arguments, QStringLiteral("--ca"), sslCa);
    }
    return arguments;
}

std::optional<InfluxServer> InfluxServer::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    InfluxServer s;
    s.testedNote = reader.optionalText(QStringLiteral("testedNote"));
    s.version = reader.optionalText(QStringLiteral("version"));
    s.build = reader.optionalText(QStringLiteral("build"));
    s.family = reader.optionalText(QStringLiteral("family"));
    s.supported = reader.optionalFlag(QStringLiteral("supported"));
    s.tls = reader.optionalText(QStringLiteral("tls"));
    s.unsupportedReason = reader.optionalText(QStringLiteral("unsupportedReason"));
    if (!reader.ok()) return std::nullopt;
    return s;
}

std::optional<InfluxDatabase> InfluxDatabase::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    InfluxDatabase d;
    d.name = reader.text(QStringLiteral("name"));
    d.system = reader.optionalFlag(QStringLiteral("system"));
    d.mapped = reader.optionalFlag(QStringLiteral("mapped"));
    if (!reader.ok()) return std::nullopt;
    return d;
}

std::optional<InfluxTestResult> InfluxTestResult::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    InfluxTestResult r;
    r.server = reader.record<InfluxServer>(QStringLiteral("server"));
    r.databases = reader.optionalRecords<InfluxDatabase>(QStringLiteral("databases"));
    if (!reader.ok()) return std::nullopt;
    return r;
}

}  // namespace quenmar
