// The shortcut over a program whose accessibility answers each call late (targets/SlowAnsweringTarget.c),
// through the delegate as the program wires it: the capture waits on that program off the main thread, so
// the main thread goes on answering its events (the tray, its menu, every window of ours) while it runs,
// and the panel comes within two seconds, showing what the program copied.

#include "DesktopFixture.h"
#include "RewriteRoadDesktopFixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace quenmar::test {
namespace slow_program_road_desktop_test {
namespace {

constexpr int kLateMs = 200;
constexpr int kWindows = 6;
// From the shortcut to the panel.
constexpr double kPanelSeconds = 2.0;
// The longest the main thread may go without answering an event meanwhile: a few turns of a busy machine,
// far from the read's deadline (1.5 s) the main thread waited out before.
constexpr qint64 kLongestSilenceMs = 300;

// How long the main thread went without running its timers, each 10 ms, while it was watched.
class Silence {
public:
    Silence() {
        ticks_.setInterval(10);
        QObject::connect(&ticks_, &QTimer::timeout, &ticks_, [this] {
            longest_ = std::max(longest_, since_.restart());
            ++ticks;
        });
    }
    void watch() {
        since_.start();
        longest_ = 0;
        ticks_.start();
    }
    qint64 longestMs() const { return std::max(longest_, since_.elapsed()); }
    int ticks = 0;

private:
    QTimer ticks_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

bool xdotool(const QStringList& arguments) {
    const auto run = desktoptest::runProgram(QStringLiteral("xdotool"), arguments);
    return run && run->exitCode == 0;
}

class SlowProgramRoadDesktop : public RewriteRoadDesktopFixture {};

TEST_F(SlowProgramRoadDesktop, TheMainThreadAnswersThroughoutTheShortcutsReadAndThePanelComesSoon) {
    launch();
    ASSERT_TRUE(desktoptest::waitUntil([&] { return delegate->launchSettled(); }, 10.0));
    desktoptest::SlowProgram program(kWindows, kLateMs);
    ASSERT_GT(program.pid(), 0);
    ASSERT_TRUE(program.focusSurface());

    Silence silence;
    QElapsedTimer sincePressed;
    sincePressed.start();
    ASSERT_TRUE(xdotool({"key", "super+shift+r"}));
    silence.watch();
    // Shown once drawn: its first drawing is the main thread's too.
    ASSERT_TRUE(desktoptest::waitUntil(
        [&] { return panel && panel->isVisible() && panel->windowHandle()->isExposed(); }, 10.0))
        << roadState();
    const int ticks = silence.ticks;
    ASSERT_TRUE(desktoptest::waitUntil([&] { return silence.ticks >= ticks + 2; }, 10.0));
    const qint64 panelMs = sincePressed.elapsed();
    const qint64 silentMs = silence.longestMs();
    std::cout << "panel after " << panelMs << " ms, main thread silent at most " << silentMs << " ms\n"
              << roadState() << "\n";

    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("selectionPreview"))->text(),
              QStringLiteral("“%1”").arg(desktoptest::SlowProgram::copied()))
        << roadState();
    EXPECT_LT(panelMs, qint64(kPanelSeconds * 1000)) << roadState();
    EXPECT_LT(silentMs, kLongestSilenceMs) << roadState();
}

}  // namespace
}  // namespace slow_program_road_desktop_test
}  // namespace quenmar::test
