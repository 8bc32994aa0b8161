#include "app/extensions/core/MysqlConnection.h"

#include "app/extensions/core/ConnectionArguments.h"

namespace quenmar {

using recordjson::insertIfPresent;

std::optional<MysqlConnection> MysqlConnection::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    MysqlConnection c;
    c.name = reader.text(QStringLiteral("name"));
    c.host = reader.text(QStringLiteral("host"));
    c.port = reader.integer(QStringLiteral("port"));
    c.database = reader.optionalText(QStringLiteral("database"));
    c.user = reader.text(QStringLiteral("user"));
    c.password = reader.optionalText(QStringLiteral("password"));
    c.ssl = reader.optionalText(QStringLiteral("ssl"));
    c.sslMode = reader.optionalText(QStringLiteral("sslMode"));
    c.sslCa = reader.optionalText(QStringLiteral("sslCa"));
    c.sslCert = reader.optionalText(QStringLiteral("sslCert"));
    c.sslKey = reader.optionalText(QStringLiteral("sslKey"));
    c.sslKeyPassphrase = reader.optionalText(QStringLiteral("sslKeyPassphrase"));
    c.queryTimeoutSeconds = reader.optionalInteger(QStringLiteral("queryTimeoutSeconds"));
    if (!reader.ok()) return std::nullopt;
    return c;
}

QJsonObject MysqlConnection::toJson() const {
    QJsonObject o{
        {QStringLiteral("name"), name},
        {QStringLiteral("host"), host},
        {QStringLiteral("port"), port},
        {QStringLiteral("user"), user},
    };
    insertIfPresent(o, QStringLiteral("database"), database);
    insertIfPresent(o, QStringLiteral("password"), password);
    insertIfPresent(o, QStringLiteral("ssl"), ssl);
    insertIfPresent(o, QStringLiteral("sslMode"), sslMode);
    insertIfPresent(o, QStringLiteral("sslCa"), sslCa);
    insertIfPresent(o, QStringLiteral("sslCert"), sslCert);
    insertIfPresent(o, QStringLiteral("sslKey"), sslKey);
    insertIfPresent(o, QStringLiteral("sslKeyPassphrase"), sslKeyPassphrase);
    insertIfPresent(o, QStringLiteral("queryTimeoutSeconds"), queryTimeoutSeconds);
    return o;
}

QString MysqlConnection::summary() const {
    QString text = user + QLatin1Char('@') + host + QLatin1Char(':') + QString::number(port);
    if (isNonEmpty(database)) text += QLatin1Char('/') + *database;
    return text;
}

QStringList MysqlConnection::queryTimeoutArguments() const {
    return {QStringLiteral("--query-timeout-seconds"), limitValue(queryTimeoutSeconds)};
}

QStringList MysqlConnection::tlsArguments() const {
    return tlsFileArguments(sslMode, sslCa, sslCert, sslKey);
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
    s.sessions = reader.integer(QStringLiteral("sessions"));
    s.maxConnections = reader.integer(QStringLiteral("maxConnections"));
    s.readOnly = reader.optionalFlag(QStringLiteral("readOnly"));
    s.supported = reader.optionalFlag(QStringLiteral("supported"));
    s.tls = reader.optionalText(QStringLiteral("tls"));
    if (!reader.ok()) return std::nullopt;
    return s;
}

QString MysqlServer::product() const {
    if (!flavour) return QStringLiteral("MySQL");
    if (*flavour == QLatin1String("percona")) return QStringLiteral("Percona Server");
    if (*flavour == QLatin1String("rds")) return QStringLiteral("Amazon RDS for MySQL");
    if (*flavour == QLatin1String("aurora")) return QStringLiteral("Aurora MySQL");
    if (*flavour == QLatin1String("mariadb")) return QStringLiteral("MariaDB");
    return QStringLiteral("MySQL");
}

}  // namespace quenmar
