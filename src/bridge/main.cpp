// quenmar-macos-bridge: reads and replaces the selected text of the front application from a terminal.

#include "bridge/BridgeProgram.h"
#include "platform/Desktop.h"
#include "platform/linux/EndingSignals.h"
#include "platform/linux/LinuxDesktop.h"
#include "selection/ClipboardHold.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace {

using namespace quenmar;
using namespace quenmar::bridge;

const QString kNoSession = QStringLiteral("No graphical session is available (DISPLAY is not set).");

// Ctrl+C, a closed terminal or the end of the session, while the bridge has the person's clipboard in its
// hands (a read's copy, a paste waiting for its target): the person's contents go back and are handed over
// first, as on every other way out, and then the bridge ends by that signal, as it would have. The bridge
// waits by running the event loop, which answers the signal.
void endOnSignals(QCoreApplication& application) {
    platform::answerEndingSignals(application, [](int signal) {
        ClipboardHold::endEvery();
        platform::handClipboardOver();
        std::fflush(nullptr);
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    });
}

}  // namespace

int main(int argc, char** argv) {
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
        auto application = std::make_shared<QCoreApplication>(applicationArgc, applicationArgv);
        endOnSignals(*application);
        if (!platform::displayReachable()) {
            return unexpected(
                QStringLiteral("No graphical session is available (cannot connect to display ") + display +
                QStringLiteral(")."));
        }
        BridgeSession session;
        session.keepAlive = application;
        session.service = std::make_shared<QuenmarAccessibilityService>(platform::systemDesktop());
        session.clock = &platform::systemClock();
        return session;
    };
    return runBridgeProgram(arguments, streams, openSession);
}
