// quenmar-macos-bridge: reads and replaces the selected text of the front application from a terminal.

#include "bridge/BridgeProgram.h"
#include "platform/Desktop.h"
#include "platform/linux/ApplicationThreadCalls.h"
#include "platform/linux/EndingSignals.h"
#include "platform/linux/LinuxDesktop.h"
#include "selection/ClipboardHold.h"

#include <QCoreApplication>

#include <csignal>

namespace {

using namespace quenmar;
using namespace quenmar::bridge;

const QString kNoSession = QStringLiteral("No graphical session is available (DISPLAY is not set).");

// The way out, whatever ends the bridge (its command done, a signal), as the tray's: every hold of the
// person's clipboard puts it back (or, for a rewrite whose paste may still come, leaves it to come back at
// the bound), and the clipboard is handed over to a clipboard manager or the keeper so that it outlives the
// bridge. From here on a further signal may end the process at once.
void giveClipboardBack() {
    ClipboardHold::endEvery();
    platform::handClipboardOver();
    platform::nothingLeftToGiveBack();
}

// Ctrl+C, a closed terminal or the end of the session, while the bridge has the person's clipboard in its
// hands (a read's copy, a paste waiting for its target): the person's contents go back and are handed over
// first, as on every other way out, what was printed is written, and then the bridge ends by that signal,
// as it would have. The bridge waits by running the event loop, which answers the signal; one that came
// while it did not (at its very end) ends it the same way once the clipboard is handed over (main).
void endOnSignals(QCoreApplication& application, BridgeStreams& streams) {
    platform::answerEndingSignals(application, [&streams](int signal) {
        giveClipboardBack();
        streams.flushStandardOutput();
        platform::endBySignal(signal);
    });
}

// A write to an output whose reader has gone is an output error, told by the status like any other failure:
// never the end of the bridge before the person's clipboard is handed over.
void writeErrorsForClosedPipes() {
    struct sigaction current = {};
    if (::sigaction(SIGPIPE, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    writeErrorsForClosedPipes();
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));

    BridgeStreams streams = processStreams();
    const BridgeSessionOpener openSession = [&]() -> Result<BridgeSession, QString> {
        const QString display = qEnvironmentVariable("DISPLAY");
        if (display.isEmpty()) return unexpected(kNoSession);

        // The desktop backends talk to the X server themselves; the application object only runs the event
        // loop the bridge waits in, which answers the signals that end it. It gets none of
        // the user's arguments: Qt would read its own options out of the replacement text.
        static int applicationArgc = 1;
        static char* applicationArgv[] = {argv[0], nullptr};
        platform::keepApplicationLoopOffGlib();
        auto application = std::make_shared<QCoreApplication>(applicationArgc, applicationArgv);
        endOnSignals(*application, streams);
        if (!platform::displayReachable()) {
            return unexpected(
                QStringLiteral("No graphical session is available (cannot connect to display ") + display +
                QStringLiteral(")."));
        }
        BridgeSession session;
        session.keepAlive = application;
        session.service = std::make_shared<QuenmarAccessibilityService>(platform::systemDesktop());
        session.clock = &platform::systemClock();
        session.giveBack = giveClipboardBack;
        return session;
    };
    // A signal that came while nothing answered it (as the clipboard was handed over at the end) is still
    // how the bridge ends.
    return platform::endBySignalIfOneCame(runBridgeProgram(arguments, streams, openSession));
}
