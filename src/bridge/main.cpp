// quenmar-macos-bridge: reads and replaces the selected text of the front application from a terminal.

#include "bridge/BridgeProgram.h"
#include "platform/Desktop.h"
#include "platform/linux/LinuxDesktop.h"
#include "selection/ClipboardHold.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>

namespace {

using namespace quenmar;
using namespace quenmar::bridge;

const QString kNoSession = QStringLiteral("No graphical session is available (DISPLAY is not set).");

int signalPipe[2] = {-1, -1};
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onEndingSignal(int signal) {
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    // A second signal, while the first is still being answered, ends the process the default way.
    for (const int s : kEndingSignals) ::signal(s, SIG_DFL);
}

// Ctrl+C, a closed terminal or the end of the session, while the bridge has the person's clipboard in its
// hands (a read's copy, a paste waiting for its target): the person's contents go back and are handed over
// first, as on every other way out, and then the bridge ends by that signal, as it would have. The bridge
// waits by running the event loop, which answers the signal.
void endOnSignals(QCoreApplication& application) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [notifier] {
        char byte = 0;
        if (::read(signalPipe[0], &byte, 1) != 1) return;
        notifier->setEnabled(false);
        ClipboardHold::endEvery();
        platform::handClipboardOver();
        std::fflush(nullptr);
        const int signal = byte;
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    });
    struct sigaction action = {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : kEndingSignals) sigaction(s, &action, nullptr);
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
        // loop that answers other applications' clipboard requests while the bridge waits. It gets none of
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
