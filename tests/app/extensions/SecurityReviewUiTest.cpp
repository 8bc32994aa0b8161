// The security review pane by real clicks: the buttons run the engine's commands and are off meanwhile;
// and its picture with a review and the red status of a check that found the record altered.

#include "app/extensions/views/SecurityReviewPane.h"
#include "app/ui/views/TonedLabel.h"
#include "support/FakeClock.h"
#include "support/FakeExtensionRuns.h"
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeDialogs.h"
#include "support/widgets/WidgetTesting.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quenmar::test {

using quenmar::testing::FakeExtensionRuns;
namespace {

const char* const kReview =
    "Security review, 5 March 2024\n\n"
    "prod (PostgreSQL 16.2)\n"
    "  PASS  Default logins            no default roles can log in\n"
    "  PASS  Encryption                TLS required for every connection\n"
    "  FAIL  Password policy           2 roles have no password expiry\n"
    "  PASS  Supported version         16.2 is supported until 2028\n\n"
    "orders (MySQL 8.0.36)\n"
    "  PASS  Administrators            1 account holds SUPER\n"
    "  N/A   Backups                   not checked: no access to the backup catalogue\n\n"
    "11 controls: 8 passed, 1 failed, 2 not checked.";

struct Fixture {
    std::shared_ptr<FakeExtensionRuns> runs = std::make_shared<FakeExtensionRuns>();
    FakeClock clock;
    FakeDialogs dialogs;
    SecurityReviewPane pane{{runs, clock, dialogs, [](const QUrl&) {}}};

    void finish(size_t run, Result<QString, ExtensionRunError> result) {
        runs->finish(run, std::move(result));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    void click(const QString& name) { QTest::mouseClick(child<QPushButton>(&pane, name), Qt::LeftButton); }
    bool allEnabled(bool enabled) {
        for (const char* name : {"runButton", "reportButton", "csvButton", "recordButton", "verifyButton"}) {
            if (child<QPushButton>(&pane, name)->isEnabled() != enabled) return false;
        }
        return true;
    }
};

TEST(SecurityReviewUi, ButtonsRunTheCommands) {
    Fixture f;
    f.pane.show();
    EXPECT_EQ(child<QPlainTextEdit>(&f.pane, "output")->toPlainText(),
              "Press Run Review to check every connection.");
    f.click("runButton");
    EXPECT_TRUE(f.allEnabled(false));
    EXPECT_EQ(f.runs->runs.at(0).arguments, (QStringList{"security", "review", "--format", "text", "--all"}));
    // Pressing again does nothing while the review runs.
    f.click("runButton");
    EXPECT_EQ(f.runs->runs.size(), 1u);
    f.finish(0, QString(kReview));
    EXPECT_TRUE(f.allEnabled(true));
    EXPECT_EQ(child<QPlainTextEdit>(&f.pane, "output")->toPlainText(), kReview);

    f.dialogs.answerNextSavePanel(std::nullopt);
    f.click("reportButton");
    EXPECT_EQ(f.runs->runs.size(), 1u);
    EXPECT_TRUE(f.allEnabled(true));
    f.click("verifyButton");
    EXPECT_EQ(f.runs->runs.at(1).arguments, (QStringList{"audit", "verify"}));
}

// Run Review pressed from the keyboard has the focus again when the review ends, instead of leaving it in
// the review text the disabled buttons handed it to.
TEST(SecurityReviewUi, TheButtonPressedHasTheFocusBackWhenItsRunEnds) {
    Fixture f;
    f.pane.show();
    f.pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.pane));
    auto* run = child<QPushButton>(&f.pane, "runButton");
    run->setFocus(Qt::TabFocusReason);
    QTest::keyClick(run, Qt::Key_Space);
    ASSERT_TRUE(f.allEnabled(false));
    EXPECT_EQ(QApplication::focusWidget(), nullptr) << "the focus waits on nothing while the review runs";
    f.finish(0, QString(kReview));
    EXPECT_EQ(QApplication::focusWidget(), run);
}

TEST(SecurityReviewUi, Screenshot) {
    Fixture f;
    f.pane.show();
    f.click("runButton");
    f.finish(0, QString(kReview));
    f.click("verifyButton");
    // The check succeeded, and its reply reports a tampered record: the line is red all the same.
    f.finish(1, QString("Entry 1,187 of 1,204 was altered after it was written: the access record cannot be "
                        "trusted.\n"));
    EXPECT_EQ(child<ui::StatusLine>(&f.pane, "statusLabel")->tone(), ui::Tone::red);
    // A top-level window is kept to two thirds of the screen; the pane in the settings window is not.
    f.pane.resize(f.pane.sizeHint());
    const Screenshots shots = saveScreenshots(f.pane, QStringLiteral("security-review"));
    EXPECT_FALSE(shots.light.isNull());
}

}  // namespace
}  // namespace quenmar::test
