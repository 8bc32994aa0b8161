#pragma once

// An InfluxDB connection (the 1.x line with databases, the 2.x line with buckets) as the engine keeps and
// lists it, and what a test reports: the server and the databases or buckets it saw.

#include "app/extensions/core/ConnectionReplies.h"
#include "common/RecordJson.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct InfluxConnection {
    QString name;
    QString url;
    QString auth;  // "token", "basic" or "none"
    std::optional<QString> user;
    std::optional<QString> secret;  // typed in the form; only ever handed over as a secret
    std::optional<QString> org;
    std::optional<QString> database;
    std::optional<QString> sslMode;  // "verify-full", "verify-ca" or "require"
    std::optional<QString> sslCa;
    std::optional<qint64> queryTimeoutSeconds;

    bool operator==(const InfluxConnection&) const = default;

    // name, url and auth are required.
    static std::optional<InfluxConnection> fromJson(const QJsonValue& value,
                                                    JsonDecodeError* error = nullptr);
    QJsonObject toJson() const;

    // user@url for "basic", "token @ url" for "token", else the URL.
    QString summary() const;
    // "--request-timeout-seconds" and the seconds or "default".
    QStringList queryTimeoutArguments() const;
    // "--url", "--auth", the user for "basic", "--org", "--database"; "--tls-mode" and "--ca" only for an
    // address beginning "https://" in any case.
    QStringList describingArguments() const;
};

struct InfluxServer {
    std::optional<QString> testedNote;
    std::optional<QString> version;
    std::optional<QString> build;
    std::optional<QString> family;  // "2.x" has buckets, anything else databases
    std::optional<bool> supported;
    std::optional<QString> tls;
    std::optional<QString> unsupportedReason;

    bool operator==(const InfluxServer&) const = default;

    static std::optional<InfluxServer> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

struct InfluxDatabase {
    QString name;
    std::optional<bool> system;  // neither counted nor named
    std::optional<bool> mapped;  // false: a bucket InfluxQL cannot read

    bool operator==(const InfluxDatabase&) const = default;

    static std::optional<InfluxDatabase> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

struct InfluxTestResult {
    InfluxServer server;
    std::optional<QList<InfluxDatabase>> databases;

    bool operator==(const InfluxTestResult&) const = default;

    static std::optional<InfluxTestResult> fromJson(const QJsonValue& value,
                                                    JsonDecodeError* error = nullptr);
};

using InfluxListReply = ConnectionListReply<InfluxConnection>;

}  // namespace quenmar
