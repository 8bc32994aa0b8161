#pragma once

// A Redis connection as the engine keeps and lists it, and what a test reports of its server.

#include "app/extensions/core/ConnectionReplies.h"
#include "common/RecordJson.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct RedisConnection {
    QString name;
    QString host;
    qint64 port = 0;
    QString user;                     // the ACL user; empty signs in with the password alone
    std::optional<QString> password;  // typed in the form; only ever handed over as a secret
    std::optional<QString> sslMode;
    std::optional<QString> sslCa;
    std::optional<QString> sslCert;
    std::optional<QString> sslKey;
    std::optional<bool> keySample;
    std::optional<qint64> queryTimeoutSeconds;

    bool operator==(const RedisConnection&) const = default;

    // name, host, port and user are required.
    static std::optional<RedisConnection> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    QJsonObject toJson() const;

    // host:port, after user@ when there is a user.
    QString summary() const;
    // "--command-timeout-seconds" and the seconds or "default".
    QStringList queryTimeoutArguments() const;
    // "--ssl-mode", "--ssl-ca", "--ssl-cert", "--ssl-key", each only with a non-empty value.
    QStringList tlsArguments() const;
};

struct RedisServer {
    std::optional<QString> testedNote;
    QString version;
    QString product;
    std::optional<QString> role;
    QString user;
    qint64 clients = 0;
    std::optional<qint64> maxClients;
    qint64 keys = 0;
    std::optional<qint64> usedMemory;
    std::optional<qint64> maxMemory;
    std::optional<bool> supported;
    std::optional<QString> tls;

    bool operator==(const RedisServer&) const = default;

    static std::optional<RedisServer> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

using RedisListReply = ConnectionListReply<RedisConnection>;
using RedisTestReply = ServerTestReply<RedisServer>;

}  // namespace quenmar
