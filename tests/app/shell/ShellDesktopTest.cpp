// The real program in the headless session: its icon docks in the tray host, a second launch hands over
// and ends while the first runs on, and the session's TERM at logout ends it whatever window is open.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString program() {
    return QCoreApplication::applicationDirPath() + "/../bin/quenmar";
}

// What a tool of the session prints; empty when it fails.
QByteArray output(const QString& command) {
    QProcess tool;
    tool.start("sh", {"-c", command});
    tool.waitForFinished(5000);
    return tool.exitCode() == 0 ? tool.readAllStandardOutput().trimmed() : QByteArray();
}

bool trayHasIcon() {
    // The tray host (trayer) re-parents docked icons under its own window.
    return output("xwininfo -root -tree | grep -i -A200 trayer | grep -ci quenmar").toInt() > 0;
}

QProcessEnvironment freshHome(const QTemporaryDir& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
    environment.insert("XDG_DATA_HOME", home.path() + "/data");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    return environment;
}

bool waitUntil(const std::function<bool()>& done, int milliseconds = 20000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired()) QThread::msleep(100);
    return done();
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

// A session manager sends TERM at logout: the program ends as Quit does even with the settings window open,
// and an edit not saved stays unsaved.
TEST(ShellDesktopTest, TermEndsTheProgramWhileTheSettingsWindowIsOpen) {
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "with an unsaved edit" : "untouched");
        QTemporaryDir home;
        QProcess running;
        running.setProcessEnvironment(freshHome(home));
        running.start(program(), {});
        ASSERT_TRUE(running.waitForStarted(10000));
        ASSERT_TRUE(waitUntil(trayHasIcon));

        // Settings… from the status menu, as a person chooses it: the seventh item.
        const QByteArray icon = output(
            "xwininfo -root -tree | grep -i -A200 trayer | grep -i quenmar | head -n1 | awk '{print $1}'");
        ASSERT_FALSE(icon.isEmpty());
        // The menu is a window of the program's own: its keys go to it once it is shown.
        const QString shown =
            QStringLiteral("xdotool search --onlyvisible --pid %1 '' | wc -l").arg(running.processId());
        const int windowsBefore = output(shown).toInt();
        output("xdotool mousemove --window " + icon + " 5 5 click 1");
        ASSERT_TRUE(waitUntil([&] { return output(shown).toInt() > windowsBefore; }));
        output("xdotool key Down Down Down Down Down Down Down Return");
        const QString findSettings = "xdotool search --onlyvisible --name 'Quenmar Settings'";
        ASSERT_TRUE(waitUntil([&] { return !output(findSettings).isEmpty(); }));
        const QString stored = home.path() + "/config/Quenmar/settings.json";
        const auto contents = [&] {
            QFile file(stored);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
        };
        const QByteArray before = contents();
        if (edited) {
            output("xdotool type --delay 20 'edited-but-not-saved'");
            output("xdotool key Tab space");
            QThread::msleep(300);
        }

        const QDeadlineTimer deadline(5000);
        running.terminate();
        ASSERT_TRUE(running.waitForFinished(10000));
        EXPECT_FALSE(deadline.hasExpired());
        EXPECT_EQ(running.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(running.exitCode(), 0);
        EXPECT_EQ(contents(), before);
    }
}

}  // namespace
