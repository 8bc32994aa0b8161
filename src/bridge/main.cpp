// quenmar-macos-bridge: reads and replaces the selected text of the front application from a terminal.

#include "bridge/BridgeProgram.h"
#include "platform/Desktop.h"

#include <QGuiApplication>

namespace {

using namespace quenmar;
using namespace quenmar::bridge;

const QString kNoSession = QStringLiteral("No graphical session is available (DISPLAY is not set).");

// Qt's complaints while it looks for a usable display; the bridge reports the outcome itself.
void dropDisplayProbeMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));

    BridgeStreams streams = processStreams();
    const BridgeSessionOpener openSession = [&]() -> Expected<BridgeSession, QString> {
        // A platform named explicitly (tests run offscreen) is used as it is.
        const bool platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
        const QString display = qEnvironmentVariable("DISPLAY");
        if (!platformChosen && display.isEmpty()) return unexpected(kNoSession);

        // The clipboard and the key events need the application object of a graphical session. It gets none
        // of the user's arguments: Qt would read options such as -platform out of the replacement text.
        // Without a chosen platform it asks for X11 with an offscreen fallback, because Qt aborts the
        // process when the display named by DISPLAY cannot be reached; the fallback is refused below.
        static int applicationArgc = 1;
        static char platformOption[] = "-platform";
        static char platformNames[] = "xcb;offscreen";
        static char* applicationArgv[] = {argv[0], platformOption, platformNames, nullptr};
        std::shared_ptr<QGuiApplication> application;
        if (platformChosen) {
            application = std::make_shared<QGuiApplication>(applicationArgc, applicationArgv);
        } else {
            applicationArgc = 3;
            const QtMessageHandler previous = qInstallMessageHandler(dropDisplayProbeMessages);
            application = std::make_shared<QGuiApplication>(applicationArgc, applicationArgv);
            qInstallMessageHandler(previous);
            if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
                return unexpected(
                    QStringLiteral("No graphical session is available (cannot connect to display ") +
                    display + QStringLiteral(")."));
            }
        }
        BridgeSession session;
        session.keepAlive = application;
        session.service = std::make_shared<QuenmarAccessibilityService>(platform::systemDesktop());
        session.clock = &platform::systemClock();
        return session;
    };
    return runBridgeProgram(arguments, streams, openSession);
}
