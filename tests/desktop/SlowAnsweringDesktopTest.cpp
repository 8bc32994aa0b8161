// A program that answers every accessibility call late, with several windows of many objects showing and
// none of them active (targets/SlowAnsweringTarget.c): walks bounded per window and per call would take many
// seconds over it. The hot key's read gives accessibility one deadline for all of its calls, then has the
// program copy its selection, so the panel comes within a few seconds however slow the program is, and the
// program is not left with a queue of our calls to answer.
#include "DesktopFixture.h"

#include "selection/QuenmarAccessibilityService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace quenmar::desktoptest::slow_answering_desktop_test {
namespace {

// Each call answered well within the time one call may take: only the read's own deadline ends the walks over
// every window, each bounded in time on its own.
constexpr int kLateMs = 200;
constexpr int kWindows = 6;
// The longest the hot key's read may take, the copy route included.
constexpr double kReadSeconds = 3.0;
// How long after the read the program is watched for answers to calls of ours it still had queued.
constexpr double kWatchAfterSeconds = 1.0;
// Besides the one call the read's deadline may cut short, which the program still answers.
constexpr double kAnswerSlackSeconds = 0.3;

double monotonicMs() {
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

TEST(SlowAnsweringDesktop, TheHotKeysReadEndsWithinItsDeadlineAndLeavesTheProgramNoQueueOfCalls) {
    SlowProgram program(kWindows, kLateMs);
    ASSERT_GT(program.pid(), 0);
    ASSERT_TRUE(program.focusSurface());

    QuenmarAccessibilityService service(desktop());
    const double started = monotonicMs();
    const auto captured = service.captureSelectionOrChat(500, 500, true);
    const double ended = monotonicMs();
    if (service.hasPendingPasteboardRestore()) service.waitForPendingPasteboardRestores();

    // Accessibility found no focused text in time; the program's copy is read instead.
    ASSERT_TRUE(captured) << captured.error().message().toStdString();
    EXPECT_EQ(captured.value()->snapshot().payload.selectedText, SlowProgram::copied());
    EXPECT_LT((ended - started) / 1000.0, kReadSeconds);

    // Our calls came while the read ran, and none was left queued in the program: past the one the deadline
    // may have cut short, it answers nothing of ours after the read.
    waitUntil([] { return false; }, kWatchAfterSeconds);
    const double last = program.lastAnswered();
    EXPECT_GT(last, started);
    EXPECT_LT((last - ended) / 1000.0, kLateMs / 1000.0 + kAnswerSlackSeconds);
}

}  // namespace
}  // namespace quenmar::desktoptest::slow_answering_desktop_test
