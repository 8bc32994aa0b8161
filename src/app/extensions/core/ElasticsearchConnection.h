#pragma once

// An Elasticsearch connection (or one to a cluster of a compatible product) as the engine keeps and lists
// it, with its declared hardware capacity, and what a test reports of the cluster.

#include "app/extensions/core/ConnectionReplies.h"
#include "app/extensions/core/HardwareCapacityProfile.h"
#include "common/RecordJson.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct ElasticsearchConnection {
    QString name;
    QString url;
    QString auth;  // "apikey", "basic" or "none"
    std::optional<QString> user;
    std::optional<QString> secret;  // typed in the form; only ever handed over as a secret
    std::optional<QString> ca;
    std::optional<bool> verify;           // the older form of `verification`: false checks nothing
    std::optional<QString> verification;  // "full", "certificate" or "none"
    std::optional<QStringList> logIndices;
    std::optional<QString> cert;
    std::optional<QString> key;
    std::optional<qint64> queryTimeoutSeconds;
    std::optional<QList<HardwareCapacityProfile>> capacityProfiles;

    bool operator==(const ElasticsearchConnection&) const = default;

    // name, url and auth are required.
    static std::optional<ElasticsearchConnection> fromJson(const QJsonValue& value,
                                                           JsonDecodeError* error = nullptr);
    QJsonObject toJson() const;

    // user@url for "basic", "API key @ url" for "apikey", else the URL.
    QString summary() const;
    // "--request-timeout-seconds" and the seconds or "default".
    QStringList queryTimeoutArguments() const;
    // "--ca"; "--cert" and "--key" only as a pair; "--verification certificate", else "--no-verify" when
    // nothing is checked; "--log-indices" with the patterns joined by ",".
    QStringList certificateArguments() const;
};

struct ElasticsearchServer {
    std::optional<QString> testedNote;
    std::optional<QString> version;
    std::optional<QString> product;  // none: Elasticsearch
    std::optional<QString> clusterName;
    std::optional<QString> status;  // the cluster's health
    std::optional<qint64> nodes;
    std::optional<qint64> activeShards;
    std::optional<QString> user;
    std::optional<bool> security;
    std::optional<bool> supported;
    std::optional<QString> tls;

    bool operator==(const ElasticsearchServer&) const = default;

    static std::optional<ElasticsearchServer> fromJson(const QJsonValue& value,
                                                       JsonDecodeError* error = nullptr);
};

using ElasticsearchListReply = ConnectionListReply<ElasticsearchConnection>;
using ElasticsearchTestReply = ServerTestReply<ElasticsearchServer>;

}  // namespace quenmar
