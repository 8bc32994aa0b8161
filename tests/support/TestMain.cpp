// Test entry for logic tests: a core application so that timers, queued calls and processes work.
#include "ChildPrograms.h"
#include "ThreadsAtExit.h"

#include <QCoreApplication>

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
    // As the programs run it: the event loop leaves GLib alone to the accessibility thread
    // (platform/linux/ApplicationThreadCalls.h).
    qputenv("QT_NO_GLIB", QByteArrayLiteral("1"));
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
