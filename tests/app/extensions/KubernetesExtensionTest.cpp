// The Kubernetes commands through real engine processes: one table of saves, tests and removals (the
// arguments, the secrets the engine found over the stored ones, the keyring's changes), the contexts read,
// the replies, and the records' arguments and texts.

#include "app/extensions/FamilyCommandsFixture.h"
#include "app/extensions/KubernetesFamily.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace kubernetes_extension_test {
namespace {

using Row = CommandRow<KubernetesFamily>;
using Op = Row::Operation;

KubernetesConnection tokenConnection(std::function<void(KubernetesConnection&)> edit = {}) {
    KubernetesConnection c;
    c.name = "prod";
    c.source = "token";
    c.server = "https://api.prod:6443";
    c.ca = "/etc/k8s/ca.crt";
    c.verification = "full";
    c.namespaces = {"shop", "payments"};
    c.logs = true;
    if (edit) edit(c);
    return c;
}

KubernetesConnection kubeconfigConnection(std::function<void(KubernetesConnection&)> edit = {}) {
    KubernetesConnection c;
    c.name = "prod";
    c.source = "kubeconfig";
    if (edit) edit(c);
    return c;
}

const QByteArray kCluster = R"({"cluster":{"version":"1.29","platform":"eks","nodes":3,"namespaces":[],)"
                            R"("reads":{"secrets":false,"logs":true,"clusterWide":true,"metrics":true}}})";

TEST(KubernetesExtension, Arguments) {
    const QStringList tokenFlags{"--server",        "https://api.prod:6443", "--ca",
                                 "/etc/k8s/ca.crt", "--verification",        "full",
                                 "--namespaces",    "shop,payments",         "--logs"};
    EXPECT_EQ(tokenConnection().arguments(), tokenFlags);
    EXPECT_EQ(tokenConnection([](KubernetesConnection& c) {
                  c.ca = "";
                  c.verification = "";
                  c.namespaces = {};
                  c.logs = false;
              }).arguments(),
              (QStringList{"--server", "https://api.prod:6443"}));
    // The other kind's fields are never sent.
    EXPECT_EQ(kubeconfigConnection([](KubernetesConnection& c) {
                  c.kubeconfig = "";
                  c.context = "prod";
                  c.server = "https://ignored";
              }).arguments(),
              (QStringList{"--context", "prod"}));
    EXPECT_EQ(kubeconfigConnection().arguments(), QStringList());
    // Only "token" exactly is the token kind.
    EXPECT_EQ(tokenConnection([](KubernetesConnection& c) { c.source = "Token"; }).arguments(),
              (QStringList{"--namespaces", "shop,payments", "--logs"}));
    EXPECT_EQ(kubeconfigConnection().queryTimeoutArguments(),
              (QStringList{"--request-timeout-seconds", "default"}));
    EXPECT_EQ(kubeconfigConnection([](KubernetesConnection& c) {
                  c.queryTimeoutSeconds = 86400;
              }).queryTimeoutArguments(),
              (QStringList{"--request-timeout-seconds", "86400"}));
}

TEST(KubernetesExtension, Texts) {
    EXPECT_EQ(kubeconfigConnection([](KubernetesConnection& c) {
                  c.namespaces = {"shop", "payments"};
                  c.logs = true;
              }).summary(),
              "current context  [shop, payments]  logs");
    EXPECT_EQ(tokenConnection([](KubernetesConnection& c) { c.server.reset(); }).summary(),
              "  [shop, payments]  logs");
    EXPECT_EQ(kubeconfigConnection([](KubernetesConnection& c) { c.context = "stage"; }).summary(), "stage");

    struct Case {
        std::optional<QString> platform;
        std::optional<QString> version;
        std::optional<qint64> nodes;
        QString description;
    };
    const QList<Case> cases{{"eks", "1.29", 3, "Amazon EKS 1.29 (3 nodes)"},
                            {std::nullopt, "1.28", 1, "Kubernetes 1.28 (1 node)"},
                            {"k3s", std::nullopt, 2, "k3s  (2 nodes)"},
                            {"EKS", "1.30", std::nullopt, "Kubernetes 1.30"},
                            {"openshift", "4.15", 0, "OpenShift 4.15 (0 nodes)"}};
    for (const Case& c : cases) {
        KubernetesCluster cluster;
        cluster.platform = c.platform;
        cluster.version = c.version;
        cluster.nodes = c.nodes;
        EXPECT_EQ(cluster.description(), c.description);
    }
}

TEST(KubernetesExtension, Commands) {
    const QStringList byDefault{"--request-timeout-seconds", "default", "--json"};
    const QStringList flags = tokenConnection().arguments();
    const auto typed = [](const QString& token) {
        return [token](KubernetesConnection& c) { c.token = token; };
    };
    const QString refused = "Quenmar: the server refused it";
    const QString saveFailed =
        "prod was saved, but its token could not be kept: the keyring is locked. Unlock it and save again.";
    const QList<Row> rows{
        {"save with a typed token: handed, then kept",
         Op::save,
         tokenConnection(typed("tok en")),
         QStringList{"k8s", "add", "prod"} + flags + QStringList{"--token-handed"} + byDefault,
         {{"k8s/prod", "tok en"}},
         {"save k8s/prod"}},
        {"save without a token keeps the stored one",
         Op::save,
         tokenConnection(typed("")),
         QStringList{"k8s", "add", "prod"} + flags + byDefault,
         {}},
        {"save of spaces: typed, untrimmed",
         Op::save,
         tokenConnection(typed("  ")),
         QStringList{"k8s", "add", "prod"} + flags + QStringList{"--token-handed"} + byDefault,
         {{"k8s/prod", "  "}},
         {"save k8s/prod"}},
        {"a kubeconfig save never hands a token",
         Op::save,
         kubeconfigConnection([](KubernetesConnection& c) {
             c.context = "prod";
             c.token = "left over";
             c.queryTimeoutSeconds = 30;
         }),
         {"k8s", "add", "prod", "--context", "prod", "--request-timeout-seconds", "30", "--json"},
         {}},
        {"a refused save keeps nothing",
         Op::save,
         tokenConnection(typed("tok")),
         QStringList{"k8s", "add", "prod"} + flags + QStringList{"--token-handed"} + byDefault,
         {{"k8s/prod", "tok"}},
         {},
         1,
         {},
         {},
         refused},
        {"a keyring failure after the engine took it",
         Op::save,
         tokenConnection(typed("tok")),
         QStringList{"k8s", "add", "prod"} + flags + QStringList{"--token-handed"} + byDefault,
         {{"k8s/prod", "tok"}},
         {"save k8s/prod"},
         0,
         {"k8s/prod"},
         {},
         saveFailed},
        {"remove: the engine, then the token",
         Op::remove,
         tokenConnection(),
         {"k8s", "remove", "prod", "--json"},
         {},
         {"remove k8s/prod"}},
        {"a refused remove keeps the token",
         Op::remove,
         tokenConnection(),
         {"k8s", "remove", "prod", "--json"},
         {},
         {},
         1,
         {},
         {},
         refused},
        {"test of a saved token connection goes by name, whatever the form holds",
         Op::test,
         tokenConnection([](KubernetesConnection& c) { c.server = "https://elsewhere:6443"; }),
         {"k8s", "test", "prod", "--json"},
         {},
         {},
         0,
         {},
         {},
         "ok",
         tokenConnection()},
        {"test with a typed token hands it and keeps nothing",
         Op::test,
         tokenConnection(typed("tok")),
         QStringList{"k8s", "test", "prod"} + flags + QStringList{"--token-handed", "--json"},
         {{"k8s/prod", "tok"}},
         {},
         0,
         {},
         {},
         "ok",
         tokenConnection()},
        {"test of an unsaved token connection without a token sends the form",
         Op::test,
         tokenConnection(),
         QStringList{"k8s", "test", "prod"} + flags + QStringList{"--json"},
         {}},
        {"test of a saved kubeconfig connection sends the form",
         Op::test,
         kubeconfigConnection([](KubernetesConnection& c) { c.context = "stage"; }),
         {"k8s", "test", "prod", "--context", "stage", "--json"},
         {},
         {},
         0,
         {},
         {},
         "ok",
         kubeconfigConnection()},
    };
    expectRows(rows, kCluster);
}

TEST(KubernetesExtension, ContextsAndReplies) {
    FamilyCommandsFixture f;
    f.reply(R"({"contexts":[{"name":"prod","server":"https://p","current":false},)"
            R"({"name":"stage","namespace":"web","current":true}]})");
    auto contexts = f.await<QList<KubernetesContext>>(
        [](auto runner, auto completion) { KubernetesExtension::contexts("", runner, completion); });
    ASSERT_TRUE(contexts);
    EXPECT_EQ(f.lastRun().arguments, (QStringList{"k8s", "contexts", "--json"}));
    ASSERT_EQ(contexts->size(), 2);
    EXPECT_EQ(contexts->at(1).namespaceName, "web");
    EXPECT_TRUE(contexts->at(1).current);
    contexts = f.await<QList<KubernetesContext>>([](auto runner, auto completion) {
        KubernetesExtension::contexts("/home/me/kube config", runner, completion);
    });
    EXPECT_EQ(f.lastRun().arguments,
              (QStringList{"k8s", "contexts", "--kubeconfig", "/home/me/kube config", "--json"}));

    struct Case {
        const char* name;
        QByteArray reply;
        QString outcome;
    };
    const QList<Case> lists{
        {"an empty object", "{}", kUnreadableReply},
        {"nothing", "", "The extension returned nothing."},
        {"a connection without logs: unusable, left out",
         R"({"connections":[{"name":"a","source":"token","namespaces":[]}]})", "ok"},
        {"whole", R"({"connections":[{"name":"a","source":"x","namespaces":[],"logs":false}]})", "ok"}};
    for (const Case& c : lists) {
        SCOPED_TRACE(c.name);
        f.reply(c.reply);
        const auto listed = f.await<QList<KubernetesConnection>>(
            [](auto runner, auto completion) { KubernetesExtension::list(runner, completion); });
        EXPECT_EQ(listed ? QStringLiteral("ok") : failure(listed.error()), c.outcome);
        EXPECT_EQ(f.lastRun().arguments, (QStringList{"k8s", "list", "--json"}));
        EXPECT_EQ(FamilyCommandsFixture::secretsSeen(f.lastRun()), std::nullopt);
    }

    const QByteArray noMetrics =
        R"({"cluster":{"namespaces":[],"reads":{"secrets":false,"logs":true,"clusterWide":true}}})";
    const QByteArray noServer = R"({"server":{"version":"1.29"}})";
    const QList<Case> tests{{"reads without metrics", noMetrics, kUnreadableReply},
                            {"no cluster", noServer, kUnreadableReply},
                            {"no meshes", kCluster, "ok"}};
    for (const Case& c : tests) {
        SCOPED_TRACE(c.name);
        f.reply(c.reply);
        const auto tested = f.await<KubernetesCluster>([](auto runner, auto completion) {
            KubernetesExtension::test(kubeconfigConnection(), nullptr, runner, completion);
        });
        EXPECT_EQ(tested ? QStringLiteral("ok") : failure(tested.error()), c.outcome);
    }
}

}  // namespace
}  // namespace kubernetes_extension_test
}  // namespace quenmar::test
