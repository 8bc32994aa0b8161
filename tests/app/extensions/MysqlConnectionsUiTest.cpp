// The MySQL pane by real clicks and typing: its form's rows in order, a new form at Verify identity, typed
// fields saved with the exact arguments and secrets, a listed row's mode; and its picture.

#include "app/extensions/MysqlFamily.h"
#include "app/extensions/PaneUiTesting.h"
#include "app/extensions/views/MysqlConnectionForm.h"
#include "support/GTestQtPrinters.h"

#include <QCheckBox>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace mysql_connections_ui_test {
namespace {

using Ui = PaneUi<MysqlFamily, MysqlConnectionForm>;

const QString kTwo =
    R"({"connections":[{"name":"orders","host":"mysql-1.internal","port":3306,"user":"quenmar_monitor",)"
    R"("database":"shop","sslMode":"verify-full","sslCa":"/home/me/.mysql/ca.pem"},)"
    R"({"name":"legacy","host":"10.0.7.3","port":3307,"user":"reader","ssl":"require"}]})";

TEST(MysqlConnectionsUi, FormRowsInOrder) {
    Ui ui;
    EXPECT_EQ(ui.pane->windowTitle(), "MySQL");
    EXPECT_EQ(
        ui.formRows(),
        (QStringList{"# Connection", "Name: name, e.g. prod", "Host: host", "Port: 3306", "Schema: optional",
                     "User: quenmar_monitor", "Password: password", "# Security",
                     "TLS: Verify identity: trusted CA and matching host name",
                     ": Insecure: don't check the server's certificate",
                     "CA certificate: optional: CA certificate (.pem) for a private CA [Choose\u2026]",
                     "Client certificate: optional: client certificate (.pem), if the server asks for one "
                     "[Choose\u2026]",
                     "Client key: the client certificate's key (.key or .pem) [Choose\u2026]",
                     "Key passphrase: only if the key is protected by one", "# Limits",
                     "Query timeout (s): 15 (default)"}));
    EXPECT_TRUE(
        ui.find<QLineEdit>("passwordField")->toolTip().startsWith("Stored in your Keychain, not in a file."));
    EXPECT_TRUE(
        ui.find<QLineEdit>("queryTimeoutField")->toolTip().startsWith("How long one statement may take"));
    EXPECT_FALSE(ui.find<QCheckBox>("insecureCheckbox")->isChecked());
}

TEST(MysqlConnectionsUi, TypedFieldsAreSavedExactly) {
    Ui ui;
    ui.type("nameField", "\u00a0orders ");
    ui.type("hostField", "mysql-1.internal");
    ui.type("portField", "3307");
    ui.type("databaseField", "shop");
    ui.type("userField", "quenmar_monitor");
    ui.type("passwordField", "pass word");
    ui.type("queryTimeoutField", " 30 ");
    // Require is one click away.
    ui.click("insecureCheckbox");
    ui.click("saveButton");
    ASSERT_EQ(ui.runs->runs.size(), 1u);
    EXPECT_EQ(ui.runs->runs.at(0).arguments,
              (QStringList{"mysql", "add", "orders", "--host", "mysql-1.internal", "--port", "3307", "--user",
                           "quenmar_monitor", "--database", "shop", "--ssl-mode", "require",
                           "--query-timeout-seconds", "30", "--json"}));
    EXPECT_EQ(ui.runs->runs.at(0).secrets, (ConnectionSecrets{{"mysql/orders", "pass word"}}));

    ui.type("portField", "70000");
    ui.click("saveButton");
    EXPECT_EQ(ui.status(), "The port is a whole number from 1 to 65535, or blank for 3306.");
    EXPECT_EQ(ui.runs->runs.size(), 1u);
}

TEST(MysqlConnectionsUi, ARowShowsItsModeAndASelectedTestGoesByName) {
    Ui ui;
    ui.pane->helpPanel().refreshIfStale(30);
    ui.finish(0, kTwo);
    ui.select(1);
    // The older "require" is Verify identity.
    EXPECT_EQ(ui.find<QComboBox>("tlsModePopup")->currentText(),
              "Verify identity: trusted CA and matching host name");
    EXPECT_EQ(ui.find<QLineEdit>("portField")->text(), "3307");
    ui.click("testButton");
    EXPECT_EQ(ui.runs->runs.at(1).arguments, (QStringList{"mysql", "test", "legacy", "--json"}));
}

TEST(MysqlConnectionsUi, Screenshot) {
    Ui ui;
    ui.pane->helpPanel().refreshIfStale(30);
    ui.finish(0, kTwo);
    ui.select(0);
    ui.click("testButton");
    ui.finish(1, QString(R"({"server":{"version":"10.11.6-MariaDB","flavour":"mariadb","role":"primary",)"
                         R"("user":"quenmar_monitor","sessions":18,"maxConnections":151,"tls":"TLSv1.3"}})"));
    ui.pane->resize(ui.pane->sizeHint());
    const Screenshots shots = saveScreenshots(*ui.pane, QStringLiteral("mysql-pane"));
    EXPECT_FALSE(shots.light.isNull());
}

}  // namespace
}  // namespace mysql_connections_ui_test
}  // namespace quenmar::test
