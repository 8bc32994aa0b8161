// How long the main thread is held by the selection library in long documents: the hostile editor of the
// desktop tests holding 1, 10 and 30 MB before its selection, near the end of the text. For each size:
//   - the capture, which runs on the main thread (median and longest of 10);
//   - a rewrite written from another thread, as the runner writes one, directly and by paste: the longest
//     time the main thread (which carries every accessibility call) was not free, and the write's outcome.
// Run inside the headless session from a Release build, on two cores, for example:
//   source scripts/headless-session.sh; hs_start; taskset -c 2-3 build/release/bench-bin/document_size_bench
//   hs_stop
#include "DesktopFixture.h"
#include "platform/Desktop.h"
#include "selection/QuenmarAccessibilityService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using namespace quenmar;

constexpr int kCaptures = 10;

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? -1 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The longest gap between turns of the main thread's event loop while `work` runs on another thread.
struct Held {
    double longestMs = 0;
    bool ok = false;
    WriteCheck check = WriteCheck::notWritten;
};

Held writeFromAnotherThread(QuenmarAccessibilityService& service, const SelectionSnapshot& snapshot) {
    Held held;
    std::atomic_bool done = false;
    ReplacementWrite write;
    std::thread worker([&] {
        held.ok = service.adapter()
                      ->replaceSelection(snapshot, QStringLiteral("DONE"), true, true, &write)
                      .has_value();
        done = true;
    });
    QElapsedTimer turn;
    turn.start();
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        held.longestMs = std::max(held.longestMs, turn.nsecsElapsed() / 1e6);
        turn.restart();
    }
    worker.join();
    held.check = write.check;
    return held;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString text = QStringLiteral("Intro SELECTME tail.");
    for (const long megabytes : {1L, 10L, 30L}) {
        for (const bool paste : {false, true}) {
            QStringList arguments{"--text",   text,    "--select",
                                  "SELECTME", "--pad", QString::number(megabytes * 1000000)};
            if (paste) arguments << QStringLiteral("--read-only-a11y");
            desktoptest::HostileTarget target(arguments);
            if (!target.started() || !target.bringToFront(QStringLiteral("Hostile first"), 30.0)) {
                out << megabytes << " MB: the editor did not start (is this a desktop session?)\n";
                return 1;
            }
            QuenmarAccessibilityService service(platform::systemDesktop());
            QList<double> captures;
            std::optional<SelectionSnapshot> snapshot;
            for (int i = 0; i < kCaptures; ++i) {
                QElapsedTimer t;
                t.start();
                auto captured = service.adapter()->readSelection(500, 500, true, SelectionPurpose::shortcut);
                captures << t.nsecsElapsed() / 1e6;
                if (captured) snapshot = *captured;
            }
            out << QStringLiteral("%1 MB, %2 route: capture median %3 ms, longest %4 ms")
                       .arg(megabytes)
                       .arg(paste ? "paste" : "direct")
                       .arg(median(captures), 0, 'f', 1)
                       .arg(*std::max_element(captures.begin(), captures.end()), 0, 'f', 1);
            if (!snapshot) {
                out << "; the capture failed\n";
                continue;
            }
            const Held held = writeFromAnotherThread(service, *snapshot);
            out << QStringLiteral(
                       "; write from another thread: %1, check %2, main thread held at most %3 ms\n")
                       .arg(held.ok ? "ok" : "failed")
                       .arg(int(held.check))
                       .arg(held.longestMs, 0, 'f', 1);
            out.flush();
            service.waitForPendingPasteboardRestores();
        }
    }
    return 0;
}
