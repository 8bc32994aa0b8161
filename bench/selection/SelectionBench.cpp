// Speed of reading the selection of a small GTK window: the median wall time of one run of
// `quenmar-macos-bridge read-selection --json`, and of the library's capture inside one process.
// Run inside a desktop session with accessibility on (scripts/headless-session.sh), for example:
//   source scripts/headless-session.sh; hs_start; build/dev/bench-bin/selection_bench; hs_stop
#include "platform/Desktop.h"
#include "selection/QuenmarAccessibilityService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// An even count, so each reported median is the mean of the two middle values. The loops below add
// their warm-up rounds on top of it.
constexpr int kRuns = 30;

// Sorts its own copy, so the caller's list keeps its order. The list must not be empty; for 30
// values the result is the mean of sorted indices 14 and 15.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Tests the condition before looking at the clock, so one that already holds returns at once.
// Events are processed between tries for up to 10 ms, which lets QProcess take in the target's
// output.
bool waitUntil(const std::function<bool()>& condition, double seconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > seconds * 1000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const auto desktop = quenmar::platform::systemDesktop();

    QProcess target;
    target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    target.start(
        QStringLiteral(QUENMAR_TEST_BIN_DIR "/quenmar_gtk_target"),
        {QStringLiteral("--entry"), QStringLiteral("Caf\u00e9 \U0001F600 before the words to read, after"),
         QStringLiteral("--select"), QStringLiteral("the words to read")});
    QByteArray ready;
    // The output is gathered across tries because the marker line may arrive split over several
    // reads.
    if (!waitUntil([&] { return (ready += target.readAllStandardOutput()).contains("ready\n"); }, 15)) {
        out << "the GTK target did not start (is this a desktop session with accessibility on?)\n";
        return 1;
    }
    const auto pid = static_cast<std::int32_t>(target.processId());
    // Once the target is ready, each way out of main passes through here, so the window is killed
    // and waited for before the bench ends.
    auto finish = [&](int status) {
        target.kill();
        target.waitForFinished(5000);
        return status;
    };
    quenmar::QuenmarAccessibilityService service(desktop);
    // Each try activates the window again before reading, so a target not yet in front or not yet
    // readable gets up to 10 seconds.
    if (!waitUntil(
            [&] {
                return desktop.workspace->activate(pid) && service.readSelectionText(500, 500).has_value();
            },
            10)) {
        out << "the GTK target's selection cannot be read\n";
        return finish(1);
    }

    QList<double> inProcess;
    // Runs 33 captures; rounds 0 to 2 must succeed but are not recorded, which leaves 30 values.
    for (int i = 0; i < kRuns + 3; ++i) {
        QElapsedTimer t;
        t.start();
        auto session = service.captureSelection(500, 500, true);
        const double ms = t.nsecsElapsed() / 1e6;
        if (!session.has_value()) {
            out << "capture failed\n";
            return finish(1);
        }
        if (i >= 3) inProcess << ms;
    }

    QList<double> program;
    for (int i = 0; i < kRuns + 2; ++i) {
        QProcess bridge;
        QElapsedTimer t;
        // The clock starts before the launch, so the figure includes creating the process, loading
        // it and waiting for its exit.
        t.start();
        bridge.start(QStringLiteral(QUENMAR_BIN_DIR "/quenmar-macos-bridge"),
                     {QStringLiteral("read-selection"), QStringLiteral("--json")});
        bridge.waitForFinished(10000);
        const double ms = t.nsecsElapsed() / 1e6;
        // The output must also hold the selected words, so a run that read something else is not
        // counted as a success.
        if (bridge.exitCode() != 0 || !bridge.readAllStandardOutput().contains("the words to read")) {
            out << "read-selection --json failed: " << bridge.readAllStandardError() << "\n";
            return finish(1);
        }
        if (i >= 2) program << ms;
    }

    out << QStringLiteral("capture in one process (median of %1): %2 ms\n")
               .arg(kRuns)
               .arg(median(inProcess), 0, 'f', 2);
    out << QStringLiteral("quenmar-macos-bridge read-selection --json (median of %1): %2 ms\n")
               .arg(kRuns)
               .arg(median(program), 0, 'f', 2);
    return finish(0);
}
