// The Redis pane by real clicks and typing, beyond the frame's cases (ConnectionPanesUiTest): a new form's
// tips and boxes on the plain port, a plain row resetting the mode and the key-sample box, and the first row
// filling the form right after a read.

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

TEST(RedisConnectionsUi, ANewFormsTipsAndBoxes) {
    Ui ui;
    EXPECT_TRUE(ui.find<QLineEdit>("passwordField")->toolTip().contains("no rights on your keys"));
    EXPECT_TRUE(ui.find<QComboBox>("tlsModePopup")->toolTip().startsWith("Redis serves TLS on its own port"));
    EXPECT_TRUE(ui.find<QLineEdit>("certField")->toolTip().startsWith("Redis asks every TLS client"));
    EXPECT_FALSE(ui.find<QCheckBox>("insecureCheckbox")->isEnabled());
    EXPECT_FALSE(ui.find<QCheckBox>("keySampleCheckbox")->isChecked());
}

// A row without a mode loads the strictest one, never a plain port.
TEST(RedisConnectionsUi, ARowWithoutAModeLoadsTheStrictestAndResetsTheBox) {
    Ui ui;
    ui.pane->helpPanel().refreshIfStale(30);
    ui.finish(0, kTwo);
    ui.select(0);
    EXPECT_TRUE(ui.find<QCheckBox>("keySampleCheckbox")->isChecked());
    ui.select(1);
    EXPECT_EQ(ui.find<QComboBox>("tlsModePopup")->currentText(),
              "Verify full: trusted CA and matching host name");
    EXPECT_FALSE(ui.find<QCheckBox>("keySampleCheckbox")->isChecked());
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

// Reached by Tab once its rows are there (a pane opened by keyboard starts at its form), the list shows its
// first row current, unchosen: Down chooses that connection, not the one below it.
TEST(RedisConnectionsUi, DownOnAListReachedByTabChoosesTheFirstRow) {
    Ui ui;
    ui.pane->helpPanel().refreshIfStale(30);
    ui.finish(0, kTwo);
    ui.pane->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ui.pane.get()));
    auto* list = ui.find<QListWidget>("connectionList");
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(ui.find<QLineEdit>("nameField")->text(), "sessions");
}

}  // namespace
}  // namespace quenmar::test
