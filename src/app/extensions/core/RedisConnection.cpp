#include "app/extensions/core/RedisConnection.h"

#include "app/extensions/core/ConnectionArguments.h"

namespace quenmar {

using recordjson::insertIfPresent;

std::optional<RedisConnection> RedisConnection::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    RedisConnection c;
    c.name = reader.text(QStringLiteral("name"));
    c.host = reader.text(QStringLiteral("host"));
    c.port = reader.integer(QStringLiteral("port"));
    c.user = reader.text(QStringLiteral("user"));
    c.password = reader.optionalText(QStringLiteral("password"));
    c.sslMode = reader.optionalText(QStringLiteral("sslMode"));
    c.sslCa = reader.optionalText(QStringLiteral("sslCa"));
    c.sslCert = reader.optionalText(QStringLiteral("sslCert"));
    c.sslKey = reader.optionalText(QStringLiteral("sslKey"));
    c.keySample = reader.optionalFlag(QStringLiteral("keySample"));
    c.queryTimeoutSeconds = reader.optionalInteger(QStringLiteral("queryTimeoutSeconds"));
    if (!reader.ok()) return std::nullopt;
    return c;
}

QJsonObject RedisConnection::toJson() const {
    QJsonObject o{
        {QStringLiteral("name"), name},
        {QStringLiteral("host"), host},
        {QStringLiteral("port"), port},
        {QStringLiteral("user"), user},
    };
    insertIfPresent(o, QStringLiteral("password"), password);
    insertIfPresent(o, QStringLiteral("sslMode"), sslMode);
    insertIfPresent(o, QStringLiteral("sslCa"), sslCa);
    insertIfPresent(o, QStringLiteral("sslCert"), sslCert);
    insertIfPresent(o, QStringLiteral("sslKey"), sslKey);
    insertIfPresent(o, QStringLiteral("keySample"), keySample);
    insertIfPresent(o, QStringLiteral("queryTimeoutSeconds"), queryTimeoutSeconds);
    return o;
}

QString RedisConnection::summary() const {
    const QString address = host + QLatin1Char(':') + QString::number(port);
    return user.isEmpty() ? address : user + QLatin1Char('@') + address;
}

QStringList RedisConnection::queryTimeoutArguments() const {
    return {QStringLiteral("--command-timeout-seconds"), limitValue(queryTimeoutSeconds)};
}

QStringList RedisConnection::tlsArguments() const {
    return tlsFileArguments(sslMode, sslCa, sslCert, sslKey);
}

std::optional<RedisServer> RedisServer::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    RedisServer s;
    s.testedNote = reader.optionalText(QStringLiteral("testedNote"));
    s.version = reader.text(QStringLiteral("version"));
    s.product = reader.text(QStringLiteral("product"));
    s.role = reader.optionalText(QStringLiteral("role"));
    s.user = reader.text(QStringLiteral("user"));
    s.clients = reader.integer(QStringLiteral("clients"));
    s.maxClients = reader.optionalInteger(QStringLiteral("maxClients"));
    s.keys = reader.integer(QStringLiteral("keys"));
    s.usedMemory = reader.optionalInteger(QStringLiteral("usedMemory"));
    s.maxMemory = reader.optionalInteger(QStringLiteral("maxMemory"));
    s.supported = reader.optionalFlag(QStringLiteral("supported"));
    s.tls = reader.optionalText(QStringLiteral("tls"));
    if (!reader.ok()) return std::nullopt;
    return s;
}

}  // namespace quenmar
