// The PostgreSQL pane by real clicks and typing, beyond the frame's cases (ConnectionPanesUiTest): a new form
// at Verify full, and a selected test that goes by the connection's name.

#include "app/extensions/PaneUiTesting.h"
#include "app/extensions/PostgresFamily.h"
#include "app/extensions/views/PostgresConnectionForm.h"
#include "support/GTestQtPrinters.h"

#include <QCheckBox>

#include <gtest/gtest.h>

namespace quenmar::test {

namespace {

const QString kThree =
    R"({"connections":[{"name":"prod","host":"db.example","port":5432,"database":"shop","user":"quenmar_monitor",)"
    R"("sslMode":"verify-full","sslCa":"/home/me/.postgresql/root.crt","queryTimeoutSeconds":30},)"
    R"({"name":"reporting","host":"10.0.4.12","port":6432,"database":"warehouse","user":"reader","ssl":"no-verify",)"
    R"("bloatReadBudgetGb":0.5},)"
    R"({"name":"stage","host":"stage-db.internal","port":5432,"database":"shop","user":"quenmar_monitor"}]})";

using PaneFixture = PaneUi<PostgresFamily, PostgresConnectionForm>;

TEST(PostgresConnectionsUi, ANewFormAtVerifyFull) {
    PaneFixture f;
    EXPECT_EQ(f.pane->windowTitle(), "PostgreSQL");
    auto* mode = f.find<QComboBox>("tlsModePopup");
    EXPECT_EQ(mode->currentText(), "Verify full: trusted CA and matching host name");
    auto* insecure = f.find<QCheckBox>("insecureCheckbox");
    EXPECT_FALSE(insecure->isChecked());
    EXPECT_TRUE(insecure->isEnabled());
    EXPECT_EQ(f.find<QLineEdit>("portField")->placeholderText(), "5432");
    EXPECT_EQ(f.find<QLineEdit>("passwordField")->echoMode(), QLineEdit::Password);
    // Require stays one click away.
    QTest::mouseClick(insecure, Qt::LeftButton);
    EXPECT_EQ(mode->currentText(), "Require: encrypt, don't check the certificate");
}

TEST(PostgresConnectionsUi, ASelectedTestGoesByNameAndLeavesSaveUsable) {
    PaneFixture f;
    f.pane->helpPanel().refreshIfStale(30);
    f.finish(0, kThree);
    f.select(1);
    f.click("testButton");
    EXPECT_EQ(f.runs->runs.at(1).arguments, (QStringList{"pg", "test", "reporting", "--json"}));
    EXPECT_TRUE(f.find<QPushButton>("saveButton")->isEnabled());
}

}  // namespace
}  // namespace quenmar::test
