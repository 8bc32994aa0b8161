#pragma once

// A PostgreSQL connection as the engine keeps and lists it, what a test reports of its server, and the
// engine's replies to "pg list" and "pg test".

#include "app/extensions/core/ConnectionReplies.h"
#include "common/RecordJson.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct PostgresConnection {
    QString name;
    QString host;
    qint64 port = 0;
    QString database;
    QString user;
    std::optional<QString> password;  // typed in the form; only ever handed over as a secret
    std::optional<QString> ssl;       // the older TLS setting of earlier records; the form never sets it
    std::optional<QString> sslMode;
    std::optional<QString> sslCa;
    std::optional<QString> sslCert;
    std::optional<QString> sslKey;
    std::optional<QString> sslKeyPassphrase;  // typed in the form; only ever handed over as a secret
    std::optional<double> bloatReadBudgetGb;
    std::optional<qint64> queryTimeoutSeconds;
    std::optional<qint64> resultWaitSeconds;

    bool operator==(const PostgresConnection&) const = default;

    // name, host, port, database and user are required.
    static std::optional<PostgresConnection> fromJson(const QJsonValue& value,
                                                      JsonDecodeError* error = nullptr);
    QJsonObject toJson() const;

    // "--ssl-mode", "--ssl-ca", "--ssl-cert", "--ssl-key", each only with a non-empty value.
    QStringList tlsArguments() const;
    // "--bloat-read-budget-gb" and the budget with six decimals, trailing zeros and point removed, or
    // "default".
    QStringList bloatBudgetArguments() const;
    // "--query-timeout" and "--result-wait", each with its seconds or "default".
    QStringList limitArguments() const;
};

struct PostgresServer {
    std::optional<QString> testedNote;
    QString version;
    QString database;
    QString user;
    bool isReplica = false;
    bool isSuperuser = false;
    qint64 sessions = 0;
    qint64 maxConnections = 0;
    std::optional<QString> tls;  // absent when the connection is not encrypted

    bool operator==(const PostgresServer&) const = default;

    static std::optional<PostgresServer> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

struct PostgresTestReply {
    QString connection;  // the tested connection's name
    PostgresServer server;

    bool operator==(const PostgresTestReply&) const = default;

    static std::optional<PostgresTestReply> fromJson(const QJsonValue& value,
                                                     JsonDecodeError* error = nullptr);
};

using PostgresListReply = ConnectionListReply<PostgresConnection>;

// The budget as the engine reads it: six decimals at most, no trailing zeros, never "-0". Locale-free.
QString budgetArgument(double gigabytes);

}  // namespace quenmar
