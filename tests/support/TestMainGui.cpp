// Test entry for widget tests: a widget application on the offscreen platform unless told otherwise, with
// the same look on every machine: a desktop-sized screen at 96 dpi (raised by the tests of larger fonts), the
// Fusion style, its own light palette and one font.
#include "ChildPrograms.h"
#include "ThreadsAtExit.h"

#include <QApplication>
#include <QFont>
#include <QStyle>

#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv) {
    quenmar::test::endChildProgramsWithTheTests();
    quenmar::test::waitForEndingThreadsAtExit();
    ::testing::InitGoogleTest(&argc, argv);
    // The programs the tests start get the ending signals at their defaults, as a shell starts a program in
    // the foreground: started in the background by a shell without job control, this process ignores INT,
    // and a program keeps a signal that was ignored when it started.
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
    // The offscreen platform's own screen is 800 by 800, which makes dialogs narrower than on a desktop.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") + QUENMAR_OFFSCREEN_SCREEN);
    // A test at a larger font raises the screens' font resolution (ScaledApplicationFont): with Qt's own
    // scaling off, the resolution, not the pixel ratio, grows, as on the desktops the program is tested on.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", QByteArrayLiteral("0"));
    // As the programs run it: the event loop leaves GLib alone to the accessibility thread
    // (platform/linux/ApplicationThreadCalls.h).
    qputenv("QT_NO_GLIB", QByteArrayLiteral("1"));
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    return RUN_ALL_TESTS();
}
