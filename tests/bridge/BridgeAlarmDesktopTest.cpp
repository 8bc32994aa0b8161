// An alarm that someone else sends the quenmar-macos-bridge program (`kill -ALRM`, `timeout -s ALRM`) while
// it holds the person's clipboard for a paste: it ends the bridge as TERM does, by that signal once the
// clipboard is handed over, never by the bridge's own hurry (which ended it at once, with no status of any
// signal and the clipboard left to no one). After a first ending signal, an alarm is a later one: it hurries
// the end and skips nothing.

#include "DesktopFixture.h"

#include "platform/Pasteboard.h"
#include "support/GTestQtPrinters.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

namespace quenmar::bridge_alarm_test {
namespace {

using namespace quenmar::desktoptest;

const QString kText = QStringLiteral("Intro SELECTME tail.");
const QByteArray kMine = QStringLiteral("copied by the person \u2713").toUtf8();

QString bridge() {
    return QStringLiteral(QUENMAR_BIN_DIR "/quenmar-macos-bridge");
}

// How the alarm comes.
enum class Way {
    kill,          // kill -ALRM
    termThenKill,  // TERM, and an alarm right after it
    timeout,       // the bridge run by `timeout -s ALRM`, whose time is up
};

TEST(BridgeAlarm, AnAlarmFromOutsideIsAnEndingLikeTerm) {
    const struct {
        const char* name;
        Way way;
        QProcess::ExitStatus exitStatus;
        int exitCode;  // the signal's number; for `timeout --preserve-status`, what a shell says of it
    } rows[] = {
        {"kill -ALRM", Way::kill, QProcess::CrashExit, SIGALRM},
        {"TERM, then kill -ALRM", Way::termThenKill, QProcess::CrashExit, SIGTERM},
        {"timeout -s ALRM", Way::timeout, QProcess::NormalExit, 128 + SIGALRM},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<ClipboardOwner> owner;
        owner.emplace(kMine);
        ASSERT_TRUE(owner->started());
        // Busy when the paste keys come: it pastes once the test says, after the bridge ended.
        HostileTarget target({QStringLiteral("--paste-when-told"), QStringLiteral("--read-only-a11y"),
                              QStringLiteral("--text"), kText, QStringLiteral("--select"),
                              QStringLiteral("SELECTME")});
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(target.bringToFront());
        auto d = desktop();
        const QStringList replace = {bridge(), QStringLiteral("replace-selection"),
                                     QStringLiteral("--replacement"), QStringLiteral("DONE")};
        QProcess running;
        if (row.way == Way::timeout) {
            // Its time is long; the test says when it is up, as its own timer would.
            running.start(QStringLiteral("timeout"),
                          QStringList{QStringLiteral("--preserve-status"), QStringLiteral("-s"),
                                      QStringLiteral("ALRM"), QStringLiteral("600")} +
                              replace);
        } else {
            running.start(replace.first(), replace.mid(1));
        }
        ASSERT_TRUE(running.waitForStarted(5000));
        ASSERT_TRUE(waitUntil(
            [&] {
                return running.state() == QProcess::Running &&
                       rewriteStaged(*d.pasteboard, QStringLiteral("DONE"));
            },
            15.0));

        QElapsedTimer ending;
        ending.start();
        const pid_t pid = pid_t(running.processId());
        switch (row.way) {
            case Way::kill:
            case Way::timeout:
                ::kill(pid, SIGALRM);
                break;
            case Way::termThenKill:
                ::kill(pid, SIGTERM);
                ::usleep(10000);
                ::kill(pid, SIGALRM);
                break;
        }
        ASSERT_TRUE(waitUntil([&] { return running.state() == QProcess::NotRunning; }, 15.0));
        EXPECT_LT(ending.elapsed(), 4500);
        EXPECT_EQ(running.exitStatus(), row.exitStatus);
        EXPECT_EQ(running.exitCode(), row.exitCode) << running.readAllStandardError().toStdString();

        // The clipboard was handed over: the program's late paste pastes the rewrite, and whoever copies
        // next keeps their copy.
        owner.reset();
        ::kill(pid_t(target.pid()), SIGUSR1);
        EXPECT_TRUE(waitUntil([&] { return target.text() == QStringLiteral("Intro DONE tail."); }))
            << target.text().value_or(QStringLiteral("(none)")).toStdString();
        EXPECT_EQ(d.pasteboard->string(), QStringLiteral("DONE"));
        CopiedByHand next("copied next");
        ASSERT_TRUE(next.copied());
        EXPECT_TRUE(waitUntil([] { return clipboardKeepers().isEmpty(); }));
    }
}

}  // namespace
}  // namespace quenmar::bridge_alarm_test
