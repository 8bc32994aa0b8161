/*
 * Converts MySQL connections between JSON and the record, builds their summary and flags, and
 * decodes what a test says about the server. The address and TLS parts are left to the
 * connection_fields helpers, so changes there also affect the SQL Server and PostgreSQL records.
 * The server's flavour stays the raw word from the JSON and becomes a display name only in
 * product().
 */
#include "app/extensions/core/MysqlConnection.h"

#include "app/extensions/core/ConnectionRecordFields.h"

namespace quenmar {

using recordjson::insertIfPresent;

std::optional<MysqlConnection> MysqlConnection::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    MysqlConnection c;
    connection_fields::readAddress(reader, c);
    // The default schema is optional, so a record without one still decodes.
    c.database = reader.optionalText(QStringLiteral("database"));
    c.password = reader.optionalText(QStringLiteral("password"));
    connection_fields::readTLS(reader, c);
    c.queryTimeoutSeconds = reader.optionalInteger(QStringLiteral("queryTimeoutSeconds"));
    if (!reader.ok()) return std::nullopt;
    return c;
}

QJsonObject MysqlConnection::toJson() const {
    QJsonObject o = connection_fields::address(*this);
    insertIfPresent(o, QStringLiteral("database"), database);
    insertIfPresent(o, QStringLiteral("password"), password);
    connection_fields::writeTLS(*this, o);
    insertIfPresent(o, QStringLiteral("queryTimeoutSeconds"), queryTimeoutSeconds);
    return o;
}

// User app on host db1, port 3306, with schema shop gives app@db1:3306/shop; without a schema the
// text ends after the port.
QString MysqlConnection::summary() const {
    QString text = user + QLatin1Char('@') + host + QLatin1Char(':') + QString::number(port);
    if (isNonEmpty(database)) text += QLatin1Char('/') + *database;
    return text;
}

// Flag and value are returned as a pair in every case; "default" stands for a limit that is not
// set.
QStringList MysqlConnection::queryTimeoutArguments() const {
    return {QStringLiteral("--query-timeout-seconds"), limitValue(queryTimeoutSeconds)};
}

QStringList MysqlConnection::tlsArguments() const {
    return connection_fields::tlsArguments(*this);
}

std::optional<MysqlServer> MysqlServer::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    MysqlServer s;
    s.testedNote = reader.optionalText(QStringLiteral("testedNote"));
    s.version = reader.text(QStringLiteral("version"));
    s.flavour = reader.optionalText(QStringLiteral("flavour"));
    s.role = reader.text(QStringLiteral("role"));
    s.user = reader.text(QStringLiteral("user"));
    s.hostname = reader.optionalText(QStringLiteral("hostname"));
    // Both counts are required, while readOnly and supported stay optional, so a server that does
    // not report them is not mistaken for one that answered false.
    s.sessions = reader.integer(QStringLiteral("sessions"));
    s.maxConnections = reader.integer(QStringLiteral("maxConnections"));
    s.readOnly = reader.optionalFlag(QStringLiteral("readOnly"));
    s.supported = reader.optionalFlag(QStringLiteral("supported"));
    s.tls = reader.optionalText(QStringLiteral("tls"));
    if (!reader.ok()) return std::nullopt;
    return s;
}

QString MysqlServer::product() const {
    // The comparisons below dereference flavour, so the missing case has to leave first.
    if (!flavour) return QStringLiteral("MySQL");
    if (*flavour == QLatin1String("percona")) return QStringLiteral("Percona Server");
    if (*flavour == QLatin1String("rds")) return QStringLiteral("Amazon RDS for MySQL");
    if (*flavour == QLatin1String("aurora")) return QStringLiteral("Aurora MySQL");
    if (*flavour == QLatin1String("mariadb")) return QStringLiteral("MariaDB");
    // Also reached by a known word in another case: "Percona" gives "MySQL", not "Percona Server".
    return QStringLiteral("MySQL");
}

}  // namespace quenmar
