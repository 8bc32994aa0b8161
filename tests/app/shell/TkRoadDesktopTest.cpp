// The rewrite road in Tk programs, which show no accessibility tree at all and name no process on their
// windows, as Motif, Xaw and Java programs without accessibility do: the workspace knows them by the X client
// that made their window, and their selection is read with the copy key, Ctrl+C, by the bridge and by the hot
// key. How the rewrite goes back depends on the program's paste: the distribution's wish pastes beside the
// selection (Tk's text field), so its rewrite is offered and nothing is pasted; IDLE's paste replaces the
// selection, so IDLE is written by a paste like any program. Each program runs under a window manager; wish
// starts once for its suite and every case gives it its text again and selects with keys, as a person does.

#include "RealPrograms.h"
#include "RewriteRoadDesktopFixture.h"

#include "DesktopFixture.h"
#include "app/assistwindow/AssistWindowTexts.h"
#include "platform/Clock.h"
#include "selection/BridgeError.h"
#include "selection/ClipboardHold.h"
#include "selection/WriteOutcome.h"

#include <QLabel>

#include <iostream>

namespace quenmar::test::tk_road_desktop_test {
namespace {

using desktoptest::IdleTarget;
using desktoptest::TkTarget;

const QString kText = QStringLiteral("teh cat sat on the mat");
const QString kSelected = QStringLiteral("teh cat");
const QString kRewrite = QStringLiteral("The cat");
const QString kRewritten = QStringLiteral("The cat sat on the mat");
// A bound for a failure on a machine whose every core is busy (sanitizer builds start slowly there), not
// the time of a good run.
constexpr double kLoadedBound = 90.0;

std::unique_ptr<desktoptest::WindowManager>& windowManager() {
    static std::unique_ptr<desktoptest::WindowManager> manager;
    return manager;
}

class TkRoadFixture : public RewriteRoadDesktopFixture {
protected:
    static void TearDownTestSuite() { windowManager().reset(); }

    void SetUp() override {
        if (!windowManager()) windowManager() = std::make_unique<desktoptest::WindowManager>();
        ASSERT_TRUE(windowManager()->running());
    }

    // The hot key pressed in the program: the panel shows the selection, read by the copy key after
    // accessibility found nothing, and Fix grammar is pressed with an engine that answers the rewrite.
    void rewriteWithTheHotKey() {
        engine.setScript(FakeEngineScript()
                             .when({"rewrite-request", "..."})
                             .readInput()
                             .out(QStringLiteral("{\"replacementText\":\"%1\"}").arg(kRewrite).toUtf8()));
        launch();
        ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("super+shift+r")}));
        ASSERT_TRUE(desktoptest::waitUntil(
            [&] { return panel && panel->isVisible() && panel->isActiveWindow(); }, kLoadedBound))
            << roadState();
        ASSERT_EQ(delegate->panelController()->presentationState(), PresentationState::actions)
            << roadState();
        EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("selectionPreview"))->text(),
                  QStringLiteral("“%1”").arg(kSelected))
            << roadState();
        EXPECT_TRUE(delegate->panelController()->content().footerInCaution) << roadState();
        EXPECT_TRUE(log().contains(QStringLiteral(" shortcut.capture route=3 "))) << roadState();
        ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("ctrl+1")}));
        ASSERT_TRUE(desktoptest::waitUntil(
            [&] { return !delegate->requestInProgress && log().contains(" rewrite."); }, kLoadedBound))
            << roadState();
    }
};

class TkRoad : public TkRoadFixture {
protected:
    static std::unique_ptr<TkTarget>& tk() {
        static std::unique_ptr<TkTarget> target;
        return target;
    }
    static void TearDownTestSuite() {
        tk().reset();
        TkRoadFixture::TearDownTestSuite();
    }

    void SetUp() override {
        ASSERT_TRUE(TkTarget::installed()) << "Tk is not installed (scripts/install-deps installs it)";
        ASSERT_NO_FATAL_FAILURE(TkRoadFixture::SetUp());
        if (!tk() || !tk()->started()) tk() = std::make_unique<TkTarget>();
        ASSERT_TRUE(tk()->started()) << "wish did not start";
        ASSERT_TRUE(tk()->prepare(kText, int(kSelected.size())))
            << "text: " << tk()->text().value_or(QStringLiteral("(none)")).toStdString()
            << ", selection: " << tk()->selection().value_or(QStringLiteral("(none)")).toStdString();
    }
};

TEST_F(TkRoad, TheBridgeReadsTheSelectionWithTheCopyKey) {
    // Named by the X client that made its window.
    const auto front = desktoptest::desktop().workspace->frontmostApplication();
    EXPECT_EQ(front ? front->processIdentifier : 0, tk()->pid());

    const auto read = desktoptest::runProgram(desktoptest::bridgeProgram(),
                                              {QStringLiteral("read-selection")}, {}, kLoadedBound);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->exitCode, 0) << read->err.toStdString();
    EXPECT_EQ(QString::fromUtf8(read->out), kSelected + QLatin1Char('\n'));
    // Read, not changed: the text and the selection the person made are as they were.
    EXPECT_EQ(tk()->text(), kText);
    EXPECT_EQ(tk()->selection(), kSelected);
}

// Tk's text field pastes at the cursor beside the selection on X11, never over it: nothing is pasted there,
// the bridge refuses before any key is sent and says why.
TEST_F(TkRoad, TheBridgeRefusesToPasteBesideTheSelection) {
    const auto replaced = desktoptest::runProgram(
        desktoptest::bridgeProgram(),
        {QStringLiteral("replace-selection"), QStringLiteral("--replacement"), kRewrite}, {}, kLoadedBound);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->exitCode, 1) << replaced->err.toStdString();
    EXPECT_EQ(QString::fromUtf8(replaced->err), QStringLiteral("Quenmar macOS bridge: ") +
                                                    writeSentence(WriteCheck::pastesBeside) +
                                                    QLatin1Char('\n'));
    EXPECT_EQ(tk()->text(), kText);
    EXPECT_EQ(tk()->selection(), kSelected);
}

TEST_F(TkRoad, TheHotKeyCapturesTheSelectionWithTheCopyKeyAndOffersTheRewrite) {
    ASSERT_NO_FATAL_FAILURE(rewriteWithTheHotKey());
    EXPECT_EQ(delegate->rewriteTargetApplication(), tk()->pid());
    EXPECT_TRUE(
        log().contains(QStringLiteral(" rewrite.unapplied reason=0 error=0 expected_chars=0 "
                                      "current_chars=0 route=0 written=0 check=12")))
        << roadState();
    const auto window = offeredRewriteWindow();
    ASSERT_TRUE(window) << roadState();
    EXPECT_EQ(window->latestAnswer(), kRewrite);
    EXPECT_EQ(window->controls().status,
              AssistWindowTexts::unwrittenStatus(writeSentence(WriteCheck::pastesBeside)));
    EXPECT_EQ(tk()->text(), kText);
    EXPECT_EQ(tk()->selection(), kSelected);
}

// IDLE is a Tk program whose own paste replaces the selection (it deletes the selection first): it is read
// by its copy key and written by a paste, exactly over the selection. It shows no text to check the paste
// by, so the rewrite is told as unchecked; IDLE's own save shows where it went.
class IdleRoad : public TkRoadFixture {};

TEST_F(IdleRoad, TheHotKeyAndCtrl1RewriteTheSelectionInPlace) {
    ASSERT_TRUE(IdleTarget::installed()) << "IDLE is not installed (scripts/install-deps installs it)";
    IdleTarget idle(kText + QLatin1Char('\n'));
    ASSERT_TRUE(idle.started()) << "IDLE did not start";
    std::cout << "IDLE started in " << idle.startSeconds() << " s\n";
    // Named by the X client that made its window.
    const auto front = desktoptest::desktop().workspace->frontmostApplication();
    EXPECT_EQ(front ? front->processIdentifier : 0, idle.pid());
    ASSERT_TRUE(idle.select(kSelected));

    ASSERT_NO_FATAL_FAILURE(rewriteWithTheHotKey());
    EXPECT_EQ(delegate->rewriteTargetApplication(), idle.pid());
    EXPECT_TRUE(
        log().contains(QStringLiteral(" rewrite.unverified route=2 check=%1 ").arg(int(WriteCheck::noText))))
        << roadState();
    ASSERT_TRUE(idle.waitForChange(kLoadedBound));
    EXPECT_EQ(idle.savedText(), kRewritten + QLatin1Char('\n'));
}

// A program that shows no text cannot be watched pasting: the rewrite stays on the clipboard for a late paste
// until the bound, and a hot key meanwhile, whose copy key would take its place, waits a moment for that
// paste and then declines, saying so; once the bound is over the person's own clipboard is back and the
// program holds the rewrite once. (LibreOffice's Qt 5 toolkit puts nothing on the accessibility bus and
// goes this way too.)
TEST_F(IdleRoad, AHotKeyWhileItsPasteIsAwaitedDeclinesTrulyAndThePersonsClipboardComesBack) {
    ASSERT_TRUE(IdleTarget::installed()) << "IDLE is not installed (scripts/install-deps installs it)";
    IdleTarget idle(kText + QLatin1Char('\n'));
    ASSERT_TRUE(idle.started()) << "IDLE did not start";
    const desktoptest::ClipboardOwner person("the person's copy");
    ASSERT_TRUE(person.started());
    ASSERT_TRUE(idle.select(kSelected));
    ASSERT_NO_FATAL_FAILURE(rewriteWithTheHotKey());
    auto& clock = platform::systemClock();
    const double rewritten = clock.now();
    ASSERT_TRUE(
        log().contains(QStringLiteral(" rewrite.unverified route=2 check=%1 ").arg(int(WriteCheck::noText))))
        << roadState();
    ASSERT_TRUE(idle.waitForChange(kLoadedBound));

    ASSERT_TRUE(idle.select(kRewrite));
    ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("super+shift+r")}));
    ASSERT_TRUE(desktoptest::waitUntil(
        [&] {
            return panel && panel->isVisible() &&
                   delegate->panelController()->content().status.contains(
                       BridgeError::earlierPasteAwaited().message());
        },
        kLoadedBound))
        << roadState();
    EXPECT_LT(clock.now() - rewritten, ClipboardHold::kLongestHold) << roadState();
    ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("Escape")}));

    ASSERT_TRUE(desktoptest::waitUntil(
        [&] {
            return clock.now() - rewritten > ClipboardHold::kLongestHold + 1.0 &&
                   desktoptest::desktop().pasteboard->string() == QStringLiteral("the person's copy");
        },
        kLoadedBound))
        << "the clipboard holds "
        << desktoptest::desktop().pasteboard->string().value_or(QStringLiteral("(nothing)")).toStdString();
    EXPECT_EQ(idle.savedText(), kRewritten + QLatin1Char('\n'));
}

}  // namespace
}  // namespace quenmar::test::tk_road_desktop_test
