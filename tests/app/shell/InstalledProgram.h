#pragma once

// The program of this build as it is installed, its engine the scripted fake one, for tests that run it as a
// person does and end it as a person does.

#include "AccessibleReader.h"
#include "DesktopFixture.h"
#include "MenuChoice.h"
#include "fake-engine/FakeEngine.h"
#include "support/LeakSuppressions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

namespace quenmar::test {

// What a shell command of the session prints; empty when it fails.
inline QByteArray output(const QString& command) {
    const auto run = desktoptest::runProgram(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    return run && run->exitCode == 0 ? run->out.trimmed() : QByteArray();
}

// The program's icon window inside the tray host (trayer re-parents docked icons under its own window).
inline QByteArray trayIcon() {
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

// The installed program started in a home of its own (its settings, data and cache folders), on the session's
// X display, its output kept in that home; ended by TERM (and killed if it does not end) after the test.
class ProgramAsAPerson : public ::testing::Test {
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

    bool start(const InstalledProgram& installed) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* folder : {"config", "data", "cache"}) {
            const QString path = home.filePath(QString::fromLatin1(folder));
            QDir().mkpath(path);
            environment.insert(QStringLiteral("XDG_%1_HOME").arg(QString::fromLatin1(folder).toUpper()),
                               path);
        }
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Ended as a person ends it, by keys (Quit chosen with Return) or a signal right after keys: Qt may
        // leak the last key's event (LeakSuppressions.h).
        allowQtsPendingKeyEvent(environment, QDir(home.path()));
        program.setProcessEnvironment(environment);
        program.setStandardOutputFile(home.filePath(QStringLiteral("stdout.log")));
        program.setStandardErrorFile(home.filePath(QStringLiteral("stderr.log")));
        program.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        program.start(installed.program(), {});
        return program.waitForStarted(10000);
    }

    // An item of the tray's menu, chosen as a person chooses it: a click on the icon, then the keys once the
    // menu has the keyboard (a busy program opens it late, and keys pressed before go elsewhere).
    bool chooseFromTheTray(walk::AccessibleReader& reader, const QString& item) {
        const auto clicked = desktoptest::runProgram(
            QStringLiteral("xdotool"), {"mousemove", "--window", QString::fromLatin1(trayIcon()), "5", "5",
                                        "sleep", "0.3", "click", "1"});
        return clicked && clicked->exitCode == 0 &&
               desktoptest::waitUntil([&] { return desktoptest::popUpHasTheKeyboard(program.processId()); },
                                      30.0) &&
               walk::chooseMenuItem(reader, item);
    }
    bool quitFromTheTray(walk::AccessibleReader& reader) {
        return chooseFromTheTray(reader, QStringLiteral("Quit Quenmar"));
    }

    // Whether the program ended within `seconds` (the reader's waits run the event loop, which may already
    // have seen it end).
    bool ended(int seconds = 60) {
        return program.state() == QProcess::NotRunning || program.waitForFinished(seconds * 1000);
    }

    QString stderrText() const {
        QFile file(home.filePath(QStringLiteral("stderr.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    QTemporaryDir home;
    QProcess program;
};

}  // namespace quenmar::test
