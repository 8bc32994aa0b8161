#pragma once

// A read-only connection to a Prometheus server or Thanos endpoint as the engine keeps and lists it, and
// what a test reports of the server.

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

struct PrometheusConnection {
    QString name;
    QString url;
    std::optional<QString> token;    // typed in the form; only ever handed over as a secret
    std::optional<QString> backend;  // "prometheus" or "thanos"
    std::optional<qint64> queryTimeoutSeconds;
    std::optional<bool> burstAccuracy;
    std::optional<QString> histogramQuantiles;  // "p95", "p99" or "both"
    std::optional<QString> alertmanagerUrl;     // empty: none
    std::optional<QList<HardwareCapacityProfile>> capacityProfiles;

    bool operator==(const PrometheusConnection&) const = default;

    // name and url are required.
    static std::optional<PrometheusConnection> fromJson(const QJsonValue& value,
                                                        JsonDecodeError* error = nullptr);
    QJsonObject toJson() const;

    // Without a backend nothing; else "--backend", the timeout or "default", the burst and quantile flags
    // when set.
    QStringList policyArguments() const;
};

struct PrometheusServer {
    QString version;
    QString url;
    std::optional<qint64> series;
    std::optional<QStringList> biggestMetrics;
    std::optional<QString> backend;

    bool operator==(const PrometheusServer&) const = default;

    static std::optional<PrometheusServer> fromJson(const QJsonValue& value,
                                                    JsonDecodeError* error = nullptr);
};

using PrometheusTestReply = ServerTestReply<PrometheusServer>;

}  // namespace quenmar
