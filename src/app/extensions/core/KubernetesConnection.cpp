/*
 * Converts Kubernetes connections, kubeconfig contexts and cluster test results from the engine's
 * JSON, and turns connections back into JSON, command-line flags and a one-line summary. Each
 * fromJson reads its fields through a JsonObjectReader and asks ok() once at the end, so callers
 * get a complete record or nullopt. For a connection, usesToken() decides which group of fields
 * counts, both in the flags and in the summary. Replies nest the smaller records, which are
 * decoded by their own fromJson.
 */
#include "app/extensions/core/KubernetesConnection.h"

#include "app/extensions/core/ConnectionArguments.h"

#include <QJsonArray>

namespace quenmar {

using recordjson::insertIfPresent;

std::optional<KubernetesConnection> KubernetesConnection::fromJson(const QJsonValue& value,
                                                                   JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KubernetesConnection c;
    c.name = reader.text(QStringLiteral("name"));
    c.source = reader.text(QStringLiteral("source"));
    c.kubeconfig = reader.optionalText(QStringLiteral("kubeconfig"));
    c.context = reader.optionalText(QStringLiteral("context"));
    c.server = reader.optionalText(QStringLiteral("server"));
    c.ca = reader.optionalText(QStringLiteral("ca"));
    c.verification = reader.optionalText(QStringLiteral("verification"));
    // namespaces and logs use the required readers, so a record without them is refused instead of
    // being taken as unrestricted or without logs.
    c.namespaces = reader.texts(QStringLiteral("namespaces"));
    c.logs = reader.flag(QStringLiteral("logs"));
    c.token = reader.optionalText(QStringLiteral("token"));
    c.queryTimeoutSeconds = reader.optionalInteger(QStringLiteral("queryTimeoutSeconds"));
    if (!reader.ok()) return std::nullopt;
    return c;
}

// The four members fromJson requires are written in every case, an empty namespace list as an
// empty array, so the object can be read back.
QJsonObject KubernetesConnection::toJson() const {
    QJsonObject o{
        {QStringLiteral("name"), name},
        {QStringLiteral("source"), source},
        {QStringLiteral("namespaces"), QJsonArray::fromStringList(namespaces)},
        {QStringLiteral("logs"), logs},
    };
    insertIfPresent(o, QStringLiteral("kubeconfig"), kubeconfig);
    insertIfPresent(o, QStringLiteral("context"), context);
    insertIfPresent(o, QStringLiteral("server"), server);
    insertIfPresent(o, QStringLiteral("ca"), ca);
    insertIfPresent(o, QStringLiteral("verification"), verification);
    // The JSON includes the token, while arguments() and summary() leave it out. Treat this object
    // as holding a secret.
    insertIfPresent(o, QStringLiteral("token"), token);
    insertIfPresent(o, QStringLiteral("queryTimeoutSeconds"), queryTimeoutSeconds);
    return o;
}

// Only the fields of the active kind are passed on; a context left over in a "token" record is
// ignored. With source "token", server "s1", namespaces a and b and logs on, the result is
// --server s1 --namespaces a,b --logs, where each flag and each value is a list entry of its own.
QStringList KubernetesConnection::arguments() const {
    QStringList arguments;
    if (usesToken()) {
        appendIfNonEmpty(arguments, QStringLiteral("--server"), server);
        appendIfNonEmpty(arguments, QStringLiteral("--ca"), ca);
        appendIfNonEmpty(arguments, QStringLiteral("--verification"), verification);
    } else {
        appendIfNonEmpty(arguments, QStringLiteral("--kubeconfig"), kubeconfig);
        appendIfNonEmpty(arguments, QStringLiteral("--context"), context);
    }
    // All namespaces travel as one argument. Kubernetes namespace names cannot contain a comma, so
    // the joined text can be split again without doubt. An empty list sends no flag at all.
    if (!namespaces.isEmpty())
        arguments << QStringLiteral("--namespaces") << namespaces.join(QLatin1Char(','));
    if (logs) arguments << QStringLiteral("--logs");
    return arguments;
}

// The flag is sent even without a stored limit, with "default" as its value.
QStringList KubernetesConnection::queryTimeoutArguments() const {
    return {QStringLiteral("--request-timeout-seconds"), limitValue(queryTimeoutSeconds)};
}

// A kubeconfig connection with context "dev", namespaces a and b and logs on reads "dev  [a, b]
// logs", with two spaces before each addition.
QString KubernetesConnection::summary() const {
    QString text;
    if (usesToken()) {
        text = server.value_or(QString());
    } else {
        // Without a named context the text says so in words, so the list never shows a blank entry
        // for the kubeconfig kind.
        text = isNonEmpty(context) ? *context : QStringLiteral("current context");
    }
    if (!namespaces.isEmpty())
        text += QStringLiteral("  [") + namespaces.join(QStringLiteral(", ")) + QLatin1Char(']');
    if (logs) text += QStringLiteral("  logs");
    return text;
}

std::optional<KubernetesContext> KubernetesContext::fromJson(const QJsonValue& value,
                                                             JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KubernetesContext c;
    c.name = reader.text(QStringLiteral("name"));
    c.server = reader.optionalText(QStringLiteral("server"));
    // The JSON key is a C++ keyword, hence the different member name.
    c.namespaceName = reader.optionalText(QStringLiteral("namespace"));
    c.current = reader.flag(QStringLiteral("current"));
    if (!reader.ok()) return std::nullopt;
    return c;
}

// All four flags are read as required, so an incomplete answer fails to decode instead of showing
// a missing permission as false.
std::optional<KubernetesCluster::Reads> KubernetesCluster::Reads::fromJson(const QJsonValue& value,
                                                                           JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Reads r;
    r.secrets = reader.flag(QStringLiteral("secrets"));
    r.logs = reader.flag(QStringLiteral("logs"));
    r.clusterWide = reader.flag(QStringLiteral("clusterWide"));
    r.metrics = reader.flag(QStringLiteral("metrics"));
    if (!reader.ok()) return std::nullopt;
    return r;
}

std::optional<KubernetesCluster> KubernetesCluster::fromJson(const QJsonValue& value,
                                                             JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KubernetesCluster c;
    c.testedNote = reader.optionalText(QStringLiteral("testedNote"));
    c.version = reader.optionalText(QStringLiteral("version"));
    c.platform = reader.optionalText(QStringLiteral("platform"));
    c.user = reader.optionalText(QStringLiteral("user"));
    c.account = reader.optionalText(QStringLiteral("account"));
    c.nodes = reader.optionalInteger(QStringLiteral("nodes"));
    c.namespaces = reader.texts(QStringLiteral("namespaces"));
    // meshes is an optional list, unlike namespaces, so a result without the member can be told
    // apart from one that lists no mesh.
    c.meshes = reader.optionalTexts(QStringLiteral("meshes"));
    c.reads = reader.record<Reads>(QStringLiteral("reads"));
    if (!reader.ok()) return std::nullopt;
    return c;
}

QString KubernetesCluster::description() const {
    // The keys are matched exactly, including case: "eks" gives "Amazon EKS", but "EKS" falls back
    // to "Kubernetes", as does a missing platform. A new platform needs an entry only here.
    static const QMap<QString, QString> labels{{QStringLiteral("eks"), QStringLiteral("Amazon EKS")},
                                               {QStringLiteral("gke"), QStringLiteral("Google GKE")},
                                               {QStringLiteral("aks"), QStringLiteral("Azure AKS")},
                                               {QStringLiteral("openshift"), QStringLiteral("OpenShift")},
                                               {QStringLiteral("k3s"), QStringLiteral("k3s")}};
    QString text = labels.value(platform.value_or(QString()), QStringLiteral("Kubernetes"));
    text += QLatin1Char(' ') + version.value_or(QString());
    // The count is left out only when it is absent: 0 gives "(0 nodes)", 1 gives "(1 node)" and 3
    // gives "(3 nodes)".
    if (nodes) {
        text += QStringLiteral(" (") + QString::number(*nodes) + QStringLiteral(" node") +
                (*nodes == 1 ? QString() : QStringLiteral("s")) + QLatin1Char(')');
    }
    return text;
}

std::optional<KubernetesContextsReply> KubernetesContextsReply::fromJson(const QJsonValue& value,
                                                                         JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KubernetesContextsReply reply;
    // Each element is decoded as a KubernetesContext.
    reply.contexts = reader.records<KubernetesContext>(QStringLiteral("contexts"));
    if (!reader.ok()) return std::nullopt;
    return reply;
}

std::optional<KubernetesTestReply> KubernetesTestReply::fromJson(const QJsonValue& value,
                                                                 JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KubernetesTestReply reply;
    reply.cluster = reader.record<KubernetesCluster>(QStringLiteral("cluster"));
    if (!reader.ok()) return std::nullopt;
    return reply;
}

}  // namespace quenmar
