#pragma once

// A Splunk deployment as the engine keeps and lists it, an index a test found, and what a test reports of
// the server.

#include "app/extensions/core/ConnectionReplies.h"
#include "common/RecordJson.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct SplunkConnection {
    // The engine's command word for a deployment (the Splunk family's word).
    static QString word() { return QStringLiteral("splunk"); }

    QString name;
    QString url;
    std::optional<QString> app;
    std::optional<QString> owner;
    std::optional<QString> username;
    std::optional<qint64> searchTimeoutSeconds;
    std::optional<QString> auth;  // "token", "session", "login", or none
    std::optional<bool> sessionExpired;

    bool operator==(const SplunkConnection&) const = default;

    // name and url are required.
    static std::optional<SplunkConnection> fromJson(const QJsonValue& value,
                                                    JsonDecodeError* error = nullptr);
    QJsonObject toJson() const;

    // A directory login: not a token, and a user name.
    bool usesLogin() const;
    // The credential's state for the list: "token", "logged in", "not logged in", ...
    QString state() const;
};

struct SplunkIndex {
    QString name;
    std::optional<double> events;
    std::optional<bool> internalIndex;  // "internal"

    bool operator==(const SplunkIndex&) const = default;

    static std::optional<SplunkIndex> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

struct SplunkServer {
    std::optional<QString> testedNote;
    QString name;
    QString version;
    std::optional<QStringList> roles;
    std::optional<QString> note;

    bool operator==(const SplunkServer&) const = default;
};

// A test's reply: name and version required.
struct SplunkTestReply {
    SplunkServer server;
    std::optional<QList<SplunkIndex>> indexes;

    static std::optional<SplunkTestReply> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

struct SplunkTestResult {
    SplunkServer server;
    QList<SplunkIndex> indexes;

    bool operator==(const SplunkTestResult&) const = default;
};

}  // namespace quenmar
