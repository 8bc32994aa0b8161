#pragma once

// A SQL Server connection as the engine keeps and lists it, and what a test reports of its server.

#include "app/extensions/core/ConnectionReplies.h"
#include "common/RecordJson.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct MssqlConnection {
    QString name;
    QString host;
    qint64 port = 0;
    std::optional<QString> instance;  // a named instance; the summary shows it in place of the port
    std::optional<QString> database;
    QString user;
    std::optional<QString> password;  // typed in the form; only ever handed over as a secret
    std::optional<QString> sslMode;
    std::optional<QString> sslCa;
    std::optional<QString> sslCert;  // kept as the engine lists it, never sent
    std::optional<QString> sslKey;   // kept as the engine lists it, never sent
    std::optional<QString> sslServerName;
    std::optional<qint64> queryTimeoutSeconds;

    bool operator==(const MssqlConnection&) const = default;

    // name, host, port and user are required.
    static std::optional<MssqlConnection> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    QJsonObject toJson() const;

    // user@host\instance, or user@host:port without an instance; /database when there is one.
    QString summary() const;
    // "--query-timeout-seconds" and the seconds or "default".
    QStringList queryTimeoutArguments() const;
    // "--ssl-mode", "--ssl-ca", "--host-name-in-certificate", each only with a non-empty value.
    QStringList tlsArguments() const;
};

struct MssqlServer {
    std::optional<QString> testedNote;
    QString version;
    QString product;
    std::optional<QString> edition;
    QString user;
    std::optional<QString> hostname;
    qint64 sessions = 0;
    std::optional<qint64> maxConnections;
    std::optional<bool> supported;
    std::optional<QString> tls;

    bool operator==(const MssqlServer&) const = default;

    static std::optional<MssqlServer> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

using MssqlListReply = ConnectionListReply<MssqlConnection>;
using MssqlTestReply = ServerTestReply<MssqlServer>;

}  // namespace quenmar
