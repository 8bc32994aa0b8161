// The real program in the headless session: its icon docks in the tray host, and a second launch hands
// over and ends while the first runs on.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QString program() {
    return QCoreApplication::applicationDirPath() + "/../bin/quenmar";
}

bool trayHasIcon() {
    // The tray host (trayer) re-parents docked icons under its own window.
    QProcess tree;
    tree.start("sh", {"-c", "xwininfo -root -tree | grep -i -A200 trayer | grep -ci quenmar"});
    tree.waitForFinished(5000);
    return tree.readAllStandardOutput().trimmed().toInt() > 0;
}

TEST(ShellDesktopTest, IconDocksAndASecondLaunchHandsOver) {
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
    environment.insert("XDG_DATA_HOME", home.path() + "/data");
    environment.insert("QT_QPA_PLATFORM", "xcb");

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(program(), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    QDeadlineTimer deadline(20000);
    while (!trayHasIcon() && !deadline.hasExpired()) QThread::msleep(100);
    EXPECT_TRUE(trayHasIcon());

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(program(), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();  // SIGTERM ends the event loop
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

}  // namespace
