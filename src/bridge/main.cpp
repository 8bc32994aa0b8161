// quenmar-macos-bridge: reads and replaces the selected text of the front application from a terminal.

#include "bridge/BridgeProgram.h"
#include "platform/Desktop.h"
#include "platform/linux/LinuxDesktop.h"

#include <QCoreApplication>

namespace {

using namespace quenmar;
using namespace quenmar::bridge;

const QString kNoSession = QStringLiteral("No graphical session is available (DISPLAY is not set).");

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
