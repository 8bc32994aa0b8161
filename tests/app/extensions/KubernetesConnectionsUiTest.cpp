// The Kubernetes pane by real clicks and typing, beyond the frame's cases (ConnectionPanesUiTest): the rows
// of each way to connect, a listed token connection in the form, Read Contexts, a test report about an
// account that may read Secrets read to its end; and the pictures of a kubeconfig connection and of that
// report.

#include "app/extensions/KubernetesFamily.h"
#include "app/extensions/PaneUiTesting.h"
#include "app/extensions/views/KubernetesConnectionForm.h"
#include "app/ui/views/TonedLabel.h"
#include "support/GTestQtPrinters.h"

#include <QCheckBox>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace kubernetes_connections_ui_test {
namespace {

using Ui = PaneUi<KubernetesFamily, KubernetesConnectionForm, KubernetesConnectionsViewController>;

const QString kListed =
    R"({"connections":[{"name":"prod","source":"token","server":"https://api.prod.example:6443",)"
    R"("ca":"/etc/k8s/prod-ca.crt","verification":"certificate","namespaces":["shop","payments"],"logs":true,)"
    R"("queryTimeoutSeconds":30},)"
    R"({"name":"lab","source":"kubeconfig","context":"kind-lab","namespaces":[],"logs":false}]})";

// The labels of the rows shown, in order.
QStringList shownRows(Ui& ui) {
    QStringList rows;
    const auto* grid = ui.pane->findChild<QGridLayout*>();
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QLayoutItem* first = grid->itemAtPosition(row, 0);
        if (!first || !first->widget()->isVisible()) continue;
        rows << qobject_cast<QLabel*>(first->widget())->text();
    }
    return rows;
}

TEST(KubernetesConnectionsUi, TheKindSwitchShowsItsRows) {
    Ui ui;
    EXPECT_EQ(ui.pane->windowTitle(), "Kubernetes");
    const QStringList kubeconfig{"Connection", "Name",   "Connect with", "Kubeconfig",
                                 "Context",    "Limits", "Namespaces",   "Request timeout (s)"};
    EXPECT_EQ(shownRows(ui), kubeconfig);
    auto* source = ui.find<QComboBox>("sourcePopup");
    source->setCurrentIndex(1);
    EXPECT_EQ(shownRows(ui),
              (QStringList{"Connection", "Name", "Connect with", "Server", "Security", "CA certificate",
                           "Token", "Verification", "Limits", "Namespaces", "Request timeout (s)"}));
    source->setCurrentIndex(0);
    EXPECT_EQ(shownRows(ui), kubeconfig);
}

TEST(KubernetesConnectionsUi, ARowFillsTheFormAndReadContextsLists) {
    Ui ui;
    ui.pane->helpPanel().refreshIfStale(30);
    ui.finish(0, kListed);
    ui.select(1);
    ui.find<QLineEdit>("tokenField")->setText("typed before");
    ui.select(0);
    EXPECT_EQ(ui.find<QComboBox>("sourcePopup")->currentIndex(), 1);
    EXPECT_TRUE(ui.find<QLineEdit>("serverField")->isVisible());
    EXPECT_EQ(ui.find<QLineEdit>("tokenField")->text(), "");
    EXPECT_EQ(ui.find<QComboBox>("verificationPopup")->currentText(), "Certificate only");
    EXPECT_EQ(ui.find<QLineEdit>("namespacesField")->text(), "shop, payments");
    EXPECT_TRUE(ui.find<QCheckBox>("logsCheckbox")->isChecked());
    EXPECT_EQ(ui.find<QLineEdit>("queryTimeoutField")->text(), "30");

    // A context the pop-up does not hold joins it.
    ui.select(1);
    EXPECT_EQ(ui.find<QComboBox>("contextPopup")->currentText(), "kind-lab");
    ui.click("loadContextsButton");
    EXPECT_EQ(ui.runs->runs.at(1).arguments, (QStringList{"k8s", "contexts", "--json"}));
    ui.finish(1, R"({"contexts":[{"name":"prod","current":true},{"name":"kind-lab","current":false}]})");
    auto* contexts = ui.find<QComboBox>("contextPopup");
    EXPECT_EQ(contexts->count(), 3);
    EXPECT_EQ(contexts->currentText(), "kind-lab");
    EXPECT_EQ(ui.status(), "2 contexts in the default kubeconfig.");
    ui.click("saveButton");
    EXPECT_EQ(ui.runs->runs.at(2).arguments, (QStringList{"k8s", "add", "lab", "--context", "kind-lab",
                                                          "--request-timeout-seconds", "default", "--json"}));
}

TEST(KubernetesConnectionsUi, ScreenshotOfAKubeconfigConnection) {
    Ui ui;
    ui.pane->helpPanel().refreshIfStale(30);
    ui.finish(0, kListed);
    ui.select(1);
    ui.click("loadContextsButton");
    ui.finish(1, R"({"contexts":[{"name":"prod","current":true},{"name":"kind-lab","current":false}]})");
    ui.pane->resize(ui.pane->sizeHint());
    EXPECT_FALSE(saveScreenshots(*ui.pane, QStringLiteral("k8s-page-kubeconfig")).light.isNull());
}

// The report's last sentence, cut from the status line or not, can always be read: in the line or in its
// tooltip.
TEST(KubernetesConnectionsUi, ASecretsReportCanBeReadToItsEnd) {
    Ui ui;
    ui.type("nameField", "staging");
    ui.find<QComboBox>("sourcePopup")->setCurrentIndex(1);
    ui.type("serverField", "https://api.staging.example:6443");
    ui.type("tokenField", "typed token");
    ui.type("namespacesField", "shop, payments");
    ui.click("testButton");
    ASSERT_EQ(ui.runs->runs.size(), 1u);
    ui.finish(0, R"({"cluster":{"version":"1.29","platform":"eks","nodes":3,"user":"quenmar-reader",)"
                 R"("namespaces":["shop","payments"],"meshes":["istio"],)"
                 R"("reads":{"secrets":true,"logs":true,"clusterWide":true,"metrics":true}}})");
    auto* status = ui.find<ui::StatusLine>("statusLabel");
    const QString report = status->wholeText();
    ASSERT_TRUE(report.contains("Secrets")) << report.toStdString();
    EXPECT_TRUE(report.endsWith("Press Save Connection to keep this connection.")) << report.toStdString();
    EXPECT_EQ(shownAsToolTip(status->toolTip()).simplified(), report.simplified());
    ui.pane->resize(ui.pane->sizeHint());
    EXPECT_FALSE(saveScreenshots(*ui.pane, QStringLiteral("k8s-page-secrets")).light.isNull());
}

}  // namespace
}  // namespace kubernetes_connections_ui_test
}  // namespace quenmar::test
