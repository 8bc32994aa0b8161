// The program of this build (with the sanitizers of the test build) run as a person runs it, its engine the
// scripted fake one: a few rewrites over a GTK program's selection while a screen reader follows the
// program, then Quit from the tray's menu. The program must end by itself, successfully, with nothing on
// standard error (a leak found at exit would end it with status 1 and its report).

#include "AccessibleReader.h"
#include "DesktopFixture.h"
#include "MenuChoice.h"
#include "RealPrograms.h"
#include "fake-engine/FakeEngine.h"
#include "support/GTestQtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

namespace quenmar::test {
namespace quit_after_rewrites_test {
namespace {

using desktoptest::Target;
using desktoptest::TargetOptions;
using desktoptest::Toolkit;

// What a shell command of the session prints; empty when it fails.
QByteArray output(const QString& command) {
    const auto run = desktoptest::runProgram(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    return run && run->exitCode == 0 ? run->out.trimmed() : QByteArray();
}

// The program's icon window inside the tray host (trayer re-parents docked icons under its own window).
QByteArray trayIcon() {
    return output(QStringLiteral(
        "xwininfo -root -tree | grep -i -A200 trayer | grep -i quenmar | head -n1 | awk '{print $1}'"));
}

// The program as it is installed: its helpers beside it in ../libexec/quenmar, where it also looks for its
// engine, here the fake one. Hard links (the build's folder keeps them on one file system), else copies.
class InstalledProgram {
public:
    InstalledProgram()
        : root_(QCoreApplication::applicationDirPath() + QStringLiteral("/../quit-test-XXXXXX")) {
        const QString build = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
        const QString helpers = QStringLiteral("/libexec/quenmar/");
        ok_ = root_.isValid() && QDir().mkpath(root_.filePath(QStringLiteral("bin"))) &&
              QDir().mkpath(root_.path() + helpers) &&
              place(build + QStringLiteral("/bin/quenmar"), root_.filePath(QStringLiteral("bin/quenmar"))) &&
              QFile::link(FakeEngine::executablePath(),
                          root_.path() + helpers + QStringLiteral("quenmar-engine"));
        for (const QString& helper : QDir(build + helpers).entryList(QDir::Files))
            ok_ = ok_ && place(build + helpers + helper, root_.path() + helpers + helper);
    }
    bool ok() const { return ok_; }
    QString program() const { return root_.filePath(QStringLiteral("bin/quenmar")); }

private:
    static bool place(const QString& from, const QString& to) {
        return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ||
               QFile::copy(from, to);
    }

    QTemporaryDir root_;
    bool ok_ = false;
};

class QuitAfterRewrites : public ::testing::Test {
protected:
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(20000)) {
                program.kill();
                program.waitForFinished(5000);
            }
        }
    }

    QString stderrText() const {
        QFile file(home.filePath(QStringLiteral("stderr.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    QTemporaryDir home;
    QProcess program;
};

TEST_F(QuitAfterRewrites, QuitFromTheTrayEndsTheProgramCleanly) {
    InstalledProgram installed;
    ASSERT_TRUE(installed.ok());
    FakeEngine engine;
    engine.setScript(FakeEngineScript()
                         .when({"rewrite-request", "..."})
                         .readInput()
                         .out("{\"replacementText\":\"The cat\"}"));
    Target target(TargetOptions{Toolkit::gtk, QStringLiteral("teh cat sat"), QString(),
                                QStringLiteral("entry"), QStringLiteral("teh cat")});
    ASSERT_TRUE(target.started());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"config", "data", "cache"}) {
        const QString path = home.filePath(QString::fromLatin1(folder));
        QDir().mkpath(path);
        environment.insert(QStringLiteral("XDG_%1_HOME").arg(QString::fromLatin1(folder).toUpper()), path);
    }
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(home.filePath(QStringLiteral("stdout.log")));
    program.setStandardErrorFile(home.filePath(QStringLiteral("stderr.log")));
    program.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    program.start(installed.program(), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(desktoptest::waitUntil([] { return !trayIcon().isEmpty(); }, 60.0))
        << stderrText().toStdString();
    walk::AccessibleReader reader;
    ASSERT_TRUE(reader.attach(program.processId(), 20000));

    // Two rewrites, the second over the whole field once the first is in.
    for (const QString& expected : {QStringLiteral("The cat sat"), QStringLiteral("The cat")}) {
        ASSERT_TRUE(target.bringToFront());
        if (expected == QStringLiteral("The cat")) {
            ASSERT_TRUE(desktoptest::pressKeys({"ctrl+a"}));
        }
        ASSERT_TRUE(desktoptest::pressKeys({"super+shift+r"}));
        const std::optional<QString> panel = reader.waitForWindow(QStringLiteral("Selection actions"), 20000);
        ASSERT_TRUE(panel.has_value()) << reader.windows().join('\n').toStdString();
        ASSERT_TRUE(desktoptest::pressKeys({"ctrl+1"}));
        ASSERT_TRUE(target.waitForText(expected, false, 20.0)) << stderrText().toStdString();
    }

    EXPECT_EQ(engine.runCount(), 2);

    // Quit from the tray's menu, as a person chooses it.
    const auto clicked = desktoptest::runProgram(
        QStringLiteral("xdotool"),
        {"mousemove", "--window", QString::fromLatin1(trayIcon()), "5", "5", "sleep", "0.3", "click", "1"});
    ASSERT_TRUE(clicked && clicked->exitCode == 0);
    ASSERT_TRUE(walk::chooseMenuItem(reader, QStringLiteral("Quit Quenmar")));
    // The reader's waits run the event loop, which may already have seen the program end.
    ASSERT_TRUE(program.state() == QProcess::NotRunning || program.waitForFinished(60000))
        << "the program did not quit";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(stderrText(), QString());
}

}  // namespace
}  // namespace quit_after_rewrites_test
}  // namespace quenmar::test
