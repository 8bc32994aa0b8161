/*
 * Converts Redis connections to and from JSON, builds their command-line arguments and display
 * text, and reads a test's server report. Address and TLS fields go through the shared
 * connection_fields helpers, while the password, key sampling and timeout are handled here. A new
 * field needs a line in both fromJson and toJson to survive a round trip.
 */
#include "app/extensions/core/RedisConnection.h"

#include "app/extensions/core/ConnectionRecordFields.h"

namespace quenmar {

using recordjson::insertIfPresent;

std::optional<RedisConnection> RedisConnection::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    RedisConnection c;
    connection_fields::readAddress(reader, c);
    c.password = reader.optionalText(QStringLiteral("password"));
    connection_fields::readTLS(reader, c);
    c.keySample = reader.optionalFlag(QStringLiteral("keySample"));
    c.queryTimeoutSeconds = reader.optionalInteger(QStringLiteral("queryTimeoutSeconds"));
    if (!reader.ok()) return std::nullopt;
    return c;
}

QJsonObject RedisConnection::toJson() const {
    // The address fields start the object, and the later steps add to it.
    QJsonObject o = connection_fields::address(*this);
    insertIfPresent(o, QStringLiteral("password"), password);
    connection_fields::writeTLS(*this, o);
    insertIfPresent(o, QStringLiteral("keySample"), keySample);
    insertIfPresent(o, QStringLiteral("queryTimeoutSeconds"), queryTimeoutSeconds);
    return o;
}

QString RedisConnection::summary() const {
    const QString address = host + QLatin1Char(':') + QString::number(port);
    // Host cache, port 6379 and user app give app@cache:6379; with an empty user the result is
    // cache:6379, without a leading @.
    return user.isEmpty() ? address : user + QLatin1Char('@') + address;
}

QStringList RedisConnection::queryTimeoutArguments() const {
    return {QStringLiteral("--command-timeout-seconds"), limitValue(queryTimeoutSeconds)};
}

QStringList RedisConnection::tlsArguments() const {
    return connection_fields::tlsArguments(*this);
}

std::optional<RedisServer> RedisServer::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    RedisServer s;
    s.testedNote = reader.optionalText(QStringLiteral("testedNote"));
    s.version = reader.text(QStringLiteral("version"));
    s.product = reader.text(QStringLiteral("product"));
    s.role = reader.optionalText(QStringLiteral("role"));
    s.user = reader.text(QStringLiteral("user"));
    // The client and key counts are required, but the client limit and both memory figures are
    // optional, so a report without them still gives a record.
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
