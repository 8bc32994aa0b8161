// The rewrite road in Emacs (its GTK build, installed from the distribution), which shows no text to
// accessibility: its region is read with its own copy key, Alt+W, by the hot key and by the bridge, and its
// rewrite is offered for copying, never pasted: its paste would stand beside the region rather than replace
// it. Emacs starts once for the suite, under a window manager; every case gives it its text again and
// selects the region with keys, as a person does.

#include "RealPrograms.h"
#include "RewriteRoadDesktopFixture.h"

#include "DesktopFixture.h"
#include "app/assistwindow/AssistWindowTexts.h"
#include "selection/BridgeError.h"
#include "selection/WriteOutcome.h"

#include <QLabel>

namespace quenmar::test::emacs_road_desktop_test {
namespace {

using desktoptest::EmacsTarget;

const QString kText = QStringLiteral("teh cat sat on the mat");
const QString kSelected = QStringLiteral("teh cat");
const QString kRewrite = QStringLiteral("The cat");
// A bound for a failure on a machine whose every core is busy (sanitizer builds start slowly there), not
// the time of a good run.
constexpr double kLoadedBound = 90.0;

class EmacsRoad : public RewriteRoadDesktopFixture {
protected:
    static std::unique_ptr<EmacsTarget>& emacs() {
        static std::unique_ptr<EmacsTarget> target;
        return target;
    }
    static std::unique_ptr<desktoptest::WindowManager>& windowManager() {
        static std::unique_ptr<desktoptest::WindowManager> manager;
        return manager;
    }
    static void TearDownTestSuite() {
        emacs().reset();
        windowManager().reset();
    }

    void SetUp() override {
        ASSERT_TRUE(EmacsTarget::installed()) << "Emacs is not installed (scripts/install-deps installs it)";
        if (!windowManager()) windowManager() = std::make_unique<desktoptest::WindowManager>();
        ASSERT_TRUE(windowManager()->running());
        if (!emacs() || !emacs()->started()) emacs() = std::make_unique<EmacsTarget>();
        ASSERT_TRUE(emacs()->started()) << "Emacs did not start";
        ASSERT_TRUE(emacs()->prepare(kText, int(kSelected.size())))
            << "text: " << emacs()->text().value_or(QStringLiteral("(none)")).toStdString()
            << ", region: " << emacs()->region().value_or(QStringLiteral("(none)")).toStdString();
    }
};

TEST_F(EmacsRoad, TheBridgeReadsTheRegionAndRefusesToReplaceIt) {
    const auto read = desktoptest::runProgram(desktoptest::bridgeProgram(),
                                              {QStringLiteral("read-selection")}, {}, kLoadedBound);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->exitCode, 0) << read->err.toStdString();
    EXPECT_EQ(QString::fromUtf8(read->out), kSelected + QLatin1Char('\n'));

    ASSERT_TRUE(emacs()->prepare(kText, int(kSelected.size())));
    const auto replaced = desktoptest::runProgram(
        desktoptest::bridgeProgram(),
        {QStringLiteral("replace-selection"), QStringLiteral("--replacement"), kRewrite}, {}, kLoadedBound);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->exitCode, 1);
    EXPECT_TRUE(replaced->out.isEmpty());
    EXPECT_EQ(QString::fromUtf8(replaced->err), QStringLiteral("Quenmar macOS bridge: ") +
                                                    BridgeError::pastesBesideSelection().message() +
                                                    QLatin1Char('\n'));
    // Refused before anything was sent: the region the person made is still there, and the text as it was.
    EXPECT_EQ(emacs()->region(), kSelected);
    EXPECT_EQ(emacs()->text(), kText);
}

// Its copy key copies from the mark to the cursor even with no region shown: that is not a selection of the
// person's, and nothing of the buffer is read.
TEST_F(EmacsRoad, WhereNoRegionIsShownNothingIsRead) {
    ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("ctrl+g"), QStringLiteral("End")}));
    ASSERT_TRUE(desktoptest::waitUntil([&] { return emacs()->region() == QString(); }, 10.0));
    const auto read = desktoptest::runProgram(desktoptest::bridgeProgram(),
                                              {QStringLiteral("read-selection")}, {}, kLoadedBound);
    ASSERT_TRUE(read);
    EXPECT_NE(read->exitCode, 0);
    EXPECT_TRUE(read->out.isEmpty()) << read->out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(read->err).contains(BridgeError::noTextSelected().message()))
        << read->err.toStdString();
    EXPECT_EQ(emacs()->text(), kText);
}

TEST_F(EmacsRoad, TheHotKeyCapturesTheRegionAndOffersTheRewriteForCopying) {
    engine.setScript(FakeEngineScript()
                         .when({"rewrite-request", "..."})
                         .readInput()
                         .out(QStringLiteral("{\"replacementText\":\"%1\"}").arg(kRewrite).toUtf8()));
    launch();
    ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("super+shift+r")}));
    ASSERT_TRUE(
        desktoptest::waitUntil([&] { return panel && panel->isVisible() && panel->isActiveWindow(); }, 15.0))
        << roadState();
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("selectionPreview"))->text(),
              QStringLiteral("“%1”").arg(kSelected))
        << roadState();
    ASSERT_EQ(delegate->panelController()->presentationState(), PresentationState::actions) << roadState();
    ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("ctrl+1")}));
    ASSERT_TRUE(desktoptest::waitUntil(
        [&] { return !delegate->requestInProgress && log().contains(" rewrite."); }, kLoadedBound))
        << roadState();

    EXPECT_TRUE(
        log().contains(QStringLiteral(" rewrite.unapplied reason=0 error=0 expected_chars=0 "
                                      "current_chars=0 route=0 written=0 check=12")))
        << roadState();
    const auto window = offeredRewriteWindow();
    ASSERT_TRUE(window) << roadState();
    EXPECT_EQ(window->latestAnswer(), kRewrite);
    EXPECT_EQ(window->controls().status,
              AssistWindowTexts::unwrittenStatus(writeSentence(WriteCheck::pastesBeside)));
    EXPECT_EQ(emacs()->text(), kText);
}

}  // namespace
}  // namespace quenmar::test::emacs_road_desktop_test
