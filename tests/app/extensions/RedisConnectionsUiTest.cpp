// The Redis pane by real clicks and typing: its form's rows in order (the key-sample box over both
// columns), a new form on the plain port, typed fields saved with the exact arguments and secrets, the
// port refused as the frame refuses it, a listed row filling the form; and its picture.

#include "app/extensions/PaneUiTesting.h"
#include "app/extensions/RedisFamily.h"
#include "app/extensions/views/RedisConnectionForm.h"
#include "support/GTestQtPrinters.h"

#include <QCheckBox>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using Ui = PaneUi<RedisFamily, RedisConnectionForm>;

const QString kTwo =
    R"({"connections":[{"name":"sessions","host":"redis-1.internal","port":6380,"user":"quenmar_monitor",)"
    R"("sslMode":"verify-full","sslCa":"/home/me/.redis/ca.pem","keySample":true},)"
    R"({"name":"queue","host":"10.0.7.9","port":6379,"user":""}]})";

TEST(RedisConnectionsUi, FormRowsInOrder) {
    Ui ui;
    EXPECT_EQ(ui.pane->windowTitle(), "Redis");
    EXPECT_EQ(
        ui.formRows(),
        (QStringList{"# Connection", "Name: name, e.g. prod", "Host: host", "Port: 6379",
                     "User: optional: quenmar_monitor", "Password: password",
                     "<both columns>: Sample key shapes (patterns and sizes, never names or values)",
                     "# Security", "TLS: Disable: a plain port",
                     ": Insecure: don't check the server's certificate",
                     "CA certificate: optional: CA certificate (.pem) for a private CA [Choose\u2026]",
                     "Client certificate: optional: client certificate (.pem), if the server asks for one "
                     "[Choose\u2026]",
                     "Client key: the client certificate's key (.key or .pem) [Choose\u2026]", "# Limits",
                     "Command timeout (s): 10 (default)"}));
    EXPECT_TRUE(ui.find<QLineEdit>("passwordField")->toolTip().contains("no rights on your keys"));
    EXPECT_TRUE(ui.find<QComboBox>("tlsModePopup")->toolTip().startsWith("Redis serves TLS on its own port"));
    EXPECT_TRUE(ui.find<QLineEdit>("certField")->toolTip().startsWith("Redis asks every TLS client"));
    EXPECT_FALSE(ui.find<QCheckBox>("insecureCheckbox")->isEnabled());
    EXPECT_FALSE(ui.find<QCheckBox>("keySampleCheckbox")->isChecked());
}

TEST(RedisConnectionsUi, TypedFieldsAreSavedExactly) {
    Ui ui;
    ui.type("nameField", "sessions ");
    ui.type("hostField", "redis-1.internal");
    ui.type("userField", "quenmar_monitor");
    ui.type("passwordField", "pass word");
    ui.click("keySampleCheckbox");
    ui.type("portField", "6380x");
    ui.click("saveButton");
    EXPECT_EQ(ui.status(), "The port is a whole number from 1 to 65535, or blank for 6379.");
    EXPECT_TRUE(ui.runs->runs.empty());

    ui.type("portField", "");
    ui.click("saveButton");
    ASSERT_EQ(ui.runs->runs.size(), 1u);
    EXPECT_EQ(ui.runs->runs.at(0).arguments,
              (QStringList{"redis", "add", "sessions", "--host", "redis-1.internal", "--port", "6379",
                           "--user", "quenmar_monitor", "--ssl-mode", "disable", "--key-sample",
                           "--command-timeout-seconds", "default", "--json"}));
    EXPECT_EQ(ui.runs->runs.at(0).secrets, (ConnectionSecrets{{"redis/sessions", "pass word"}}));
}

TEST(RedisConnectionsUi, ARowFillsTheForm) {
    Ui ui;
    ui.pane->helpPanel().refreshIfStale(30);
    ui.finish(0, kTwo);
    ui.select(1);
    ui.type("passwordField", "typed");
    ui.select(0);
    EXPECT_EQ(ui.find<QComboBox>("tlsModePopup")->currentText(),
              "Verify full: trusted CA and matching host name");
    EXPECT_EQ(ui.find<QLineEdit>("portField")->text(), "6380");
    EXPECT_EQ(ui.find<QLineEdit>("passwordField")->text(), "");
    EXPECT_TRUE(ui.find<QCheckBox>("keySampleCheckbox")->isChecked());
    ui.select(1);
    EXPECT_EQ(ui.find<QComboBox>("tlsModePopup")->currentText(), "Disable: a plain port");
    EXPECT_FALSE(ui.find<QCheckBox>("keySampleCheckbox")->isChecked());
}

TEST(RedisConnectionsUi, Screenshot) {
    Ui ui;
    ui.pane->helpPanel().refreshIfStale(30);
    ui.finish(0, kTwo);
    ui.select(0);
    ui.click("testButton");
    ui.finish(1, QString(R"({"server":{"version":"7.2.4","product":"Redis 7.2.4","user":"quenmar_monitor",)"
                         R"("clients":42,"keys":18250,"tls":"TLSv1.3"}})"));
    ui.pane->resize(ui.pane->sizeHint());
    const Screenshots shots = saveScreenshots(*ui.pane, QStringLiteral("redis-pane"));
    EXPECT_FALSE(shots.light.isNull());
}

// A list that holds the keyboard focus makes its first row current, unselected, when rows arrive: a click on
// that row must still fill the form.
TEST(RedisConnectionsUi, FirstRowFillsTheFormRightAfterARead) {
    Ui ui;
    ui.pane->helpPanel().refreshIfStale(30);
    ui.finish(0, kTwo);
    ui.type("passwordField", "typed");
    ui.select(0);
    EXPECT_EQ(ui.find<QLineEdit>("portField")->text(), "6380");
    EXPECT_EQ(ui.find<QLineEdit>("passwordField")->text(), "");
}

}  // namespace
}  // namespace quenmar::test
