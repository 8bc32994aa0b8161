// The rewrite road in a Tk program (the distribution's wish), which shows no accessibility tree at all and
// names no process on its window, as Motif, Xaw and Java programs without accessibility do: the workspace
// knows it by the X client that made its window, and its selection is read with its copy key, Ctrl+C, by the
// bridge and by the hot key. Tk starts once for the suite, under a window manager; every case gives it its
// text again and selects with keys, as a person does.

#include "RealPrograms.h"
#include "RewriteRoadDesktopFixture.h"

#include "DesktopFixture.h"
#include "selection/WriteOutcome.h"

#include <QLabel>

namespace quenmar::test::tk_road_desktop_test {
namespace {

using desktoptest::TkTarget;

const QString kText = QStringLiteral("teh cat sat on the mat");
const QString kSelected = QStringLiteral("teh cat");
// A bound for a failure on a machine whose every core is busy (sanitizer builds start slowly there), not
// the time of a good run.
constexpr double kLoadedBound = 90.0;

class TkRoad : public RewriteRoadDesktopFixture {
protected:
    static std::unique_ptr<TkTarget>& tk() {
        static std::unique_ptr<TkTarget> target;
        return target;
    }
    static std::unique_ptr<desktoptest::WindowManager>& windowManager() {
        static std::unique_ptr<desktoptest::WindowManager> manager;
        return manager;
    }
    static void TearDownTestSuite() {
        tk().reset();
        windowManager().reset();
    }

    void SetUp() override {
        ASSERT_TRUE(TkTarget::installed()) << "Tk is not installed (scripts/install-deps installs it)";
        if (!windowManager()) windowManager() = std::make_unique<desktoptest::WindowManager>();
        ASSERT_TRUE(windowManager()->running());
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

// Tk's paste goes in at the cursor beside the selection on X11, never over it: nothing is pasted there, the
// bridge refuses before any key is sent and says why.
TEST_F(TkRoad, TheBridgeRefusesToPasteBesideTheSelection) {
    const auto replaced = desktoptest::runProgram(
        desktoptest::bridgeProgram(),
        {QStringLiteral("replace-selection"), QStringLiteral("--replacement"), QStringLiteral("The cat")}, {},
        kLoadedBound);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->exitCode, 1) << replaced->err.toStdString();
    EXPECT_EQ(QString::fromUtf8(replaced->err), QStringLiteral("Quenmar macOS bridge: ") +
                                                    writeSentence(WriteCheck::pastesBeside) +
                                                    QLatin1Char('\n'));
    EXPECT_EQ(tk()->text(), kText);
    EXPECT_EQ(tk()->selection(), kSelected);
}

TEST_F(TkRoad, TheHotKeyCapturesTheSelectionWithTheCopyKey) {
    launch();
    ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("super+shift+r")}));
    ASSERT_TRUE(desktoptest::waitUntil([&] { return panel && panel->isVisible() && panel->isActiveWindow(); },
                                       kLoadedBound))
        << roadState();
    EXPECT_EQ(delegate->panelController()->presentationState(), PresentationState::actions) << roadState();
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("selectionPreview"))->text(),
              QStringLiteral("“%1”").arg(kSelected))
        << roadState();
    EXPECT_TRUE(delegate->panelController()->content().footerInCaution) << roadState();
    EXPECT_EQ(delegate->rewriteTargetApplication(), tk()->pid());
    // Read by the keyboard-and-clipboard route after accessibility found nothing.
    EXPECT_TRUE(log().contains(QStringLiteral(" shortcut.capture route=3 "))) << roadState();
    ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("Escape")}));
    ASSERT_TRUE(desktoptest::waitUntil([&] { return !panel->isVisible(); }, kLoadedBound));
    EXPECT_EQ(tk()->text(), kText);
}

}  // namespace
}  // namespace quenmar::test::tk_road_desktop_test
