// The InfluxDB pane by real clicks and typing: its form's rows in order, the warning from the start and the
// rules on the user's own changes, typed fields saved with the exact arguments and secret, an unsupported
// server in red; and its picture with a 2.x result naming an unmapped bucket.

#include "app/extensions/InfluxFamily.h"
#include "app/extensions/PaneUiTesting.h"
#include "app/extensions/views/InfluxConnectionForm.h"
#include "app/ui/views/TonedLabel.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace influx_connections_ui_test {
namespace {

using Ui = PaneUi<InfluxFamily, InfluxConnectionForm>;

const QString kOne =
    R"({"connections":[{"name":"monitoring","url":"https://influx.internal:8086","auth":"token","org":"ops",)"
    R"("database":"telegraf","sslMode":"verify-ca"}]})";

TEST(InfluxConnectionsUi, FormRowsInOrder) {
    Ui ui;
    EXPECT_EQ(ui.pane->windowTitle(), "InfluxDB");
    EXPECT_EQ(
        ui.formRows(),
        (QStringList{
            "# Connection", "Name: name, e.g. monitoring", "URL: http://influx.example.com:8086", ": ",
            "Authentication: API token (2.x)", "User: 1.x user", "Token or password: API token or password",
            "Organisation: optional (2.x): organisation name",
            "Default database: optional: the bucket or database a question is about when it names none",
            "# Security", "CA certificate: optional: /path/to/ca.crt for a private certificate authority",
            "Verification: Full: trusted CA and matching host name", "# Limits",
            "Request timeout (s): 30 (default)"}));
    // An empty form warns from the start.
    EXPECT_TRUE(ui.find<QLabel>("httpWarning")->isVisible());
    EXPECT_FALSE(ui.find<QLineEdit>("caField")->isEnabled());
    EXPECT_FALSE(ui.find<QComboBox>("tlsPopup")->isEnabled());
    EXPECT_FALSE(ui.find<QLineEdit>("userField")->isEnabled());
    EXPECT_TRUE(ui.find<QLineEdit>("secretField")->isEnabled());
}

TEST(InfluxConnectionsUi, TypedFieldsAreSavedExactly) {
    Ui ui;
    ui.type("nameField", "monitoring");
    ui.type("urlField", " HTTPS://influx.internal:8086");
    EXPECT_FALSE(ui.find<QLabel>("httpWarning")->isVisible());
    EXPECT_TRUE(ui.find<QLineEdit>("caField")->isEnabled());
    ui.type("secretField", "tok en");
    ui.type("orgField", "ops");
    ui.type("caField", "/etc/ssl/influx-ca.pem");
    ui.click("saveButton");
    ASSERT_EQ(ui.runs->runs.size(), 1u);
    EXPECT_EQ(ui.runs->runs.at(0).arguments,
              (QStringList{"influx", "add", "monitoring", "--url", "HTTPS://influx.internal:8086", "--auth",
                           "token", "--org", "ops", "--tls-mode", "verify-full", "--ca",
                           "/etc/ssl/influx-ca.pem", "--request-timeout-seconds", "default", "--json"}));
    EXPECT_EQ(ui.runs->runs.at(0).secrets, (ConnectionSecrets{{"influx/monitoring", "tok en"}}));

    ui.click("testButton");
    ASSERT_EQ(ui.runs->runs.size(), 2u);
    ui.finish(1, QString(R"({"server":{"version":"3.0.0","supported":false}})"));
    EXPECT_EQ(ui.status(), "Connected, but this version is not supported yet.");
    EXPECT_EQ(ui.find<ui::StatusLine>("statusLabel")->tone(), ui::Tone::red);
}

TEST(InfluxConnectionsUi, Screenshot) {
    Ui ui;
    ui.pane->helpPanel().refreshIfStale(30);
    ui.finish(0, kOne);
    ui.select(0);
    ui.click("testButton");
    ui.finish(1, QString(R"({"server":{"version":"2.7.5","build":"OSS","family":"2.x","tls":"TLSv1.3"},)"
                         R"("databases":[{"name":"_monitoring","system":true},{"name":"telegraf"},)"
                         R"({"name":"iot-sensors","mapped":false},{"name":"ci-metrics"}]})"));
    ui.pane->resize(ui.pane->sizeHint());
    const Screenshots shots = saveScreenshots(*ui.pane, QStringLiteral("influx-pane"));
    EXPECT_FALSE(shots.light.isNull());
}

}  // namespace
}  // namespace influx_connections_ui_test
}  // namespace quenmar::test
