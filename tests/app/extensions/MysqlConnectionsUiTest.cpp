// The MySQL pane by real clicks and typing, beyond the frame's cases (ConnectionPanesUiTest): a new form's
// tips and its insecure box, and a selected test that goes by the connection's name.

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

TEST(MysqlConnectionsUi, ANewFormsTips) {
    Ui ui;
    EXPECT_TRUE(
        ui.find<QLineEdit>("passwordField")
            ->toolTip()
            .startsWith(
                "Kept in your keyring (the desktop's Secret Service, which stores it encrypted), never in "
                "Quenmar's files."));
    EXPECT_TRUE(
        ui.find<QLineEdit>("queryTimeoutField")->toolTip().startsWith("How long one statement may take"));
    EXPECT_FALSE(ui.find<QCheckBox>("insecureCheckbox")->isChecked());
}

TEST(MysqlConnectionsUi, ASelectedTestGoesByName) {
    Ui ui;
    ui.pane->helpPanel().refreshIfStale(30);
    ui.finish(0, kTwo);
    ui.select(1);
    ui.click("testButton");
    EXPECT_EQ(ui.runs->runs.at(1).arguments, (QStringList{"mysql", "test", "legacy", "--json"}));
}

}  // namespace
}  // namespace mysql_connections_ui_test
}  // namespace quenmar::test
