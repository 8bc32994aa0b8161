// The SQL Server pane by real clicks and typing, beyond the frame's cases (ConnectionPanesUiTest): a new form
// checking the server, typed fields saved exactly, the trust box usable under Mandatory only, a stored mode
// saved back as it was until the user picks another.

#include "app/extensions/MssqlFamily.h"
#include "app/extensions/PaneUiTesting.h"
#include "app/extensions/views/MssqlConnectionForm.h"
#include "support/GTestQtPrinters.h"

#include <QCheckBox>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace mssql_connections_ui_test {
namespace {

using Ui = PaneUi<MssqlFamily, MssqlConnectionForm>;

const QString kListed =
    R"({"connections":[{"name":"sales","host":"sql01.corp.example","port":1433,"instance":"REPORTS",)"
    R"("database":"sales","user":"quenmar_monitor","sslMode":"disable","queryTimeoutSeconds":20},)"
    R"({"name":"hr","host":"10.0.9.4","port":1433,"user":"quenmar_monitor"}]})";

TEST(MssqlConnectionsUi, ANewFormChecksTheServer) {
    Ui ui;
    EXPECT_TRUE(
        ui.find<QComboBox>("encryptPopup")->toolTip().startsWith("Mandatory with Trust server certificate"));
    EXPECT_FALSE(ui.find<QCheckBox>("trustCheckbox")->isChecked());
}

TEST(MssqlConnectionsUi, TypedFieldsAndTheTrustBox) {
    Ui ui;
    ui.type("nameField", "hr");
    ui.type("hostField", "10.0.9.4");
    ui.type("userField", "quenmar_monitor");
    ui.type("passwordField", "pw");
    ui.type("hostNameField", " sql02.corp.example ");
    auto* encrypt = ui.find<QComboBox>("encryptPopup");
    auto* trust = ui.find<QCheckBox>("trustCheckbox");
    encrypt->setFocus();
    QTest::keyClick(encrypt, Qt::Key_Down);  // Strict
    EXPECT_FALSE(trust->isEnabled());
    QTest::keyClick(encrypt, Qt::Key_Up);  // Mandatory again
    EXPECT_TRUE(trust->isEnabled());
    ui.click("trustCheckbox");
    ui.click("testButton");
    ASSERT_EQ(ui.runs->runs.size(), 1u);
    EXPECT_EQ(ui.runs->runs.at(0).arguments,
              (QStringList{"mssql", "test", "hr", "--ssl-mode", "require", "--host-name-in-certificate",
                           "sql02.corp.example", "--host", "10.0.9.4", "--port", "1433", "--user",
                           "quenmar_monitor", "--password-handed", "--json"}));
    EXPECT_EQ(ui.runs->runs.at(0).secrets, (ConnectionSecrets{{"mssql/hr", "pw"}}));
}

TEST(MssqlConnectionsUi, AStoredModeIsKeptUntilTheUserPicksAnother) {
    Ui ui;
    ui.pane->helpPanel().refreshIfStale(30);
    ui.finish(0, kListed);
    ui.select(0);
    auto* encrypt = ui.find<QComboBox>("encryptPopup");
    EXPECT_EQ(encrypt->currentText(), "Optional: the login always, the rest if the server requires it");
    ui.type("queryTimeoutField", "45");
    ui.click("saveButton");
    ASSERT_EQ(ui.runs->runs.size(), 2u);
    EXPECT_EQ(ui.runs->runs.at(1).arguments,
              (QStringList{"mssql", "add", "sales", "--host", "sql01.corp.example", "--port", "1433",
                           "--user", "quenmar_monitor", "--instance", "REPORTS", "--database", "sales",
                           "--ssl-mode", "disable", "--query-timeout-seconds", "45", "--json"}));
    // One change at a time: the save ends, and the list is read again, before the next.
    ui.finish(1, QStringLiteral("{}"));
    ASSERT_EQ(ui.runs->runs.size(), 3u);
    ui.finish(2, kListed);
    ui.select(0);
    // Picking Optional is the user's choice: its word from then on.
    QTest::mouseClick(encrypt, Qt::LeftButton);
    QTest::keyClick(encrypt->view(), Qt::Key_Return);
    ui.click("saveButton");
    ASSERT_EQ(ui.runs->runs.size(), 4u);
    EXPECT_TRUE(ui.runs->runs.at(3).arguments.join(' ').contains("--ssl-mode prefer"));
    // An absent mode shows the strictest: Mandatory, the certificate checked.
    ui.select(1);
    EXPECT_EQ(encrypt->currentText(), "Mandatory: always encrypt");
    EXPECT_FALSE(ui.find<QCheckBox>("trustCheckbox")->isChecked());
}

}  // namespace
}  // namespace mssql_connections_ui_test
}  // namespace quenmar::test
