// The InfluxDB pane by real clicks and typing, beyond the frame's cases (ConnectionPanesUiTest): the warning
// for an http:// address only, whole, and the rules on the user's own changes, an unsupported server in red.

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

// An empty address warns of nothing; an http:// one shows the whole warning, also on a page wider than
// the pane asks for, which gives it the height its content needs at that width (as the settings window
// does): the form keeps its own width there, and its rows must not be measured at the page's.
TEST(InfluxConnectionsUi, OnlyAnHttpAddressWarnsAndTheWarningIsWhole) {
    Ui ui;
    auto* warning = ui.find<QLabel>("httpWarning");
    EXPECT_FALSE(warning->isVisible());
    EXPECT_FALSE(ui.find<QLineEdit>("caField")->isEnabled());
    EXPECT_FALSE(ui.find<QComboBox>("tlsPopup")->isEnabled());
    EXPECT_FALSE(ui.find<QLineEdit>("userField")->isEnabled());
    EXPECT_TRUE(ui.find<QLineEdit>("secretField")->isEnabled());
    ui.type("urlField", "http://influx.internal:8086");
    EXPECT_TRUE(warning->isVisible());
    const int width = ui.pane->sizeHint().width() + 400;
    ui.pane->resize(width, ui.pane->heightForWidth(width));
    Ui::settle();
    EXPECT_GE(warning->height(), warning->heightForWidth(warning->width()));
    // Above the next row rather than under it.
    EXPECT_LE(warning->geometry().bottom(), ui.find<QComboBox>("authPopup")->geometry().top());
    EXPECT_FALSE(saveScreenshots(*ui.pane, "influx-pane-http-warning").light.isNull());
}

TEST(InfluxConnectionsUi, AnHttpsAddressAndAnUnsupportedServer) {
    Ui ui;
    ui.type("nameField", "monitoring");
    ui.type("urlField", " HTTPS://influx.internal:8086");
    EXPECT_FALSE(ui.find<QLabel>("httpWarning")->isVisible());
    EXPECT_TRUE(ui.find<QLineEdit>("caField")->isEnabled());
    ui.type("secretField", "tok en");
    ui.click("testButton");
    ASSERT_EQ(ui.runs->runs.size(), 1u);
    ui.finish(0, QString(R"({"server":{"version":"3.0.0","supported":false}})"));
    EXPECT_EQ(ui.status(), "Connected, but this version is not supported yet.");
    EXPECT_EQ(ui.find<ui::StatusLine>("statusLabel")->tone(), ui::Tone::red);
}

}  // namespace
}  // namespace influx_connections_ui_test
}  // namespace quenmar::test
