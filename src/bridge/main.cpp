// quenmar-macos-bridge: reads and replaces the selected text of the front application from a terminal.

#include "bridge/BridgeProgram.h"
#include "platform/Desktop.h"

#include <QGuiApplication>

namespace {

using namespace quenmar;
using namespace quenmar::bridge;

bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));

    BridgeStreams streams = processStreams();
    const BridgeSessionOpener openSession = [&]() -> Expected<BridgeSession, QString> {
        if (!hasDisplay()) {
            return unexpected(QStringLiteral("No graphical session is available (DISPLAY is not set)."));
        }
        // The clipboard and the key events need the application object of a graphical session. It gets the
        // program name only: Qt would read options such as -platform out of the user's replacement text.
        static int applicationArgc = 1;
        static char* applicationArgv[] = {argv[0], nullptr};
        auto application = std::make_shared<QGuiApplication>(applicationArgc, applicationArgv);
        BridgeSession session;
        session.keepAlive = application;
        session.service = std::make_shared<QuenmarAccessibilityService>(platform::systemDesktop());
        session.clock = &platform::systemClock();
        return session;
    };
    return runBridgeProgram(arguments, streams, openSession);
}
