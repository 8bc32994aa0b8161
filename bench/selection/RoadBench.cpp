// Speed of the rewrite road in programs people write in: the hot key pressed until the panel shows, and
// Ctrl+1 until the program's text holds the rewrite, with the engine answering at once (the scripted fake),
// per program; medians of 20 runs after 2 to warm up. Also the "rewrite.applied" line's own time, from the
// rewrite's start (the target in front again) to the verified write.
// Run inside the headless session after scripts/install-deps, from a Release build, for example:
//   source scripts/headless-session.sh; hs_start; build/release/bench-bin/road_bench; hs_stop
#include "DesktopFixture.h"
#include "RealPrograms.h"
#include "RewriteRoadDesktopFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>

namespace {

using namespace quenmar;
using desktoptest::RealProgram;
using desktoptest::RealProgramTarget;

constexpr int kRuns = 20;
constexpr int kWarmUp = 2;
const QString kText = QStringLiteral("teh cat sat on the mat");
const QString kRewritten = QStringLiteral("The cat sat on the mat");

double median(QList<double> values) {
    if (values.isEmpty()) return -1;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds from starting xdotool with `keys` until `done` holds; negative when it never does.
double timeKeysUntil(const QString& keys, const std::function<bool()>& done, double timeout) {
    QProcess xdotool;
    QElapsedTimer timer;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    if (!xdotool.waitForStarted(5000)) return -1;
    timer.start();
    const bool happened = desktoptest::waitUntil(done, timeout);
    const double ms = timer.nsecsElapsed() / 1e6;
    xdotool.waitForFinished(5000);
    return happened ? ms : -1;
}

// The "ms" of every "shortcut.capture" line of the log: the capture's time on the main thread.
QList<double> captureMs(const QString& log) {
    static const QRegularExpression line(QStringLiteral(" shortcut\\.capture .* ms=(\\d+)"));
    QList<double> values;
    for (auto it = line.globalMatch(log); it.hasNext();) values << it.next().captured(1).toDouble();
    return values;
}

// The "ms" of the log's last "rewrite.applied" line.
double appliedMs(const QString& log) {
    static const QRegularExpression line(QStringLiteral(" rewrite\\.applied .* ms=(\\d+)"));
    QRegularExpressionMatch last;
    for (auto it = line.globalMatch(log); it.hasNext();) last = it.next();
    return last.hasMatch() ? last.captured(1).toDouble() : -1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    desktoptest::WindowManager windowManager;
    for (const RealProgram program : {RealProgram::mousepad, RealProgram::gedit, RealProgram::firefoxTextarea,
                                      RealProgram::firefoxContentEditable}) {
        const QString name = desktoptest::realProgramName(program);
        if (!desktoptest::realProgramInstalled(program)) {
            out << name << ": not installed\n";
            continue;
        }
        RealProgramTarget target(program);
        if (!target.started()) {
            out << name << ": did not start\n";
            continue;
        }
        test::RewriteRoadWiring road;
        road.engine.setScript(test::FakeEngineScript()
                                  .when({"rewrite-request", "..."})
                                  .readInput()
                                  .out("{\"replacementText\":\"The cat\"}"));
        if (!road.launchDelegate()) {
            out << name << ": the delegate did not launch\n";
            continue;
        }
        QList<double> panelShown, replaced, written;
        int failures = 0;
        for (int run = 0; run < kRuns + kWarmUp; ++run) {
            if (!target.prepare(program, kText, 7)) {
                ++failures;
                continue;
            }
            const double shown = timeKeysUntil(
                QStringLiteral("super+shift+r"), [&] { return road.panel && road.panel->isVisible(); }, 10.0);
            const double done =
                shown < 0 ? -1
                          : timeKeysUntil(
                                QStringLiteral("ctrl+1"), [&] { return target.text() == kRewritten; }, 10.0);
            desktoptest::waitUntil([&] { return !road.delegate->requestInProgress; }, 10.0);
            if (shown < 0 || done < 0) {
                ++failures;
                continue;
            }
            if (run < kWarmUp) continue;
            panelShown << shown;
            replaced << done;
            written << appliedMs(road.log());
        }
        out << name
            << QStringLiteral(
                   " (medians of %1, %2 failed): hot key -> panel shown %3 ms; Ctrl+1 -> text "
                   "replaced %4 ms; rewrite start -> verified write %5 ms; started in %6 s\n")
                   .arg(panelShown.size())
                   .arg(failures)
                   .arg(median(panelShown), 0, 'f', 1)
                   .arg(median(replaced), 0, 'f', 1)
                   .arg(median(written), 0, 'f', 1)
                   .arg(target.startSeconds(), 0, 'f', 1);
        out.flush();
    }
    // The hot key over a 1 MB document (the hostile editor of the desktop tests), until the panel shows; and
    // the capture's own time on the main thread, from the log.
    desktoptest::HostileTarget big({QStringLiteral("--text"), QStringLiteral("Intro SELECTME tail."),
                                    QStringLiteral("--select"), QStringLiteral("SELECTME"),
                                    QStringLiteral("--pad"), QStringLiteral("1000000")});
    test::RewriteRoadWiring road;
    if (!big.started() || !road.launchDelegate()) {
        out << "1 MB editor: did not start\n";
        return 0;
    }
    QList<double> shown;
    for (int run = 0; run < kRuns + kWarmUp; ++run) {
        if (!big.bringToFront()) continue;
        const double ms = timeKeysUntil(
            QStringLiteral("super+shift+r"), [&] { return road.panel && road.panel->isVisible(); }, 10.0);
        timeKeysUntil(
            QStringLiteral("Escape"), [&] { return road.panel && !road.panel->isVisible(); }, 5.0);
        if (run >= kWarmUp && ms >= 0) shown << ms;
    }
    const QList<double> captures = captureMs(road.log()).mid(kWarmUp);
    out << QStringLiteral(
               "1 MB editor (medians of %1): hot key -> panel shown %2 ms; capture on the main thread "
               "%3 ms, longest %4 ms\n")
               .arg(shown.size())
               .arg(median(shown), 0, 'f', 1)
               .arg(median(captures), 0, 'f', 1)
               .arg(captures.isEmpty() ? -1.0 : *std::max_element(captures.begin(), captures.end()), 0, 'f',
                    1);
    return 0;
}
