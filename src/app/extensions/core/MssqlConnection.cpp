/*
 * Converts SQL Server connections between JSON and the record, builds their summary and flags, and
 * decodes the server details of a test. Address and TLS fields go through the connection_fields
 * helpers shared with the MySQL and PostgreSQL records; the fields particular to SQL Server are
 * handled here. A field added to the record has to be added to both fromJson and toJson, or it is
 * lost on a round trip.
 */
#include "app/extensions/core/MssqlConnection.h"

#include "app/extensions/core/ConnectionRecordFields.h"

namespace quenmar {

using recordjson::insertIfPresent;

std::optional<MssqlConnection> MssqlConnection::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    MssqlConnection c;
    connection_fields::readAddress(reader, c);
    c.instance = reader.optionalText(QStringLiteral("instance"));
    c.database = reader.optionalText(QStringLiteral("database"));
    c.password = reader.optionalText(QStringLiteral("password"));
    connection_fields::readTLS(reader, c);
    c.sslServerName = reader.optionalText(QStringLiteral("sslServerName"));
    c.queryTimeoutSeconds = reader.optionalInteger(QStringLiteral("queryTimeoutSeconds"));
    if (!reader.ok()) return std::nullopt;
    return c;
}

QJsonObject MssqlConnection::toJson() const {
    QJsonObject o = connection_fields::address(*this);
    insertIfPresent(o, QStringLiteral("instance"), instance);
    insertIfPresent(o, QStringLiteral("database"), database);
    // The password is part of this JSON but not of the summary or the flags.
    insertIfPresent(o, QStringLiteral("password"), password);
    connection_fields::writeTLS(*this, o);
    insertIfPresent(o, QStringLiteral("sslServerName"), sslServerName);
    insertIfPresent(o, QStringLiteral("queryTimeoutSeconds"), queryTimeoutSeconds);
    return o;
}

// User sa on host db1 with instance SALES and database erp gives sa@db1\SALES/erp. Without the
// instance and with port 1433 it is sa@db1:1433/erp.
QString MssqlConnection::summary() const {
    QString text = user + QLatin1Char('@') + host;
    if (isNonEmpty(instance)) {
        text += QLatin1Char('\\') + *instance;
    } else {
        text += QLatin1Char(':') + QString::number(port);
    }
    if (isNonEmpty(database)) text += QLatin1Char('/') + *database;
    return text;
}

QStringList MssqlConnection::queryTimeoutArguments() const {
    return {QStringLiteral("--query-timeout-seconds"), limitValue(queryTimeoutSeconds)};
}

// Built here and not by the shared tlsArguments helper, because sslServerName needs its own flag
// and sslCert and sslKey are not passed on.
QStringList MssqlConnection::tlsArguments() const {
    QStringList arguments;
    appendIfNonEmpty(arguments, QStringLiteral("--ssl-mode"), sslMode);
    appendIfNonEmpty(arguments, QStringLiteral("--ssl-ca"), sslCa);
    appendIfNonEmpty(arguments, QStringLiteral("--host-name-in-certificate"), sslServerName);
    return arguments;
}

// version, product, user and sessions are required; without one of them the whole result is
// nullopt. maxConnections may be missing here, whereas MysqlServer requires it.
std::optional<MssqlServer> MssqlServer::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    MssqlServer s;
    s.testedNote = reader.optionalText(QStringLiteral("testedNote"));
    s.version = reader.text(QStringLiteral("version"));
    s.product = reader.text(QStringLiteral("product"));
    s.edition = reader.optionalText(QStringLiteral("edition"));
    s.user = reader.text(QStringLiteral("user"));
    s.hostname = reader.optionalText(QStringLiteral("hostname"));
    s.sessions = reader.integer(QStringLiteral("sessions"));
    s.maxConnections = reader.optionalInteger(QStringLiteral("maxConnections"));
    s.supported = reader.optionalFlag(QStringLiteral("supported"));
    s.tls = reader.optionalText(QStringLiteral("tls"));
    if (!reader.ok()) return std::nullopt;
    return s;
}

}  // namespace quenmar
