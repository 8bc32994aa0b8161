// The quenmar-macos-bridge program ended as terminals, shells and sessions end it while it has the person's
// clipboard in its hands: a signal or a burst of them while a paste is awaited, a reader that has gone from
// its output, signals its shell told it to ignore, a signal as it hands the clipboard over at its end.
// Whatever happens, the person's copy comes back and outlives it (after a paste's time where one may still
// come, a late paste getting the rewrite), and a signal that came decides its status.

#include "DesktopFixture.h"

#include "platform/Pasteboard.h"
#include "support/GTestQtPrinters.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace quenmar::bridge_endings_test {
namespace {

using namespace quenmar::desktoptest;

const QString kText = QStringLiteral("Intro SELECTME tail.");
const QByteArray kMine = QStringLiteral("copied by the person \u2713").toUtf8();

QString bridge() {
    return QStringLiteral(QUENMAR_BIN_DIR "/quenmar-macos-bridge");
}

// How the bridge is started: signals its starter set to be ignored, and its standard output a pipe whose
// reader has gone.
struct Start {
    QList<int> ignored;
    bool outputReaderGone = false;
    int holdBoundMs = 0;  // QUENMAR_CLIPBOARD_HOLD_BOUND_MS, where set
};

bool start(QProcess& process, const QStringList& arguments, const Start& how = {}) {
    int ends[2] = {-1, -1};
    if (how.outputReaderGone) {
        if (::pipe2(ends, O_CLOEXEC) != 0) return false;
        ::close(ends[0]);
    }
    const int writer = ends[1];
    process.setChildProcessModifier([ignored = how.ignored, writer] {
        // The ending signals at their defaults, as a shell starts a program in the foreground, whatever this
        // process has (started in the background by a shell without job control, it ignores INT), then the
        // ones the row's starter ignores.
        for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
        for (const int s : ignored) ::signal(s, SIG_IGN);
        if (writer >= 0) ::dup2(writer, STDOUT_FILENO);
    });
    if (how.holdBoundMs > 0) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUENMAR_CLIPBOARD_HOLD_BOUND_MS"),
                           QString::number(how.holdBoundMs));
        process.setProcessEnvironment(environment);
    }
    process.start(bridge(), arguments);
    const bool started = process.waitForStarted(5000);
    if (writer >= 0) ::close(writer);
    return started;
}

// The bridge replacing a selection in a program that has not handled the paste keys yet: the rewrite stands
// on the clipboard in the person's place, the bridge still running.
bool rewriteHeld(QProcess& bridgeProcess, platform::Pasteboard& pasteboard, const Start& how = {}) {
    if (!start(bridgeProcess,
               {QStringLiteral("replace-selection"), QStringLiteral("--replacement"), QStringLiteral("DONE")},
               how))
        return false;
    return waitUntil(
        [&] {
            return bridgeProcess.state() == QProcess::Running &&
                   rewriteStaged(pasteboard, QStringLiteral("DONE"));
        },
        15.0);
}

// The person's copy outlives everyone who held it: the program that copied it has gone too, and whoever
// took it over serves it.
void expectThePersonsCopyBack(std::optional<ClipboardOwner>& owner) {
    owner.reset();
    EXPECT_EQ(clipboardTextReadElsewhere(), kMine);
    CopiedByHand next("copied next");
    ASSERT_TRUE(next.copied());
    EXPECT_TRUE(waitUntil([] { return clipboardKeepers().isEmpty(); }));
}

// TERM (a session ending) while the bridge holds the clipboard for a paste the program has not handled yet,
// and a person pressing Ctrl+C again and again, a second kill, the session's end after the terminal's: a
// hundred ending signals within a second. The first ends the bridge, by that signal, promptly, and none
// before the clipboard is handed over: the program's paste that comes after the bridge ended pastes the
// rewrite, never the person's own copy. Someone who copies next keeps their copy.
TEST(BridgeEndings, AnEndingSignalDuringAHoldEndsTheBridgeAndALatePasteStillPastesTheRewrite) {
    const struct {
        const char* name;
        QList<int> kinds;
    } rows[] = {{"TERM", {SIGTERM}}, {"a burst of signals", {SIGINT, SIGTERM, SIGHUP}}};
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
        QProcess running;
        ASSERT_TRUE(rewriteHeld(running, *d.pasteboard));

        QElapsedTimer ending;
        ending.start();
        const pid_t pid = pid_t(running.processId());
        const int count = row.kinds.size() == 1 ? 1 : 100;
        for (int i = 0; i < count && ::kill(pid, row.kinds[i % row.kinds.size()]) == 0; ++i) {
            if (count > 1) ::usleep(10000);
        }
        ASSERT_TRUE(waitUntil([&] { return running.state() == QProcess::NotRunning; }, 15.0));
        EXPECT_LT(ending.elapsed(), 4500);
        EXPECT_EQ(running.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(running.exitCode(), row.kinds.first());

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

// A clipboard manager set to keep the clipboard (targets/TakeoverClipboardManager.c): it takes every new
// copy over at once, ours too, answering each request `delayMs` late.
class TakeoverManager {
public:
    explicit TakeoverManager(int delayMs = 0) {
        process_.start(testBinary(QStringLiteral("quenmar_takeover_manager")),
                       {QStringLiteral("--delay"), QString::number(delayMs)});
        started_ = process_.waitForStarted(5000) && process_.waitForReadyRead(5000) &&
                   process_.readLine().trimmed() == "ready";
    }
    ~TakeoverManager() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    TakeoverManager(const TakeoverManager&) = delete;
    TakeoverManager& operator=(const TakeoverManager&) = delete;
    bool started() const { return started_; }

private:
    QProcess process_;
    bool started_ = false;
};

// The bridge ended by TERM while a busy program has not pasted yet: what outlives it keeps the promise the
// bridge made, with or without a clipboard manager that takes the staged rewrite over. A later operation of
// ours (another bridge) finds the paste still awaited and declines, the person's contents are never handed
// out before the bound (the staged item answers as while the bridge lived), the late paste gets the rewrite
// once, and the person's copy comes back at the (shortened) bound.
TEST(BridgeEndings, AfterAnEndingSignalTheRewriteIsStillAwaitedUntilTheBound) {
    constexpr int kBoundMs = 10000;
    const struct {
        const char* name;
        bool manager;
    } rows[] = {{"no clipboard manager", false}, {"a manager that takes every copy over", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<ClipboardOwner> owner;
        owner.emplace(kMine);
        ASSERT_TRUE(owner->started());
        HostileTarget target({QStringLiteral("--paste-when-told"), QStringLiteral("--read-only-a11y"),
                              QStringLiteral("--text"), kText, QStringLiteral("--select"),
                              QStringLiteral("SELECTME")});
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(target.bringToFront());
        std::optional<TakeoverManager> manager;
        if (row.manager) {
            manager.emplace();
            ASSERT_TRUE(manager->started());
        }
        auto d = desktop();
        QProcess first;
        QElapsedTimer sinceStaged;
        ASSERT_TRUE(rewriteHeld(first, *d.pasteboard, {{}, false, kBoundMs}));
        sinceStaged.start();
        ::kill(pid_t(first.processId()), SIGTERM);
        ASSERT_TRUE(waitUntil([&] { return first.state() == QProcess::NotRunning; }, 15.0));
        EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(first.exitCode(), SIGTERM);
        owner.reset();

        // The keeper keeps the rewrite (or leaves the manager's copy of it), and answers another process of
        // ours as the bridge did while it lived: the paste is still awaited.
        const auto held = d.pasteboard->heldContentsElsewhere({2.0, 1 << 20, 1.0});
        ASSERT_TRUE(held);
        EXPECT_TRUE(held->startsWith("QHW1")) << held->left(16).toStdString();
        EXPECT_FALSE(held->contains(kMine));
        QProcess second;
        ASSERT_TRUE(start(
            second,
            {QStringLiteral("replace-selection"), QStringLiteral("--replacement"), QStringLiteral("SECOND")},
            {{}, false, kBoundMs}));
        ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 20.0));
        EXPECT_EQ(second.exitCode(), 1);
        const QByteArray said = second.readAllStandardError();
        EXPECT_TRUE(said.contains("still waiting for an application to paste an earlier rewrite"))
            << said.toStdString();
        EXPECT_EQ(target.text(), kText) << "the second rewrite went in";
        EXPECT_LT(sinceStaged.elapsed(), kBoundMs - 500) << "the machine was too slow for this row's timing";

        ::kill(pid_t(target.pid()), SIGUSR1);
        EXPECT_TRUE(waitUntil([&] { return target.text() == QStringLiteral("Intro DONE tail."); }))
            << target.text().value_or(QStringLiteral("(none)")).toStdString();
        // At the bound, the person's copy, whoever serves it then.
        EXPECT_TRUE(waitUntil([&] { return d.pasteboard->string() == QString::fromUtf8(kMine); }, 15.0))
            << d.pasteboard->string().value_or(QStringLiteral("(none)")).toStdString();
        EXPECT_GE(sinceStaged.elapsed(), kBoundMs - 1000) << "the person's copy came back before the bound";
        manager.reset();
        CopiedByHand next("copied next");
        ASSERT_TRUE(next.copied());
        EXPECT_TRUE(waitUntil([] { return clipboardKeepers().isEmpty(); }, 10.0));
    }
}

// `quenmar-macos-bridge replace-selection … | head -c0`: the rewrite is pasted and seen, and the outcome
// cannot be printed. That is an output error, status 1 and said on standard error, after the person's copy
// is back and handed over; never the end of the bridge by SIGPIPE with the clipboard left to no one.
TEST(BridgeEndings, AnOutputWhoseReaderHasGoneIsAnErrorAfterThePersonsCopyIsBack) {
    std::optional<ClipboardOwner> owner;
    owner.emplace(kMine);
    ASSERT_TRUE(owner->started());
    HostileTarget target({QStringLiteral("--read-only-a11y"), QStringLiteral("--text"), kText,
                          QStringLiteral("--select"), QStringLiteral("SELECTME")});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    QProcess running;
    ASSERT_TRUE(
        start(running,
              {QStringLiteral("replace-selection"), QStringLiteral("--replacement"), QStringLiteral("DONE")},
              {{}, true}));
    ASSERT_TRUE(waitUntil([&] { return running.state() == QProcess::NotRunning; }, 30.0));
    EXPECT_EQ(running.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(running.exitCode(), 1);
    EXPECT_EQ(running.readAllStandardError(),
              QByteArray("Quenmar macOS bridge: Standard output could not be written: Broken pipe.\n"));
    EXPECT_EQ(target.text(), QStringLiteral("Intro DONE tail."));
    expectThePersonsCopyBack(owner);
}

// Started by `nohup` (SIGHUP ignored) or as a shell's background job (SIGINT ignored): that signal, when it
// comes, does not end the bridge, which reads the selection and ends as it would have.
TEST(BridgeEndings, ASignalIgnoredWhenTheBridgeStartedStaysIgnored) {
    Target target({Toolkit::gtk, kText, {}, QStringLiteral("entry"), QStringLiteral("SELECTME")});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    for (const int signal : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        QProcess running;
        ASSERT_TRUE(start(running,
                          {QStringLiteral("read-selection"), QStringLiteral("--delay"), QStringLiteral("2")},
                          {{signal}}));
        // It answers the ending signals by now, while it waits out its delay.
        ASSERT_TRUE(waitUntil([&] { return catchesSignal(running.processId(), SIGTERM); }, 10.0));
        EXPECT_FALSE(catchesSignal(running.processId(), signal));
        ::kill(pid_t(running.processId()), signal);
        ASSERT_TRUE(waitUntil([&] { return running.state() == QProcess::NotRunning; }, 20.0));
        EXPECT_EQ(running.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(running.exitCode(), 0) << running.readAllStandardError().toStdString();
        EXPECT_EQ(running.readAllStandardOutput(), QByteArray("SELECTME\n"));
    }
}

// SIGTERM as the bridge hands the person's clipboard over at its end (read through the copy key, so it put
// their copy back and owns it): the hand-over is not cut short, and the bridge ends by the signal that came.
TEST(BridgeEndings, ASignalAsTheBridgeHandsTheClipboardOverIsHowItEnds) {
    HostileTarget target(
        {QStringLiteral("--text"), kText, QStringLiteral("--select"), QStringLiteral("SELECTME")}, false);
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    std::optional<ClipboardOwner> owner;
    owner.emplace(kMine);
    ASSERT_TRUE(owner->started());
    std::optional<SilentClipboardManager> manager;
    manager.emplace();
    ASSERT_TRUE(manager->owns());

    QProcess running;
    ASSERT_TRUE(start(running, {QStringLiteral("read-selection")}));
    ASSERT_TRUE(waitUntil([&] { return manager->asked() || running.state() != QProcess::Running; }, 20.0));
    ASSERT_TRUE(manager->asked()) << running.readAllStandardError().toStdString();
    ::kill(pid_t(running.processId()), SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return running.state() == QProcess::NotRunning; }, 15.0));
    EXPECT_EQ(running.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(running.exitCode(), SIGTERM);
    manager.reset();
    expectThePersonsCopyBack(owner);
}

}  // namespace
}  // namespace quenmar::bridge_endings_test
