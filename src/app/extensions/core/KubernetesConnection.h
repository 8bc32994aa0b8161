#pragma once

// A read-only Kubernetes connection as the engine keeps and lists it (a kubeconfig context, or an API
// server with a service-account token), a context of a kubeconfig file, and what a test found out about the
// cluster.

#include "app/extensions/core/ConnectionReplies.h"
#include "common/RecordJson.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct KubernetesConnection {
    QString name;
    QString source;  // "token" (compared exactly); every other word is the kubeconfig kind
    std::optional<QString> kubeconfig;
    std::optional<QString> context;
    std::optional<QString> server;
    std::optional<QString> ca;
    std::optional<QString> verification;
    QStringList namespaces;
    bool logs = false;
    std::optional<QString> token;  // typed in the form; only ever handed over as a secret
    std::optional<qint64> queryTimeoutSeconds;

    bool operator==(const KubernetesConnection&) const = default;

    // name, source, namespaces and logs are required.
    static std::optional<KubernetesConnection> fromJson(const QJsonValue& value,
                                                        JsonDecodeError* error = nullptr);
    QJsonObject toJson() const;

    bool usesToken() const { return source == QLatin1String("token"); }
    // The kind's flags (never the kind itself: the engine tells them apart by the flags), the namespaces
    // joined with "," and "--logs".
    QStringList arguments() const;
    // "--request-timeout-seconds" and the seconds or "default".
    QStringList queryTimeoutArguments() const;
    // The server, the context or "current context"; the namespaces in brackets; "logs".
    QString summary() const;
};

struct KubernetesContext {
    QString name;
    std::optional<QString> server;
    std::optional<QString> namespaceName;  // "namespace"
    bool current = false;

    bool operator==(const KubernetesContext&) const = default;

    static std::optional<KubernetesContext> fromJson(const QJsonValue& value,
                                                     JsonDecodeError* error = nullptr);
};

struct KubernetesCluster {
    struct Reads {
        bool secrets = false;
        bool logs = false;
        bool clusterWide = false;
        bool metrics = false;

        bool operator==(const Reads&) const = default;

        static std::optional<Reads> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    std::optional<QString> testedNote;
    std::optional<QString> version;
    std::optional<QString> platform;
    std::optional<QString> user;
    std::optional<QString> account;
    std::optional<qint64> nodes;
    QStringList namespaces;
    std::optional<QStringList> meshes;
    Reads reads;

    bool operator==(const KubernetesCluster&) const = default;

    static std::optional<KubernetesCluster> fromJson(const QJsonValue& value,
                                                     JsonDecodeError* error = nullptr);

    // "Amazon EKS 1.29 (3 nodes)": the platform's label ("Kubernetes" for one it does not know), the
    // version, the node count.
    QString description() const;
};

// {"contexts": [...]} and {"cluster": {...}}, both required.
struct KubernetesContextsReply {
    QList<KubernetesContext> contexts;

    static std::optional<KubernetesContextsReply> fromJson(const QJsonValue& value,
                                                           JsonDecodeError* error = nullptr);
};

struct KubernetesTestReply {
    KubernetesCluster cluster;

    static std::optional<KubernetesTestReply> fromJson(const QJsonValue& value,
                                                       JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
