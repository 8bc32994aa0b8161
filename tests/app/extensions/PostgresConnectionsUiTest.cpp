// The PostgreSQL pane by real clicks and typing, beyond the frame's cases (ConnectionPanesUiTest): a new form
// at Verify full, a selected test that goes by the connection's name, and a save while the engine holds its
// answer and after it.

#include "app/extensions/PaneUiTesting.h"
#include "app/extensions/PostgresFamily.h"
#include "app/extensions/views/PostgresConnectionForm.h"
#include "app/ui/views/SpinningIndicator.h"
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

TEST(PostgresConnectionsUi, ASelectedTestGoesByNameAndHoldsSaveUntilItEnds) {
    PaneFixture f;
    f.pane->helpPanel().refreshIfStale(30);
    f.finish(0, kThree);
    f.select(1);
    f.click("testButton");
    EXPECT_EQ(f.runs->runs.at(1).arguments, (QStringList{"pg", "test", "reporting", "--json"}));
    EXPECT_FALSE(f.find<QPushButton>("saveButton")->isEnabled());
    f.finish(1, ExtensionRunError(ExtensionFailure::failed("Quenmar: the server refused the connection")));
    EXPECT_TRUE(f.find<QPushButton>("saveButton")->isEnabled());
}

// The spinner turns beside the buttons while the save runs and stops when it ends; pictures of both.
TEST(PostgresConnectionsUi, ASaveShowsItIsBusyUntilItEnds) {
    PaneFixture f;
    f.pane->helpPanel().refreshIfStale(30);
    f.finish(0, kThree);
    f.select(0);
    f.type("passwordField", "s3cret");
    auto* spinner = f.find<ui::SpinningIndicator>("busyIndicator");
    layOutAsPage(*f.pane);
    const QRect saveButton = f.find<QPushButton>("saveButton")->geometry();
    f.click("saveButton");
    ASSERT_EQ(f.runs->runs.size(), 2u);
    f.pane->showBusy(true);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_TRUE(spinner->isSpinning());
    EXPECT_NEAR(spinner->geometry().center().y(), saveButton.center().y(), 1);
    EXPECT_FALSE(saveScreenshots(*f.pane, "postgres-pane-saving").light.isNull());

    f.finish(1, QString("{}"));
    f.pane->showBusy(false);
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_FALSE(spinner->isSpinning());
    // The place stays: nothing beside the spinner moves when it starts or stops.
    EXPECT_EQ(f.find<QPushButton>("saveButton")->geometry(), saveButton);
    EXPECT_FALSE(saveScreenshots(*f.pane, "postgres-pane-saved").light.isNull());
}

}  // namespace
}  // namespace quenmar::test
