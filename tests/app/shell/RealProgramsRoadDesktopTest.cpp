// The rewrite road in programs people write in, installed from the distribution: Mousepad and gedit (GTK 3)
// and Firefox ESR (a <textarea> and a contenteditable block of a local page). For each, the bridge reads and
// replaces the selection, the hot key and Ctrl+1 rewrite it in place, and typing while the engine answers
// keeps the typing and offers the rewrite instead. Each program starts once for its suite, under a window
// manager as on a desktop; every case gives it its text again and selects with keys, as a person does.

#include "RealPrograms.h"
#include "RewriteRoadDesktopFixture.h"

#include "DesktopFixture.h"

#include <QLabel>
#include <QScopeGuard>

#include <iostream>

namespace quenmar::test::real_programs_road_desktop_test {
namespace {

using desktoptest::RealProgram;
using desktoptest::RealProgramTarget;

const QString kText = QStringLiteral("teh cat sat on the mat");
const QString kSelected = QStringLiteral("teh cat");
const QString kRewrite = QStringLiteral("The cat");
const QString kRewritten = QStringLiteral("The cat sat on the mat");
// How long a step of the road may take on a machine whose every core is busy: the bridge and the engine are
// sanitizer builds that take seconds to start there, and the programs answer accessibility and keys late.
// A bound for a failure, not the time of a good run.
constexpr double kLoadedBound = 90.0;

bool sameProcess(RealProgram a, RealProgram b) {
    const auto firefox = [](RealProgram p) {
        return p == RealProgram::firefoxTextarea || p == RealProgram::firefoxContentEditable;
    };
    return a == b || (firefox(a) && firefox(b));
}

class RealProgramRoad : public RewriteRoadDesktopFixture, public ::testing::WithParamInterface<RealProgram> {
protected:
    static std::unique_ptr<RealProgramTarget>& running() {
        static std::unique_ptr<RealProgramTarget> target;
        return target;
    }
    static std::unique_ptr<desktoptest::WindowManager>& windowManager() {
        static std::unique_ptr<desktoptest::WindowManager> manager;
        return manager;
    }
    static void TearDownTestSuite() {
        running().reset();
        windowManager().reset();
    }

    void SetUp() override {
        const RealProgram program = GetParam();
        ASSERT_TRUE(desktoptest::realProgramInstalled(program))
            << realProgramName(program).toStdString()
            << " is not installed (scripts/install-deps installs it)";
        if (!windowManager()) windowManager() = std::make_unique<desktoptest::WindowManager>();
        ASSERT_TRUE(windowManager()->running());
        auto& target = running();
        if (!target || !sameProcess(target->program(), program)) {
            target.reset();
            target = std::make_unique<RealProgramTarget>(program);
            ASSERT_TRUE(target->started()) << realProgramName(program).toStdString() << " did not start";
            std::cout << realProgramName(program).toStdString() << " started in " << target->startSeconds()
                      << " s\n";
        }
        ASSERT_TRUE(target->prepare(program, kText, int(kSelected.size())))
            << "text: " << target->text().value_or(QStringLiteral("(none)")).toStdString()
            << ", selected: " << target->selectedText().value_or(QStringLiteral("(none)")).toStdString();
    }

    RealProgramTarget& target() { return *running(); }

    // The shortcut pressed in the program: the panel shows the selection, and has the keyboard for its keys
    // (a busy window manager gives it later than it shows).
    void openThePanel() {
        ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("super+shift+r")}));
        ASSERT_TRUE(desktoptest::waitUntil(
            [&] { return panel && panel->isVisible() && panel->isActiveWindow(); }, 15.0))
            << roadState();
        EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("selectionPreview"))->text(),
                  QStringLiteral("“%1”").arg(kSelected));
    }

    // The program started with an engine that answers the rewrite, the panel opened, Fix grammar pressed.
    void fixGrammar() {
        engine.setScript(FakeEngineScript()
                             .when({"rewrite-request", "..."})
                             .readInput()
                             .out(QStringLiteral("{\"replacementText\":\"%1\"}").arg(kRewrite).toUtf8()));
        launch();
        ASSERT_NO_FATAL_FAILURE(openThePanel());
        ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("ctrl+1")}));
    }
};

TEST_P(RealProgramRoad, TheBridgeReadsAndReplacesTheSelection) {
    const auto read = desktoptest::runProgram(desktoptest::bridgeProgram(),
                                              {QStringLiteral("read-selection")}, {}, kLoadedBound);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->exitCode, 0) << read->err.toStdString();
    EXPECT_EQ(QString::fromUtf8(read->out), kSelected + QLatin1Char('\n'));

    const auto replaced = desktoptest::runProgram(
        desktoptest::bridgeProgram(),
        {QStringLiteral("replace-selection"), QStringLiteral("--replacement"), kRewrite}, {}, kLoadedBound);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->exitCode, 0) << replaced->err.toStdString();
    EXPECT_TRUE(target().waitForText(kRewritten)) << target().text().value_or(QString()).toStdString();
}

TEST_P(RealProgramRoad, TheHotKeyAndCtrl1RewriteTheSelectionInPlace) {
    ASSERT_NO_FATAL_FAILURE(fixGrammar());
    EXPECT_TRUE(target().waitForText(kRewritten, kLoadedBound))
        << target().text().value_or(QString()).toStdString() << " " << roadState();
    ASSERT_TRUE(desktoptest::waitUntil([&] { return !delegate->requestInProgress; }, kLoadedBound));
    EXPECT_FALSE(panel->isVisible()) << roadState();
    // Each of these is a document: pasted into, so that its own undo takes the rewrite back in one step.
    EXPECT_TRUE(log().contains(QStringLiteral(" rewrite.applied route=2 readback=1 "))) << roadState();
}

// One Ctrl+Z in the program takes the rewrite back to the text as it was, with no stop in between (an
// accessibility write is two edits, the first of them showing both texts side by side).
TEST_P(RealProgramRoad, OneUndoTakesTheRewriteBack) {
    ASSERT_NO_FATAL_FAILURE(fixGrammar());
    ASSERT_TRUE(target().waitForText(kRewritten, kLoadedBound))
        << target().text().value_or(QString()).toStdString() << " " << roadState();
    ASSERT_TRUE(desktoptest::waitUntil([&] { return !delegate->requestInProgress; }, kLoadedBound));
    ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("ctrl+z")}));
    EXPECT_TRUE(target().waitForText(kText)) << target().text().value_or(QString()).toStdString();
}

TEST_P(RealProgramRoad, TypingWhileTheEngineAnswersKeepsTheTypingAndOffersTheRewrite) {
    engine.setScript(FakeEngineScript()
                         .when({"rewrite-request", "..."})
                         .readInput()
                         .touch(engine.path("started"))
                         .waitForFile(engine.path("gate"))
                         .out(QStringLiteral("{\"replacementText\":\"%1\"}").arg(kRewrite).toUtf8()));
    launch();
    // The engine answers however the case ends.
    const auto openTheGate = qScopeGuard([&] { engine.open("gate"); });
    openThePanel();
    ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("ctrl+1")}));
    ASSERT_TRUE(desktoptest::waitUntil([&] { return QFile::exists(engine.path("started")); }, kLoadedBound))
        << roadState();
    // The person goes on typing over the selection while the engine works.
    ASSERT_TRUE(desktoptest::typeText(QStringLiteral("X")));
    ASSERT_TRUE(target().waitForText(QStringLiteral("X sat on the mat")))
        << target().text().value_or(QString()).toStdString();
    engine.open("gate");

    ASSERT_TRUE(desktoptest::waitUntil([&] { return !delegate->requestInProgress; }, kLoadedBound))
        << roadState();
    const auto window = offeredRewriteWindow();
    ASSERT_TRUE(window) << roadState();
    EXPECT_EQ(window->latestAnswer(), kRewrite);
    EXPECT_TRUE(window->window().isShown());
    EXPECT_EQ(target().text(), QStringLiteral("X sat on the mat"));
    EXPECT_TRUE(log().contains(QStringLiteral(" rewrite.unapplied reason="))) << roadState();
}

std::string programName(const ::testing::TestParamInfo<RealProgram>& info) {
    switch (info.param) {
        case RealProgram::mousepad:
            return "Mousepad";
        case RealProgram::gedit:
            return "Gedit";
        case RealProgram::firefoxTextarea:
            return "Textarea";
        case RealProgram::firefoxContentEditable:
            return "ContentEditable";
        case RealProgram::epiphanyTextarea:
            return "Epiphany";
        case RealProgram::gnomeTextEditor:
            return "GnomeTextEditor";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Mousepad, RealProgramRoad, ::testing::Values(RealProgram::mousepad), programName);
INSTANTIATE_TEST_SUITE_P(Gedit, RealProgramRoad, ::testing::Values(RealProgram::gedit), programName);
INSTANTIATE_TEST_SUITE_P(Firefox, RealProgramRoad,
                         ::testing::Values(RealProgram::firefoxTextarea, RealProgram::firefoxContentEditable),
                         programName);

}  // namespace
}  // namespace quenmar::test::real_programs_road_desktop_test
