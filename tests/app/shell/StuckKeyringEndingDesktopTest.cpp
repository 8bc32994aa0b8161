// The program ended while work of its own still waits on the keyring and will not come back (a keyring
// waiting for an unlock prompt nobody answers; here one that answers nothing): the program still ends
// promptly, and cleanly, rather than stay on without a window.

#include "DesktopFixture.h"
#include "InstalledProgram.h"
#include "fake-engine/FakeEngine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace quenmar::test {
namespace stuck_keyring_ending_desktop_test {
namespace {

// A session bus of the test's own: nothing on it is started on demand, so only what the test starts
// answers there.
class PrivateBus {
public:
    PrivateBus() {
        const QString config = dir_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!dir_.isValid() || !file.open(QIODevice::WriteOnly)) return;
        file.write(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:dir=" +
            QFile::encodeName(dir_.path()) +
            "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
            "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                       QStringLiteral("--config-file=") + config});
        if (!daemon_.waitForStarted(10000)) return;
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& address() const { return address_; }

    bool hasOwner(const QString& name) const {
        const auto asked = desktoptest::runProgram(
            QStringLiteral("dbus-send"),
            {QStringLiteral("--bus=") + address_, QStringLiteral("--print-reply"),
             QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/"),
             QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("string:") + name});
        return asked && asked->exitCode == 0 && asked->out.contains("boolean true");
    }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

// A keyring on that bus that owns the keyring's name and answers nothing: stopped once it owns it.
class StuckKeyring {
public:
    explicit StuckKeyring(const PrivateBus& bus) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        // Its files and its control socket in a folder of its own, apart from the session's keyring.
        for (const char* folder : {"run", "data"}) QDir().mkpath(dir_.filePath(QString::fromLatin1(folder)));
        environment.insert(QStringLiteral("HOME"), dir_.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
        daemon_.setProcessEnvironment(environment);
        daemon_.setStandardOutputFile(QProcess::nullDevice());
        daemon_.setStandardErrorFile(QProcess::nullDevice());
        daemon_.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--foreground"), QStringLiteral("--components=secrets")});
        if (!daemon_.waitForStarted(10000)) return;
        if (!desktoptest::waitUntil([&] { return bus.hasOwner(QStringLiteral("org.freedesktop.secrets")); },
                                    20.0))
            return;
        stopped_ = ::kill(pid_t(daemon_.processId()), SIGSTOP) == 0;
    }
    ~StuckKeyring() {
        if (daemon_.state() == QProcess::NotRunning) return;
        ::kill(pid_t(daemon_.processId()), SIGKILL);
        ::kill(pid_t(daemon_.processId()), SIGCONT);
        daemon_.waitForFinished(5000);
    }
    StuckKeyring(const StuckKeyring&) = delete;
    StuckKeyring& operator=(const StuckKeyring&) = delete;

    bool stuck() const { return stopped_; }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    bool stopped_ = false;
};

// Sets a variable of this process for the programs it starts, and puts it back.
class VariableSet {
public:
    VariableSet(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), before_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~VariableSet() {
        if (had_) {
            qputenv(name_, before_);
        } else {
            qunsetenv(name_);
        }
    }
    VariableSet(const VariableSet&) = delete;
    VariableSet& operator=(const VariableSet&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray before_;
};

class StuckKeyringEnding : public ProgramAsAPerson {};

// An API key given in the environment is stored in the keyring as the program starts, off its main thread;
// the keyring never answers. Ended by TERM, the program waits a few seconds for that work, then ends anyway,
// with its usual status and nothing on standard error (no sanitizer's report of a freed object used).
TEST_F(StuckKeyringEnding, WorkWaitingOnTheKeyringDoesNotKeepTheProgram) {
    InstalledProgram installed;
    ASSERT_TRUE(installed.ok());
    FakeEngine engine;
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "the test's own bus did not start";
    const StuckKeyring keyring(bus);
    ASSERT_TRUE(keyring.stuck()) << "the stand-in keyring did not start";

    const VariableSet busAddress("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    const VariableSet key("QUENMAR_API_KEY", "sk-test-key");
    ASSERT_TRUE(start(installed));
    ASSERT_TRUE(desktoptest::waitUntil([] { return !trayIcon().isEmpty(); }, 60.0))
        << stderrText().toStdString();

    QElapsedTimer ending;
    ending.start();
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(ended(20)) << "the program did not end";
    // A few seconds for the pool's work, with room for a loaded machine; the keyring's calls would time out
    // after 25 seconds each.
    EXPECT_LT(ending.elapsed(), 10000);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(stderrText(), QString());
}

}  // namespace
}  // namespace stuck_keyring_ending_desktop_test
}  // namespace quenmar::test
