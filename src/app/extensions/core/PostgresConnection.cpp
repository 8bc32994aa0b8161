/*
 * Converts PostgreSQL connections between JSON and the record, builds their TLS, budget and limit
 * flags, and decodes the test reply with its server. Address and TLS fields go through the shared
 * connection_fields helpers. The bloat budget is the one fractional setting, so budgetArgument()
 * turns it into plain decimal text for the command line.
 */
#include "app/extensions/core/PostgresConnection.h"

#include "app/extensions/core/ConnectionRecordFields.h"

namespace quenmar {

using recordjson::insertIfPresent;

std::optional<PostgresConnection> PostgresConnection::fromJson(const QJsonValue& value,
                                                               JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    PostgresConnection c;
    connection_fields::readAddress(reader, c);
    // Required here, unlike in the MySQL and SQL Server records, which is why toJson() inserts it
    // without a check.
    c.database = reader.text(QStringLiteral("database"));
    c.password = reader.optionalText(QStringLiteral("password"));
    connection_fields::readTLS(reader, c);
    c.bloatReadBudgetGb = reader.optionalNumber(QStringLiteral("bloatReadBudgetGb"));
    c.queryTimeoutSeconds = reader.optionalInteger(QStringLiteral("queryTimeoutSeconds"));
    c.resultWaitSeconds = reader.optionalInteger(QStringLiteral("resultWaitSeconds"));
    if (!reader.ok()) return std::nullopt;
    return c;
}

QJsonObject PostgresConnection::toJson() const {
    QJsonObject o = connection_fields::address(*this);
    o.insert(QStringLiteral("database"), database);
    insertIfPresent(o, QStringLiteral("password"), password);
    connection_fields::writeTLS(*this, o);
    insertIfPresent(o, QStringLiteral("bloatReadBudgetGb"), bloatReadBudgetGb);
    insertIfPresent(o, QStringLiteral("queryTimeoutSeconds"), queryTimeoutSeconds);
    insertIfPresent(o, QStringLiteral("resultWaitSeconds"), resultWaitSeconds);
    return o;
}

QStringList PostgresConnection::tlsArguments() const {
    return connection_fields::tlsArguments(*this);
}

// The test is for presence and not for value: a budget of 0 is sent as "0", and only an unset one
// as "default".
QStringList PostgresConnection::bloatBudgetArguments() const {
    return {QStringLiteral("--bloat-read-budget-gb"),
            bloatReadBudgetGb ? budgetArgument(*bloatReadBudgetGb) : QStringLiteral("default")};
}

// Both limits are sent each time. With a query timeout of 30 and no result wait the list is
// --query-timeout 30 --result-wait default. The flag name differs from the --query-timeout-seconds
// of the MySQL and SQL Server records.
QStringList PostgresConnection::limitArguments() const {
    return {QStringLiteral("--query-timeout"), limitValue(queryTimeoutSeconds),
            QStringLiteral("--result-wait"), limitValue(resultWaitSeconds)};
}

QString budgetArgument(double gigabytes) {
    // QString::number ignores the locale, so a German desktop still sends "0.5".
    QString text = QString::number(gigabytes, 'f', 6);
    // Trimming stops at the decimal point, so the zeros of a whole number survive: "100.000000"
    // shrinks to "100." and not to "1".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        // Removes the point left behind when all decimals were zeros, so 2 is sent as "2" and not
        // "2.".
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    // -0 and budgets that round to it (-1e-7) would otherwise read "-0".
    if (text == QLatin1String("-0")) return QStringLiteral("0");
    return text;
}

// Only testedNote and tls may be missing; any other absent field makes the whole result nullopt.
std::optional<PostgresServer> PostgresServer::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    PostgresServer s;
    s.testedNote = reader.optionalText(QStringLiteral("testedNote"));
    s.version = reader.text(QStringLiteral("version"));
    s.database = reader.text(QStringLiteral("database"));
    s.user = reader.text(QStringLiteral("user"));
    s.isReplica = reader.flag(QStringLiteral("isReplica"));
    s.isSuperuser = reader.flag(QStringLiteral("isSuperuser"));
    s.sessions = reader.integer(QStringLiteral("sessions"));
    s.maxConnections = reader.integer(QStringLiteral("maxConnections"));
    s.tls = reader.optionalText(QStringLiteral("tls"));
    if (!reader.ok()) return std::nullopt;
    return s;
}

std::optional<PostgresTestReply> PostgresTestReply::fromJson(const QJsonValue& value,
                                                             JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    PostgresTestReply reply;
    reply.connection = reader.text(QStringLiteral("connection"));
    // The nested object is decoded as a PostgresServer, whose required fields therefore apply to
    // the reply as well.
    reply.server = reader.record<PostgresServer>(QStringLiteral("server"));
    if (!reader.ok()) return std::nullopt;
    return reply;
}

}  // namespace quenmar
