// A program that answers every accessibility call late, with several windows of many objects showing and
// none of them active (targets/SlowAnsweringTarget.c): walks bounded per window and per call would take many
// seconds over it. The hot key's read gives accessibility one deadline for all of its calls, then has the
// program copy its selection, so the panel comes within a few seconds however slow the program is, and the
// program is not left with a queue of our calls to answer.
#include "DesktopFixture.h"

#include "platform/linux/X11Workspace.h"
#include "selection/QuenmarAccessibilityService.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace quenmar::desktoptest::slow_answering_desktop_test {
namespace {

const QString kCopied = QStringLiteral("the surface's copied words");
// Each call answered well within the time one call may take: only the read's own deadline ends the walks over
// every window, each bounded in time on its own.
constexpr int kLateMs = 200;
constexpr int kWindows = 6;
// The longest the hot key's read may take, the copy route included. This thread stands for the application's
// main thread: it answers nothing else while the read runs.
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

// The slow program, stopped by its own process id when destroyed.
class SlowProgram {
public:
    SlowProgram() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ASAN_OPTIONS"));
        env.remove(QStringLiteral("LSAN_OPTIONS"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(testBinary(QStringLiteral("quenmar_slow_answering_target")),
                       {QStringLiteral("--windows"), QString::number(kWindows), QStringLiteral("--late"),
                        QString::number(kLateMs)});
        if (process_.waitForStarted(5000) && said("ready", 15.0)) pid_ = std::int32_t(process_.processId());
    }
    ~SlowProgram() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(5000);
    }
    SlowProgram(const SlowProgram&) = delete;
    SlowProgram& operator=(const SlowProgram&) = delete;

    std::int32_t pid() const { return pid_; }

    // Gives its surface the keyboard focus and waits until the program answers late.
    bool focusSurface() {
        auto d = desktop();
        auto* workspace = static_cast<platform::X11Workspace*>(d.workspace);
        return pid_ > 0 &&
               waitUntil([&] { return workspace->activateWindow(pid_, QStringLiteral("Slow surface")); },
                         5.0) &&
               said("slow", 5.0);
    }

    // When it answered its last call, on the monotonic clock in milliseconds; 0 when it answered none.
    double lastAnswered() {
        out_ += process_.readAllStandardOutput();
        const QList<QByteArray> lines = out_.split('\n');
        double last = 0;
        // The last piece is a line not yet ended.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i].startsWith("answered ")) last = std::max(last, lines[i].mid(9).toDouble());
        }
        return last;
    }

private:
    bool said(const QByteArray& line, double timeout) {
        return waitUntil(
                   [&] {
                       out_ += process_.readAllStandardOutput();
                       return out_.split('\n').contains(line) || process_.state() != QProcess::Running;
                   },
                   timeout) &&
               process_.state() == QProcess::Running;
    }

    QProcess process_;
    QByteArray out_;
    std::int32_t pid_ = 0;
};

TEST(SlowAnsweringDesktop, TheHotKeysReadEndsWithinItsDeadlineAndLeavesTheProgramNoQueueOfCalls) {
    SlowProgram program;
    ASSERT_GT(program.pid(), 0);
    ASSERT_TRUE(program.focusSurface());

    QuenmarAccessibilityService service(desktop());
    const double started = monotonicMs();
    const auto captured = service.captureSelectionOrChat(500, 500, true);
    const double ended = monotonicMs();
    if (service.hasPendingPasteboardRestore()) service.waitForPendingPasteboardRestores();

    // Accessibility found no focused text in time; the program's copy is read instead.
    ASSERT_TRUE(captured) << captured.error().message().toStdString();
    EXPECT_EQ(captured.value()->snapshot().payload.selectedText, kCopied);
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
