// Whatever way a test program ends, the programs its tests started end with it, and it ends then, not at
// CTest's time limit (endChildProgramsWithTheTests, called by the tests' main). This program runs itself
// again as a test that starts a target, as every desktop test does, and a program that goes on alone in a
// session of its own, as LibreOffice's office process and the clipboard keeper do, then ends in one of the
// ways a test program ends.
#include "DesktopFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace quenmar::desktoptest::programs_end_with_the_tests_desktop_test {
namespace {

const char* kEndingVariable = "QUENMAR_TEST_ENDING";
const char* kPidsVariable = "QUENMAR_TEST_ENDING_PIDS";
const char* kEndingTest = "ProgramsEndWithTheTests.DISABLED_StartTwoProgramsThenEnd";

// Run by the test below in a program of its own, never by itself: its process id, the target's and the
// lone program's go to the file named, then it ends as told.
TEST(ProgramsEndWithTheTests, DISABLED_StartTwoProgramsThenEnd) {
    const QByteArray ending = qgetenv(kEndingVariable);
    Target target(TargetOptions{});
    ASSERT_TRUE(target.started());
    qint64 alone = 0;
    ASSERT_TRUE(QProcess::startDetached(QStringLiteral("sleep"), {QStringLiteral("600")}, QString(), &alone));
    const QString pids = qEnvironmentVariable(kPidsVariable);
    QFile part(pids + QStringLiteral(".part"));
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write(QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
               QByteArray::number(target.pid()) + ' ' + QByteArray::number(alone));
    part.close();
    ASSERT_TRUE(QFile::rename(part.fileName(), pids));

    if (ending == "abort") std::abort();  // as a failed assert() ends a program
    if (ending == "crash") ::raise(SIGSEGV);
    if (ending == "failure") {
        ADD_FAILURE() << "the test fails; its target is stopped, the program that went on alone is not";
        return;
    }
    // Ended from outside.
    waitUntil([] { return false; }, 120.0);
}

bool running(qint64 pid) {
    return ::kill(pid_t(pid), 0) == 0;
}

TEST(ProgramsEndWithTheTests, WhateverWayTheTestProgramEndsWhatItStartedEndsWithIt) {
    const struct {
        const char* name;
        const char* ending;
    } rows[] = {
        {"an abort, as a failed assert() ends a program", "abort"},
        {"a crash", "crash"},
        {"a failed test that leaves a program running", "failure"},
        {"TERM, as a person or a session ends it", "term"},
        {"KILL of the tests' own process, as the system ends a program that ran out of memory", "kill"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString pidsFile = dir.filePath(QStringLiteral("pids"));
        const QString outputFile = dir.filePath(QStringLiteral("output"));
        const auto output = [&] {
            QFile file(outputFile);
            return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
        };
        QProcess tests;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kEndingVariable), QString::fromLatin1(row.ending));
        environment.insert(QString::fromLatin1(kPidsVariable), pidsFile);
        tests.setProcessEnvironment(environment);
        // A core the crash may write stays in the temporary folder.
        tests.setWorkingDirectory(dir.path());
        tests.setStandardOutputFile(outputFile);
        tests.setStandardErrorFile(outputFile, QIODevice::Append);
        tests.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=") + QLatin1String(kEndingTest)});
        ASSERT_TRUE(tests.waitForStarted(10000));

        QList<qint64> pids;
        ASSERT_TRUE(waitUntil(
            [&] {
                QFile file(pidsFile);
                if (!file.open(QIODevice::ReadOnly)) return false;
                for (const QByteArray& pid : file.readAll().split(' ')) pids << pid.toLongLong();
                return true;
            },
            60.0))
            << output();
        ASSERT_EQ(pids.size(), 3) << output();
        if (QByteArray(row.ending) == "term") tests.terminate();
        if (QByteArray(row.ending) == "kill") ::kill(pid_t(pids.first()), SIGKILL);

        EXPECT_TRUE(tests.waitForFinished(30000)) << output();
        EXPECT_TRUE(tests.exitStatus() == QProcess::CrashExit || tests.exitCode() != 0) << output();
        EXPECT_FALSE(running(pids.at(0))) << "the tests' process";
        EXPECT_FALSE(running(pids.at(1))) << "the target";
        EXPECT_FALSE(running(pids.at(2))) << "the program that went on alone";

        for (const qint64 pid : pids) {
            if (running(pid)) ::kill(pid_t(pid), SIGKILL);
        }
        if (tests.state() != QProcess::NotRunning) {
            tests.kill();
            tests.waitForFinished(5000);
        }
    }
}

}  // namespace
}  // namespace quenmar::desktoptest::programs_end_with_the_tests_desktop_test
