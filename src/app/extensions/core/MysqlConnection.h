#pragma once

// A MySQL connection (MySQL and the servers of its family the engine recognises) as the engine keeps and
// lists it, and what a test reports of its server.

#include "app/extensions/core/ConnectionReplies.h"
#include "common/RecordJson.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct MysqlConnection {
    QString name;
    QString host;
    qint64 port = 0;
    std::optional<QString> database;  // the default schema
    QString user;
    std::optional<QString> password;  // typed in the form; only ever handed over as a secret
    std::optional<QString> ssl;       // the older TLS setting of earlier records; the form never sets it
    std::optional<QString> sslMode;
    std::optional<QString> sslCa;
    std::optional<QString> sslCert;
    std::optional<QString> sslKey;
    std::optional<QString> sslKeyPassphrase;  // typed in the form; only ever handed over as a secret
    std::optional<qint64> queryTimeoutSeconds;

    bool operator==(const MysqlConnection&) const = default;

    // name, host, port and user are required.
    static std::optional<MysqlConnection> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    QJsonObject toJson() const;

    // user@host:port, and /schema when there is one.
    QString summary() const;
    // "--query-timeout-seconds" and the seconds or "default".
    QStringList queryTimeoutArguments() const;
    // "--ssl-mode", "--ssl-ca", "--ssl-cert", "--ssl-key", each only with a non-empty value.
    QStringList tlsArguments() const;
};

struct MysqlServer {
    std::optional<QString> testedNote;
    QString version;
    std::optional<QString> flavour;
    QString role;
    QString user;
    std::optional<QString> hostname;
    qint64 sessions = 0;
    qint64 maxConnections = 0;
    std::optional<bool> readOnly;
    std::optional<bool> supported;
    std::optional<QString> tls;

    bool operator==(const MysqlServer&) const = default;

    static std::optional<MysqlServer> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);

    // The product named by the flavour, matched exactly: "MySQL" for none and for any word it does not know.
    QString product() const;
};

using MysqlListReply = ConnectionListReply<MysqlConnection>;
using MysqlTestReply = ServerTestReply<MysqlServer>;

}  // namespace quenmar
