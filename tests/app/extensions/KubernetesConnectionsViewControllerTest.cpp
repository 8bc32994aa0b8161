// The Kubernetes pane's controller over held engine runs: its list texts, the form's rules (the namespace
// split, the request timeout), the contexts read and its reselection, the test refusal and report, and the
// line that says a saved token connection was tested as saved.

#include "app/extensions/KubernetesFamily.h"
#include "app/extensions/RecordingPaneViews.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace kubernetes_connections_view_controller_test {
namespace {

class RecordingKubernetesForm final : public KubernetesFormView {
public:
    KubernetesForm read() const override { return form; }
    void fill(const KubernetesForm& filled) override { form = filled; }
    void setLocked(bool) override {}
    void clearSecrets() override { form.token.clear(); }
    void setReadContextsAction(std::function<void()> action) override { readContexts = std::move(action); }
    void showContexts(const QStringList& names, const QString& selected) override {
        contexts = names;
        form.context = selected;
    }

    KubernetesForm form;
    QStringList contexts;
    std::function<void()> readContexts;
};

struct Fixture {
    std::shared_ptr<FakeExtensionRuns> runs = std::make_shared<FakeExtensionRuns>();
    FakeClock clock;
    RecordingPane pane;
    RecordingKubernetesForm form;
    KubernetesConnectionsViewController controller{runs, clock, pane, form};

    void finish(size_t run, Result<QString, ExtensionRunError> result) {
        runs->finish(run, std::move(result));
        PaneFixture<KubernetesFamily>::settle();
    }
    QStringList arguments(size_t run) const { return runs->runs.at(run).arguments; }
};

const QString kListed =
    R"({"connections":[{"name":"prod","source":"token","server":"https://api.prod:6443",)"
    R"("verification":"full","namespaces":["shop"],"logs":false},)"
    R"({"name":"lab","source":"kubeconfig","context":"kind-lab","namespaces":[],"logs":true}]})";
const QString kCluster =
    R"({"cluster":{"version":"1.29","platform":"eks","nodes":3,"user":"quenmar-reader","namespaces":["shop"],)"
    R"("meshes":["istio"],"testedNote":"Metrics are a minute old.",)"
    R"("reads":{"secrets":true,"logs":false,"clusterWide":false,"metrics":false}}})";

ui::StatusText red(const QString& text) {
    return {text, ui::Tone::red};
}

TEST(KubernetesConnectionsViewController, ListTexts) {
    Fixture f;
    f.controller.showStaticHelp(2);
    EXPECT_EQ(f.pane.status().text, "2 connections. Reading\u2026");
    f.controller.showStaticHelp(0);
    EXPECT_EQ(f.pane.emptyList,
              "No connections yet. Choose a context (Read Contexts lists them) and press Save Connection.");
    f.controller.refreshIfStale(30);
    f.finish(0, kListed);
    EXPECT_EQ(f.pane.rows, (QStringList{"prod   https://api.prod:6443  [shop]", "lab   kind-lab  logs"}));
    // Within 30 seconds the page's own count, and no read.
    f.controller.showStaticHelp(5);
    EXPECT_EQ(f.pane.status().text, "2 connections.");
    f.controller.refreshIfStale(30);
    EXPECT_EQ(f.runs->runs.size(), 1u);
}

TEST(KubernetesConnectionsViewController, FormRules) {
    struct Case {
        QString namespaces;
        QString timeout;
        QStringList arguments;  // of the save, or the red refusal as its only element
    };
    const QString rule =
        "The request timeout is a whole number of seconds from 1 to 86400, or blank for the default.";
    const QList<Case> cases{
        {"shop, payments", "", {"--namespaces", "shop,payments", "--request-timeout-seconds", "default"}},
        {"shop,,payments,",
         " 86400 ",
         {"--namespaces", "shop,payments", "--request-timeout-seconds", "86400"}},
        {"shop  payments", "1", {"--namespaces", "shop,payments", "--request-timeout-seconds", "1"}},
        {"shop\tpayments", "", {"--namespaces", "shop\tpayments", "--request-timeout-seconds", "default"}},
        {"", "0", {rule}},
        {"", "86401", {rule}},
        {"", "12s", {rule}},
        {"", "1.5", {rule}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.namespaces + " / " + c.timeout).toStdString());
        Fixture f;
        f.form.form.name = " lab ";
        f.form.form.namespaces = c.namespaces;
        f.form.form.queryTimeout = c.timeout;
        f.controller.saveConnection();
        if (f.runs->runs.empty()) {
            EXPECT_EQ(f.pane.status(), red(c.arguments.first()));
            continue;
        }
        EXPECT_EQ(f.arguments(0), QStringList({"k8s", "add", "lab"}) + c.arguments + QStringList{"--json"});
    }
    Fixture f;
    f.controller.saveConnection();
    EXPECT_EQ(f.pane.status(), red("A connection needs a name."));
    f.controller.removeConnection();
    EXPECT_EQ(f.pane.status(), red("Select a connection, or type its name."));
    EXPECT_TRUE(f.runs->runs.empty());
}

TEST(KubernetesConnectionsViewController, ContextsReadAndReselection) {
    struct Case {
        const char* name;
        QString selected;
        QString reply;
        QString expected;
    };
    const QString currentIsStage =
        R"({"contexts":[{"name":"prod","current":false},{"name":"stage","current":true}]})";
    const QList<Case> cases{
        {"the current one replaces \"(the current context)\"", "", currentIsStage, "stage"},
        {"a context still listed stays", "prod", currentIsStage, "prod"},
        {"a context gone gives the current one", "old", currentIsStage, "stage"},
        {"no current one: the first item", "old", R"({"contexts":[{"name":"prod","current":false}]})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.form.form.kubeconfig = " ~/.kube/other ";
        f.form.form.context = c.selected;
        f.form.readContexts();
        EXPECT_EQ(f.arguments(0),
                  (QStringList{"k8s", "contexts", "--kubeconfig", "~/.kube/other", "--json"}));
        f.finish(0, c.reply);
        EXPECT_EQ(f.form.form.context, c.expected);
    }
    Fixture f;
    f.form.readContexts();
    EXPECT_EQ(f.arguments(0), (QStringList{"k8s", "contexts", "--json"}));
    f.finish(0, R"({"contexts":[{"name":"prod","current":true}]})");
    EXPECT_EQ(f.form.contexts, QStringList{"prod"});
    EXPECT_EQ(f.pane.status().text, "1 context in the default kubeconfig.");
    f.form.readContexts();
    f.finish(1, ExtensionRunError(ExtensionFailure::failed("no such file")));
    EXPECT_EQ(f.pane.status(), red("no such file"));
    EXPECT_EQ(f.form.contexts, QStringList{"prod"});
}

// Read Contexts sends the typed kubeconfig: a path, checked as Save checks it, before anything is sent.
TEST(KubernetesConnectionsViewController, ContextsOfAnAddressAreNotRead) {
    Fixture f;
    f.form.form.kubeconfig = "https://admin:S3cret@files.example/kube/config";
    f.form.readContexts();
    EXPECT_TRUE(f.runs->runs.empty());
    EXPECT_EQ(f.pane.status(),
              red("The kubeconfig must be the path of a file on this computer, not an address."));
}

TEST(KubernetesConnectionsViewController, Tests) {
    Fixture f;
    f.form.form.name = "new";
    f.form.form.source = "token";
    f.form.form.server = "https://api.new:6443";
    f.controller.testConnection();
    EXPECT_EQ(f.pane.status(), red("Type the token to test a connection that is not saved yet."));
    EXPECT_TRUE(f.runs->runs.empty());

    // An unsaved kubeconfig connection: the whole report, with the Secrets warning and the save hint.
    f.form.form.source = "kubeconfig";
    f.controller.testConnection();
    EXPECT_EQ(f.pane.status().text,
              "Connecting\u2026 (a kubeconfig that signs in with a cloud CLI can take a few seconds)");
    EXPECT_EQ(f.pane.disabled, ConnectionFamilyDefaults::oneAtATime());
    f.finish(0, kCluster);
    EXPECT_EQ(f.pane.status().text,
              "Connected. Amazon EKS 1.29 (3 nodes), as quenmar-reader.\nRead-only: the account cannot exec, "
              "change workloads or bind roles. Reads shop. Live use: no (metrics-server). Logs: not allowed. "
              "Mesh: istio. Metrics are a minute old.\nThe account may read Secrets: Quenmar never does, but "
              "remove that right. Press Save Connection to keep this connection.");
    EXPECT_TRUE(f.pane.disabled.isEmpty());

    // A saved token connection with an edited server goes by its name, and the report says so.
    f.controller.refreshIfStale(0);
    f.finish(1, kListed);
    f.pane.actions.select(0);
    EXPECT_EQ(f.form.form.token, "");
    f.form.form.server = "https://elsewhere:6443";
    f.controller.testConnection();
    EXPECT_EQ(f.arguments(2), (QStringList{"k8s", "test", "prod", "--json"}));
    f.finish(2, R"({"cluster":{"namespaces":[],"account":"reader",)"
                R"("reads":{"secrets":false,"logs":true,"clusterWide":true,"metrics":true}}})");
    EXPECT_EQ(f.pane.status().text,
              "Tested the saved settings of prod, not the changes in the form.\nConnected. Kubernetes , as "
              "reader.\nRead-only: the account cannot exec, change workloads or bind roles. Reads the whole "
              "cluster. Live use: yes. Logs: allowed.\n");
    // As saved: no such line.
    f.pane.actions.select(0);
    f.controller.testConnection();
    f.finish(3, kCluster);
    EXPECT_TRUE(f.pane.status().text.startsWith("Connected. "));
}

}  // namespace
}  // namespace kubernetes_connections_view_controller_test
}  // namespace quenmar::test
