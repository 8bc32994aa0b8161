// The clipboard hold's seams, one table: the bridge replaces a selection in a busy editor (it pastes only
// when the test says) and is ended every way a terminal or a session ends it, the editor pasting before, as
// or after it ends, with no clipboard manager or one that takes every copy over; then, while the hold still
// stands, nothing more happens, another bridge reads or rewrites, or the person copies. Every row asserts the
// same four things: the document holds the rewrite once (never the person's clipboard, never a doubled or
// later rewrite), the person's clipboard is back by the hold's bound, the outcome is told truly (the exit
// status of the way it ended), and the bridge is gone within a second of its ending.
//
// The bound is shortened to a few seconds for the table (QUENMAR_CLIPBOARD_HOLD_BOUND_MS), which the bridge
// hands on to whoever keeps the clipboard after it.
//
// Left out, and why:
// - SIGKILL and SIGSTOP cannot be caught: nothing is handed over, the clipboard is left to no one, and no
//   row could hold. The same for a power cut or the X server ending.
// - Quit ends the tray program, not the bridge; the tray's Quit takes the same ending as its TERM (one
//   road for both, see ProgramEndingDesktopTest), and starting the tray per row would cost more than this
//   whole table, so Quit is proven there.
// - INT and HUP take the road TERM takes (one handler, told apart only by the status): each is a row with
//   no manager only; the managers' rows are TERM's (and a storm's).
// - With a manager, TERM after the paste with nothing later is the first half of the rows with a later
//   rewrite and with the person's copy, which assert the same and more: it is not a row of its own.
// - A paste before the ending ends the bridge by itself (the paste seen, status 0): a signal after it meets
//   no hold, so "before" is a row of the living bridge (and of the closed output, with no manager) only.
// - A manager that answers every request late has the rows that differ for it: the living bridge, TERM as
//   the editor pastes, and TERM followed by a later rewrite or the person's copy. The storm and the other
//   signals take TERM's road, as above.

#include "DesktopFixture.h"

#include "platform/Pasteboard.h"
#include "selection/BridgeError.h"
#include "support/GTestQtPrinters.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace quenmar::clipboard_seams_test {
namespace {

using namespace quenmar::desktoptest;

const QString kText = QStringLiteral("Intro SELECTME tail.");
const QString kRewritten = QStringLiteral("Intro DONE tail.");
const QByteArray kMine = QStringLiteral("PERSONAL-CLIP \u2713").toUtf8();
// The hold's bound for the table, and how much later than it the person's clipboard may come back on a
// loaded machine.
constexpr int kBoundMs = 3000;
constexpr double kBackWithin = kBoundMs / 1000.0 + 3.0;
// A second, and room for a sanitizer build on a loaded machine handing the clipboard over.
constexpr qint64 kGoneWithinMs = 1500;

enum class Ending { lives, term, interrupt, hangUp, storm, closedOutput };
enum class Moment { before, at, after };
enum class Manager { none, takesCopies, takesCopiesLate };
enum class Later { nothing, read, rewrite, personCopies };

const char* name(Ending e) {
    switch (e) {
        case Ending::lives:
            return "lives";
        case Ending::term:
            return "TERM";
        case Ending::interrupt:
            return "INT";
        case Ending::hangUp:
            return "HUP";
        case Ending::storm:
            return "a storm of signals";
        case Ending::closedOutput:
            return "SIGPIPE (its output's reader gone)";
    }
    return "";
}
const char* name(Moment m) {
    return m == Moment::before ? "pasted before" : m == Moment::at ? "pasted as it ends" : "pasted after";
}
const char* name(Manager m) {
    return m == Manager::none ? "no manager" : m == Manager::takesCopies ? "a manager" : "a late manager";
}
const char* name(Later l) {
    switch (l) {
        case Later::nothing:
            return "nothing later";
        case Later::read:
            return "a later read";
        case Later::rewrite:
            return "a later rewrite";
        case Later::personCopies:
            return "the person copies";
    }
    return "";
}

// A later operation of ours that declines says why truly, whether the bridge, the keeper after it or a
// clipboard manager serves the rewrite: a rewrite staged in the person's place is never taken for contents
// that could not be saved (it is awaited, or the person's contents are got from whoever keeps them).
void declinedTruly(const QByteArray& told) {
    for (const QString& reason : {bridge_text::couldNotSaveClipboard, bridge_text::couldNotStage}) {
        EXPECT_FALSE(QString::fromUtf8(told).contains(BridgeError::clipboardFallbackFailed(reason).message()))
            << told.toStdString();
    }
}

int signalOf(Ending e) {
    switch (e) {
        case Ending::term:
            return SIGTERM;
        case Ending::interrupt:
            return SIGINT;
        case Ending::hangUp:
            return SIGHUP;
        case Ending::storm:
            return SIGTERM;  // the first of the storm
        default:
            return 0;
    }
}

struct Row {
    Ending ending;
    Moment moment;
    Manager manager;
    Later later = Later::nothing;
};

QString bridge() {
    return QStringLiteral(QUENMAR_BIN_DIR "/quenmar-macos-bridge");
}

// A clipboard manager that takes every new copy over (targets/TakeoverClipboardManager.c), late or at once.
class TakeoverManager {
public:
    explicit TakeoverManager(bool late) {
        QStringList arguments;
        // Each answer a tenth and a half late: the person's copy (a dozen types) is still read within the
        // time a save may take, and every copy it takes over comes well after its owner's.
        if (late) arguments << QStringLiteral("--delay") << QStringLiteral("150");
        process_.start(testBinary(QStringLiteral("quenmar_takeover_manager")), arguments);
        started_ = process_.waitForStarted(5000) && process_.waitForReadyRead(10000) &&
                   process_.readLine().trimmed() == "ready";
    }
    ~TakeoverManager() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    TakeoverManager(const TakeoverManager&) = delete;
    TakeoverManager& operator=(const TakeoverManager&) = delete;
    bool started() const { return started_; }

private:
    QProcess process_;
    bool started_ = false;
};

// Starts the bridge; with `outputReaderGone`, its standard output is a pipe nobody reads any more.
bool startBridge(QProcess& process, const QStringList& arguments, bool outputReaderGone) {
    int ends[2] = {-1, -1};
    if (outputReaderGone) {
        if (::pipe2(ends, O_CLOEXEC) != 0) return false;
        ::close(ends[0]);
    }
    const int writer = ends[1];
    process.setChildProcessModifier([writer] {
        if (writer >= 0) ::dup2(writer, STDOUT_FILENO);
        // Started as a shell starts a program in the foreground: the ending signals at their defaults. This
        // process's own may not be (started in the background by a shell without job control, it ignores
        // INT), and the bridge keeps a signal ignored at its start ignored, as nohup asks.
        struct sigaction defaults = {};
        defaults.sa_handler = SIG_DFL;
        sigemptyset(&defaults.sa_mask);
        for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &defaults, nullptr);
    });
    process.start(bridge(), arguments);
    const bool started = process.waitForStarted(5000);
    if (writer >= 0) ::close(writer);
    return started;
}

// Whether the process still runs (an ended child stays a zombie until the event loop reaps it).
bool running(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state > 1 && state < line.size() && line[state] != 'Z' && line[state] != 'X';
}

void endBridge(pid_t pid, Ending ending) {
    if (ending == Ending::storm) {
        // Up to a hundred within a second, each of the three in turn, as a person pressing Ctrl+C again and
        // again and a session's end after a terminal's send them, for as long as it runs.
        const int kinds[] = {SIGTERM, SIGINT, SIGHUP};
        for (int i = 0; i < 100 && running(pid) && ::kill(pid, kinds[i % 3]) == 0; ++i) ::usleep(10000);
        return;
    }
    if (const int s = signalOf(ending)) ::kill(pid, s);
}

class ClipboardSeams : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qputenv("QUENMAR_CLIPBOARD_HOLD_BOUND_MS", QByteArray::number(kBoundMs)); }
    static void TearDownTestSuite() { qunsetenv("QUENMAR_CLIPBOARD_HOLD_BOUND_MS"); }

    void run(const Row& row) {
        SCOPED_TRACE(::testing::Message() << name(row.ending) << ", " << name(row.moment) << ", "
                                          << name(row.manager) << ", " << name(row.later));
        std::optional<TakeoverManager> manager;
        if (row.manager != Manager::none) {
            if (!QFileInfo::exists(testBinary(QStringLiteral("quenmar_takeover_manager")))) {
                ADD_FAILURE() << "the stand-in clipboard manager is not built";
                return;
            }
            manager.emplace(row.manager == Manager::takesCopiesLate);
            ASSERT_TRUE(manager->started());
        }
        auto d = desktop();
        std::optional<ClipboardOwner> owner;
        owner.emplace(kMine);
        ASSERT_TRUE(owner->started());
        ASSERT_TRUE(waitUntil([&] { return d.pasteboard->string() == QString::fromUtf8(kMine); }, 10.0));

        // Busy when the paste keys come: it pastes once the test says.
        HostileTarget target({QStringLiteral("--paste-when-told"), QStringLiteral("--read-only-a11y"),
                              QStringLiteral("--text"), kText, QStringLiteral("--select"),
                              QStringLiteral("SELECTME")});
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(target.bringToFront());
        const pid_t editor = pid_t(target.pid());

        QProcess first;
        ASSERT_TRUE(startBridge(
            first,
            {QStringLiteral("replace-selection"), QStringLiteral("--replacement"), QStringLiteral("DONE")},
            row.ending == Ending::closedOutput));
        ASSERT_TRUE(waitUntil(
            [&] {
                return first.state() == QProcess::Running && d.pasteboard->string() == QStringLiteral("DONE");
            },
            20.0))
            << first.readAllStandardError().toStdString();
        // The program that copied the person's contents has gone: only the hold (or a manager) has them.
        owner.reset();
        // The bridge posts the paste keys right after staging, and the editor tells nothing of keys it holds:
        // give them time to arrive before it is told to paste.
        waitUntil([] { return false; }, 1.0);

        const pid_t pid = pid_t(first.processId());
        QElapsedTimer sinceEnding;
        switch (row.moment) {
            case Moment::before:
                ::kill(editor, SIGUSR1);
                ASSERT_TRUE(waitUntil([&] { return target.text() == kRewritten; }, 10.0));
                sinceEnding.start();
                break;
            case Moment::at:
                ::kill(editor, SIGUSR1);
                sinceEnding.start();
                endBridge(pid, row.ending);
                break;
            case Moment::after:
                sinceEnding.start();
                endBridge(pid, row.ending);
                break;
        }
        const bool signalled = signalOf(row.ending) != 0;
        const double endsWithin = signalled ? 15.0 : kBoundMs / 1000.0 + 15.0;
        const bool ended = waitUntil([&] { return first.state() == QProcess::NotRunning; }, endsWithin);
        const qint64 tookMs = sinceEnding.elapsed();
        if (!ended) {
            first.kill();
            first.waitForFinished(5000);
        }
        ASSERT_TRUE(ended) << "the bridge did not end";
        if (signalled) {
            EXPECT_LT(tookMs, kGoneWithinMs);
            EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);
            EXPECT_EQ(first.exitCode(), signalOf(row.ending)) << first.readAllStandardError().toStdString();
        } else if (row.ending == Ending::closedOutput) {
            EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(first.exitCode(), 1);
            EXPECT_EQ(
                first.readAllStandardError(),
                QByteArray("Quenmar macOS bridge: Standard output could not be written: Broken pipe.\n"));
        } else {
            EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
        }
        if (row.moment == Moment::after) ::kill(editor, SIGUSR1);
        EXPECT_TRUE(waitUntil([&] { return target.text() == kRewritten; }, 10.0))
            << target.text().value_or(QStringLiteral("(none)")).toStdString();

        // While the hold still stands (well within the bound), the next thing happens.
        QElapsedTimer laterStarted;
        laterStarted.start();
        const QByteArray next = "copied next";
        std::optional<ClipboardOwner> nextOwner;
        switch (row.later) {
            case Later::nothing:
                break;
            case Later::read: {
                // Read through the copy key: the editor is not asked for its text.
                const auto read = runProgram(bridge(), {QStringLiteral("read-selection")}, {}, 30.0);
                ASSERT_TRUE(read);
                EXPECT_NE(read->out, kMine + "\n") << "the person's clipboard was read as the selection";
                if (read->exitCode != 0) declinedTruly(read->err);
                break;
            }
            case Later::rewrite: {
                const auto rewrite = runProgram(bridge(),
                                                {QStringLiteral("replace-selection"),
                                                 QStringLiteral("--replacement"), QStringLiteral("AGAIN")},
                                                {}, 30.0);
                ASSERT_TRUE(rewrite);
                // Told truly: a rewrite reported done is in the document once; one declined left it alone.
                const QString now = target.text().value_or(QString());
                if (rewrite->exitCode == 0) {
                    EXPECT_EQ(now.count(QStringLiteral("AGAIN")), 1) << now.toStdString();
                } else {
                    EXPECT_EQ(now, kRewritten) << rewrite->err.toStdString();
                    declinedTruly(rewrite->err);
                }
                break;
            }
            case Later::personCopies:
                nextOwner.emplace(next);
                ASSERT_TRUE(nextOwner->started());
                break;
        }

        // The document never takes the person's clipboard, a doubled rewrite, or another one.
        const auto text = target.text().value_or(QString());
        EXPECT_FALSE(text.contains(QString::fromUtf8(kMine))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("DONEDONE"))) << text.toStdString();
        if (row.later != Later::rewrite) {
            EXPECT_EQ(text, kRewritten);
        }

        // The person's clipboard is back by the bound (or their newer copy stays), served to anyone.
        const QString expected = QString::fromUtf8(row.later == Later::personCopies ? next : kMine);
        EXPECT_TRUE(waitUntil([&] { return d.pasteboard->string() == expected; }, kBackWithin))
            << d.pasteboard->string().value_or(QStringLiteral("(none)")).toStdString();
        EXPECT_EQ(clipboardTextReadElsewhere(), expected.toUtf8());

        // Someone copies next: whoever kept the person's contents lets go.
        if (!nextOwner) nextOwner.emplace(next);
        EXPECT_TRUE(waitUntil([] { return clipboardKeepers().isEmpty(); }, 10.0));
    }
};

// How it ends, and when the editor pastes.
TEST_F(ClipboardSeams, EveryEndingAndEveryPasteMoment) {
    const Row rows[] = {
        {Ending::lives, Moment::before, Manager::none},
        {Ending::closedOutput, Moment::before, Manager::none},
        {Ending::term, Moment::at, Manager::none},
        {Ending::term, Moment::after, Manager::none},
        {Ending::interrupt, Moment::after, Manager::none},
        {Ending::hangUp, Moment::after, Manager::none},
        {Ending::storm, Moment::at, Manager::none},
        {Ending::storm, Moment::after, Manager::none},
    };
    for (const Row& row : rows) run(row);
}

// What comes next while the hold still stands after the bridge ended: a read, a rewrite, the person's copy.
TEST_F(ClipboardSeams, ALaterOperationAfterTheEnding) {
    const Row rows[] = {
        {Ending::term, Moment::after, Manager::none, Later::read},
        {Ending::term, Moment::after, Manager::none, Later::rewrite},
        {Ending::term, Moment::after, Manager::none, Later::personCopies},
        {Ending::lives, Moment::before, Manager::none, Later::rewrite},
    };
    for (const Row& row : rows) run(row);
}

// The same with a clipboard manager that takes every copy over: the staged rewrite, the person's contents
// as they come back, and the copy of the keeper in its turn. The bridge's read of the editor's copy sees the
// manager's takeover of it as late as a loaded machine makes it: the manager has no window of its own, so
// its takeover is still the editor's copy.
TEST_F(ClipboardSeams, WithAManagerThatTakesCopiesOver) {
    const Row rows[] = {
        {Ending::lives, Moment::before, Manager::takesCopies},
        {Ending::term, Moment::at, Manager::takesCopies},
        {Ending::storm, Moment::after, Manager::takesCopies},
        {Ending::term, Moment::after, Manager::takesCopies, Later::rewrite},
        {Ending::term, Moment::after, Manager::takesCopies, Later::personCopies},
    };
    for (const Row& row : rows) run(row);
}

// The same with a manager that answers each request a tenth and a half late: whatever of ours asks it waits
// in its queue, and so does the editor's paste behind it. Our reads leave at most one request there.
TEST_F(ClipboardSeams, WithAManagerThatAnswersLate) {
    const Row rows[] = {
        {Ending::lives, Moment::before, Manager::takesCopiesLate},
        {Ending::term, Moment::at, Manager::takesCopiesLate},
        {Ending::term, Moment::after, Manager::takesCopiesLate, Later::rewrite},
        {Ending::term, Moment::after, Manager::takesCopiesLate, Later::personCopies},
    };
    for (const Row& row : rows) run(row);
}

}  // namespace
}  // namespace quenmar::clipboard_seams_test
