// The clipboard hold's seams, one table: the bridge replaces a selection in a busy editor (it pastes only
// when the test says) and is ended every way a terminal or a session ends it, the editor pasting before, as
// or after it ends, with no clipboard manager or one of several kinds; then, while the hold still stands,
// nothing more happens, another bridge reads or rewrites, or the person copies. Every row asserts the same
// four things: the document holds the rewrite once (never the person's clipboard, never a doubled or later
// rewrite), the person's clipboard (or the newer copy they made meanwhile) is back by the hold's bound and
// served to anyone, the outcome is told truly (the exit status of the way it ended, a later operation's
// refusal), and the bridge is gone within a second of its ending (by itself: by the bound).
//
// The person's copies are made by the person's hand: Ctrl+C pressed through XTest, as an assistive tool
// types, in a program whose window has the keyboard focus (the editor, or a program of its own that copies
// on the key: quick, answering each request 1.5 s late, a megabyte sent in pieces, or text equal to the
// rewrite). A program that takes the clipboard without any key is what a clipboard manager or a script
// does, never the person's copy; nor is one after a press of theirs that copies nothing (Shift, Escape, a
// click on the editor's menu bar or on the desktop's background, the hot key), pressed while the paste is
// awaited, in front of an editor that then owns what it pasted. The managers: one that takes every copy over
// at once, one that answers late, one that keeps plain text only
// (our private types and the "awaited" mark are dropped), one that takes each copy over 0.7 s or 1.2 s after
// it was made (also the person's contents the read put back, after the rewrite was staged), and two of them
// fighting over every copy.
//
// A row is played in the order things happen, each column's part a step of its own (Play): the managers and
// the person's clipboard, the editor and the program the person copies in next, the first bridge until its
// rewrite is staged, the ending and the paste, the person's press, the next thing, and the checks.
//
// The bound is shortened for the table (QUENMAR_CLIPBOARD_HOLD_BOUND_MS), which the bridge hands on to
// whoever keeps the clipboard after it: 3 s, 5 s where the person copies (their copy must come well before
// it), 8 s where a later rewrite runs while the first paste is still awaited (the editor, told to paste after
// that rewrite, must still find the first one).
//
// Left out, and why:
// - SIGKILL and SIGSTOP cannot be caught: nothing is handed over, the clipboard is left to no one, and no
//   row could hold. The same for a power cut or the X server ending.
// - Quit ends the tray program, not the bridge; the tray's Quit takes the same ending as its TERM (one
//   road for both, see ProgramEndingDesktopTest), and starting the tray per row would cost more than this
//   whole table, so Quit is proven there (with the tray's QUIT).
// - INT, HUP and QUIT take the road TERM takes (one handler, told apart only by the status): each is a row
//   with no manager only, QUIT also with a manager (its default action hands nothing over, unlike the
//   others'); the managers' rows are TERM's (and a storm's). ALRM has BridgeAlarmDesktopTest.
// - With a manager, TERM after the paste with nothing later is the first half of the rows with a later
//   rewrite and with the person's copy, which assert the same and more: it is not a row of its own.
// - A paste before the ending ends the bridge by itself (the paste seen, status 0): a signal after it meets
//   no hold, so "before" is a row of the living bridge (and of the closed output, with no manager) only.
// - A manager that answers every request late has the rows that differ for it: the living bridge, TERM as
//   the editor pastes, and TERM followed by a later rewrite or the person's copy. The storm and the other
//   signals take TERM's road, as above.
// - The person's copy: each kind after TERM while the paste is awaited, with no manager (a manager takes a
//   quick copy over at once, which is the other program's row in the managers' column; it cannot take the
//   slow or the large one over in its second, so they stand as without one). While the bridge lives only the
//   kinds a look at the clipboard can take for ours (slow to answer, large, equal to the rewrite) and the
//   target's own; the editor then never pastes (a paste after their copy pastes that copy, as they asked).
// - The keeper's own ending: TERM only (INT and HUP take its road), after the bridge's TERM while the paste
//   is awaited, with no manager and with one that takes copies over.
// - A read while managers take the editor's copy over: one bridge read per manager kind, with no rewrite
//   before it (a read during a hold is the table's "later read" row).

#include "DesktopFixture.h"
#include "platform/Pasteboard.h"
#include "platform/linux/X11Workspace.h"
#include "selection/BridgeError.h"
#include "support/GTestQtPrinters.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <vector>

namespace quenmar::clipboard_seams_test {
namespace {

using namespace quenmar::desktoptest;

const QString kText = QStringLiteral("Intro SELECTME tail.");
const QString kRewritten = QStringLiteral("Intro DONE tail.");
const QByteArray kMine = QStringLiteral("PERSONAL-CLIP \u2713").toUtf8();
// What the person copies by hand in another program.
const QByteArray kTheirCopy = QStringLiteral("copied by hand \u2713").toUtf8();
// A large copy: a megabyte, sent in pieces of 64 KiB.
constexpr int kLargeCopyBytes = 1024 * 1024;
// The hold's bound for most rows, and how much later than it the person's clipboard may come back on a
// loaded machine.
constexpr int kBoundMs = 3000;
constexpr int kBackLateMs = 3000;
// A second, and room for a sanitizer build on a loaded machine handing the clipboard over.
constexpr qint64 kGoneWithinMs = 1500;

enum class Ending { lives, term, interrupt, hangUp, quit, storm, closedOutput, keeperTerm };
// When the editor pastes: before the ending, as it comes, after it, once the later operation is over, or
// never while anything of ours holds the clipboard.
enum class Moment { before, at, after, afterLater, never };
enum class Manager {
    none,
    takesCopies,
    takesCopiesLate,
    textOnly,
    takesOver700,
    takesOver1200,
    takesOursOver700,
    twoFighting
};
// What comes next while the hold still stands: nothing, a read, a rewrite (once the editor pasted, or while
// its paste is awaited), or the person's copy by hand (in the editor, in another program, in one that
// answers late, a large one, one equal to the rewrite).
enum class Later {
    nothing,
    read,
    rewrite,
    rewriteWhileAwaited,
    copyInTarget,
    copyInOther,
    copySlow,
    copyLarge,
    copyLikeRewrite
};

// The editor: busy until told to paste, read through accessibility; the same, then owning what it pasted; or
// showing no selection, so that the bridge reads it with its copy key and puts the person's contents back
// right before it stages the rewrite.
enum class Editor { busy, ownsWhatItPastes, readByItsCopyKey };
// A press of the person's that copies nothing, while the paste is awaited.
enum class Press { none, shift, escape, clickOnMenuBar, clickOnBackground, hotKey };

const char* name(Editor e) {
    switch (e) {
        case Editor::busy:
            return "a busy editor";
        case Editor::ownsWhatItPastes:
            return "an editor that owns what it pasted";
        case Editor::readByItsCopyKey:
            return "an editor read by its copy key";
    }
    return "";
}
const char* name(Press p) {
    switch (p) {
        case Press::none:
            return "no press";
        case Press::shift:
            return "Shift pressed while the paste is awaited";
        case Press::escape:
            return "Escape pressed while the paste is awaited";
        case Press::clickOnMenuBar:
            return "a click on the editor's menu bar while the paste is awaited";
        case Press::clickOnBackground:
            return "a click on the desktop's background while the paste is awaited";
        case Press::hotKey:
            return "the hot key pressed while the paste is awaited";
    }
    return "";
}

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
        case Ending::quit:
            return "QUIT";
        case Ending::storm:
            return "a storm of signals";
        case Ending::closedOutput:
            return "SIGPIPE (its output's reader gone)";
        case Ending::keeperTerm:
            return "TERM, then the keeper's TERM";
    }
    return "";
}
const char* name(Moment m) {
    switch (m) {
        case Moment::before:
            return "pasted before";
        case Moment::at:
            return "pasted as it ends";
        case Moment::after:
            return "pasted after";
        case Moment::afterLater:
            return "pasted after the later operation";
        case Moment::never:
            return "not pasted";
    }
    return "";
}
const char* name(Manager m) {
    switch (m) {
        case Manager::none:
            return "no manager";
        case Manager::takesCopies:
            return "a manager";
        case Manager::takesCopiesLate:
            return "a late manager";
        case Manager::textOnly:
            return "a manager keeping text only";
        case Manager::takesOver700:
            return "a manager taking copies over 0.7 s late";
        case Manager::takesOver1200:
            return "a manager taking copies over 1.2 s late";
        case Manager::takesOursOver700:
            return "a manager taking copies over 0.7 s late, ours too";
        case Manager::twoFighting:
            return "two managers fighting";
    }
    return "";
}
const char* name(Later l) {
    switch (l) {
        case Later::nothing:
            return "nothing later";
        case Later::read:
            return "a later read";
        case Later::rewrite:
            return "a later rewrite";
        case Later::rewriteWhileAwaited:
            return "a later rewrite while the paste is awaited";
        case Later::copyInTarget:
            return "the person copies in the editor";
        case Later::copyInOther:
            return "the person copies in another program";
        case Later::copySlow:
            return "the person copies in a program that answers 1.5 s late";
        case Later::copyLarge:
            return "the person copies a megabyte";
        case Later::copyLikeRewrite:
            return "the person copies the rewrite's text";
    }
    return "";
}

bool personCopies(Later l) {
    return l == Later::copyInTarget || l == Later::copyInOther || l == Later::copySlow ||
           l == Later::copyLarge || l == Later::copyLikeRewrite;
}

// The large copy's text, as targets/HostileClipboardOwner.c makes it for --text-bytes.
QByteArray numberedLines(int bytes) {
    QByteArray all;
    all.reserve(bytes + 64);
    for (int line = 1; all.size() < bytes; ++line)
        all += QStringLiteral("line %1 of the person's large copy\n")
                   .arg(line, 7, 10, QLatin1Char('0'))
                   .toUtf8();
    all.truncate(bytes);
    return all;
}

// Whether another program reads exactly `expected` from the clipboard (told short when it does not).
::testing::AssertionResult servedElsewhere(const QByteArray& expected) {
    const auto read = clipboardTextReadElsewhere();
    if (read == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "another program read "
           << (read ? "\"" + read->left(80).toStdString() + (read->size() > 80 ? "…" : "") + "\""
                    : std::string("nothing"))
           << " (" << (read ? read->size() : 0) << " bytes), not \"" << expected.left(80).toStdString()
           << (expected.size() > 80 ? "…" : "") << "\" (" << expected.size() << " bytes)";
}

// Who holds the clipboard now, for a failure's message: its owner's programs by name, or nobody.
std::string clipboardOwner(platform::Pasteboard& pasteboard) {
    QStringList names;
    for (const std::int32_t pid : pasteboard.ownerProcesses()) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        names << (comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll().trimmed()) : QString()) +
                     QLatin1Char(' ') + QString::number(pid);
    }
    return names.isEmpty() ? std::string("nobody") : names.join(QStringLiteral(", ")).toStdString();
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
        case Ending::keeperTerm:
            return SIGTERM;
        case Ending::interrupt:
            return SIGINT;
        case Ending::hangUp:
            return SIGHUP;
        case Ending::quit:
            return SIGQUIT;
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
    Editor editor = Editor::busy;
    Press press = Press::none;
};

// The hold's bound for a row: room for the person's copy well before it, or for a later rewrite that waits
// for the first paste and declines before the editor pastes.
int boundFor(const Row& row) {
    if (row.later == Later::rewriteWhileAwaited) return 8000;
    if (personCopies(row.later)) return 5000;
    return kBoundMs;
}

QString bridge() {
    return QStringLiteral(QUENMAR_BIN_DIR "/quenmar-macos-bridge");
}

// A clipboard manager that takes every new copy over (targets/TakeoverClipboardManager.c).
class TakeoverManager {
public:
    explicit TakeoverManager(const QStringList& arguments) {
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
    std::int32_t pid() const { return std::int32_t(process_.processId()); }

private:
    QProcess process_;
    bool started_ = false;
};

// The managers of a row.
class Managers {
public:
    explicit Managers(Manager kind) {
        switch (kind) {
            case Manager::none:
                break;
            case Manager::takesCopies:
                add({});
                break;
            case Manager::takesCopiesLate:
                // Each answer a tenth and a half late: the person's copy (a dozen types) is still read within
                // the time a save may take, and every copy it takes over comes well after its owner's.
                add({QStringLiteral("--delay"), QStringLiteral("150")});
                break;
            case Manager::textOnly:
                add({QStringLiteral("--text-only")});
                break;
            // Late with what it read when the copy came, leaving our marked items alone as most managers
            // do, or taking them over too.
            case Manager::takesOver700:
                add({QStringLiteral("--takeover-after"), QStringLiteral("700"),
                     QStringLiteral("--respect-markers")});
                break;
            case Manager::takesOver1200:
                add({QStringLiteral("--takeover-after"), QStringLiteral("1200"),
                     QStringLiteral("--respect-markers")});
                break;
            case Manager::takesOursOver700:
                add({QStringLiteral("--takeover-after"), QStringLiteral("700")});
                break;
            case Manager::twoFighting:
                add({});
                add({});
                break;
        }
    }
    bool any() const { return !managers_.empty(); }
    bool started() const {
        for (const auto& m : managers_) {
            if (!m->started()) return false;
        }
        return true;
    }
    // Whether one of them owns the clipboard, its owner's processes being `owners`.
    bool own(const QList<std::int32_t>& owners) const {
        for (const auto& m : managers_) {
            if (owners.contains(m->pid())) return true;
        }
        return false;
    }

private:
    void add(const QStringList& arguments) {
        managers_.push_back(std::make_unique<TakeoverManager>(arguments));
    }
    std::vector<std::unique_ptr<TakeoverManager>> managers_;
};

// Starts the bridge; with `outputReaderGone`, its standard output is a pipe nobody reads any more; with
// `errorFile`, its standard error (which a keeper it starts inherits) goes to that file.
bool startBridge(QProcess& process, const QStringList& arguments, bool outputReaderGone,
                 const QString& errorFile = {}) {
    int ends[2] = {-1, -1};
    if (outputReaderGone) {
        if (::pipe2(ends, O_CLOEXEC) != 0) return false;
        ::close(ends[0]);
    }
    const int writer = ends[1];
    if (!errorFile.isEmpty()) process.setStandardErrorFile(errorFile);
    process.setChildProcessModifier([writer] {
        if (writer >= 0) ::dup2(writer, STDOUT_FILENO);
        // Started as a shell starts a program in the foreground: the ending signals at their defaults. This
        // process's own may not be (started in the background by a shell without job control, it ignores
        // INT), and the bridge keeps a signal ignored at its start ignored, as nohup asks.
        struct sigaction defaults = {};
        defaults.sa_handler = SIG_DFL;
        sigemptyset(&defaults.sa_mask);
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(s, &defaults, nullptr);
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

// Waits until `elapsed` has run `ms` milliseconds, the event loop turning: past a bound, to show that
// nothing undoes what stands then.
void waitPast(const QElapsedTimer& elapsed, qint64 ms) {
    waitUntil([&] { return elapsed.elapsed() >= ms; }, double(ms) / 1000.0 + 1.0);
}

class ClipboardSeams : public ::testing::Test {
protected:
    static void TearDownTestSuite() { qunsetenv("QUENMAR_CLIPBOARD_HOLD_BOUND_MS"); }

    // The managers started, the person's clipboard copied and, where managers run, taken over by one.
    void startWithThePersonsClipboard(const Managers& managers, std::optional<ClipboardOwner>& owner) {
        if (managers.any()) {
            ASSERT_TRUE(QFileInfo::exists(testBinary(QStringLiteral("quenmar_takeover_manager"))))
                << "the stand-in clipboard manager is not built";
            ASSERT_TRUE(managers.started());
        }
        auto d = desktop();
        owner.emplace(kMine);
        ASSERT_TRUE(owner->started());
        ASSERT_TRUE(waitUntil([&] { return d.pasteboard->string() == QString::fromUtf8(kMine); }, 10.0));
        // A manager's takeover of it, late or fought over, is over before the bridge starts.
        if (managers.any()) {
            ASSERT_TRUE(waitUntil([&] { return managers.own(d.pasteboard->ownerProcesses()); }, 10.0));
        }
    }

    // One row, played in the order things happen: each step is one column's part.
    struct Play {
        explicit Play(const Row& played) : row(played) {}

        const Row& row;
        const int boundMs = boundFor(row);
        platform::Desktop d = desktop();
        std::optional<Managers> managers;
        std::optional<ClipboardOwner> owner;
        std::optional<HostileTarget> target;
        pid_t editor = 0;
        unsigned long editorWindow = 0;
        std::optional<CopyingProgram> other;  // the program the person copies in next
        QTemporaryDir dir;
        QString errors;  // the bridge's (and its keeper's) standard error, where kept
        QProcess first;
        QElapsedTimer sinceStaged, sinceEnding;
        std::optional<QByteArray> theirs;  // the person's newer copy, which stays
        QByteArray laterTold;              // what a later rewrite said, for a failure's message

        bool signalled() const { return signalOf(row.ending) != 0; }
        // The bridge that lives on while the later thing happens: its end is waited for after it.
        bool livesOn() const { return row.ending == Ending::lives && row.moment != Moment::before; }

        // The managers started, the person's clipboard copied and, where managers run, taken over by one.
        void managersAndThePersonsClipboard() {
            qputenv("QUENMAR_CLIPBOARD_HOLD_BOUND_MS", QByteArray::number(boundMs));
            managers.emplace(row.manager);
            if (managers->any()) {
                ASSERT_TRUE(QFileInfo::exists(testBinary(QStringLiteral("quenmar_takeover_manager"))))
                    << "the stand-in clipboard manager is not built";
                ASSERT_TRUE(managers->started());
            }
            owner.emplace(kMine);
            ASSERT_TRUE(owner->started());
            ASSERT_TRUE(waitUntil([&] { return d.pasteboard->string() == QString::fromUtf8(kMine); }, 10.0));
            // A manager's takeover of it, late or fought over, is over before the bridge starts.
            if (managers->any()) {
                ASSERT_TRUE(waitUntil([&] { return managers->own(d.pasteboard->ownerProcesses()); }, 10.0));
            }
        }

        // Busy when the paste keys come: it pastes once the test says. Then the program the person copies in
        // next, already running as programs one works in are.
        void editorAndOtherPrograms() {
            QStringList arguments = {QStringLiteral("--paste-when-told"),
                                     QStringLiteral("--read-only-a11y"),
                                     QStringLiteral("--text"),
                                     kText,
                                     QStringLiteral("--select"),
                                     QStringLiteral("SELECTME")};
            if (row.editor == Editor::ownsWhatItPastes) arguments << QStringLiteral("--own-pasted");
            if (row.editor == Editor::readByItsCopyKey) arguments << QStringLiteral("--hide-selection");
            target.emplace(arguments);
            ASSERT_TRUE(target->started());
            ASSERT_TRUE(row.editor == Editor::readByItsCopyKey
                            ? target->bringToFront(QStringLiteral("Hostile first"), 10.0, false)
                            : target->bringToFront());
            editor = pid_t(target->pid());
            const auto window = static_cast<platform::X11Workspace*>(d.workspace)->windowOf(editor);
            ASSERT_TRUE(window);
            editorWindow = *window;
            switch (row.later) {
                case Later::copyInOther:
                    other.emplace(QStringList{QStringLiteral("--text"), QString::fromUtf8(kTheirCopy)});
                    break;
                case Later::copySlow:
                    other.emplace(QStringList{QStringLiteral("--text"), QString::fromUtf8(kTheirCopy),
                                              QStringLiteral("--delay"), QStringLiteral("1.5")});
                    break;
                case Later::copyLarge:
                    other.emplace(QStringList{QStringLiteral("--text-bytes"),
                                              QString::number(kLargeCopyBytes), QStringLiteral("--incr"),
                                              QString::number(64 * 1024)});
                    break;
                case Later::copyLikeRewrite:
                    other.emplace(QStringList{QStringLiteral("--text"), QStringLiteral("DONE")});
                    break;
                default:
                    break;
            }
            if (other) {
                ASSERT_TRUE(other->started());
            }
        }

        // The first bridge, until its rewrite stands on the clipboard and its paste keys have gone. With the
        // keeper's own ending, its standard error (the bridge's) is kept to be read.
        void theRewriteStaged() {
            if (row.ending == Ending::keeperTerm) errors = dir.filePath(QStringLiteral("stderr"));
            ASSERT_TRUE(startBridge(first,
                                    {QStringLiteral("replace-selection"), QStringLiteral("--replacement"),
                                     QStringLiteral("DONE")},
                                    row.ending == Ending::closedOutput, errors));
            ASSERT_TRUE(waitUntil(
                [&] {
                    return first.state() == QProcess::Running &&
                           d.pasteboard->string() == QStringLiteral("DONE");
                },
                20.0))
                << first.readAllStandardError().toStdString();
            // The hold's bound counts from about now (the paste keys follow the staging at once).
            sinceStaged.start();
            // The program that copied the person's contents has gone: only the hold (or a manager) has them.
            owner.reset();
            // The bridge posts the paste keys right after staging, and the editor tells nothing of keys it
            // holds: give them time to arrive before it is told to paste.
            waitUntil([] { return false; }, 1.0);
        }

        // The bridge ended as the row says, the editor pasting before, as or after it.
        void theEnding() {
            // Still running: a signal to no process would reach this one's whole group.
            const pid_t pid = pid_t(first.processId());
            ASSERT_GT(pid, 0) << "the bridge ended before its paste: "
                              << first.readAllStandardError().toStdString();
            switch (row.moment) {
                case Moment::before:
                    ::kill(editor, SIGUSR1);
                    ASSERT_TRUE(waitUntil([&] { return target->text() == kRewritten; }, 10.0))
                        << target->text().value_or(QStringLiteral("(none)")).toStdString();
                    sinceEnding.start();
                    break;
                case Moment::at:
                    ::kill(editor, SIGUSR1);
                    sinceEnding.start();
                    endBridge(pid, row.ending);
                    break;
                case Moment::after:
                case Moment::afterLater:
                case Moment::never:
                    sinceEnding.start();
                    endBridge(pid, row.ending);
                    break;
            }
            if (!livesOn()) {
                ASSERT_NO_FATAL_FAILURE(theBridgeGone());
            }
            // The keeper the bridge left is ended too, as a session's end or a kill ends the person's
            // processes.
            if (row.ending == Ending::keeperTerm) {
                const QList<int> keepers = clipboardKeepers();
                ASSERT_FALSE(keepers.isEmpty()) << "no keeper serves the awaited paste";
                for (const int keeper : keepers) ::kill(keeper, SIGTERM);
            }
        }

        // The bridge is gone in time, with the status of the way it ended.
        void theBridgeGone() {
            const double endsWithin = signalled() ? 15.0 : boundMs / 1000.0 + 15.0;
            const bool ended = waitUntil([&] { return first.state() == QProcess::NotRunning; }, endsWithin);
            const qint64 tookMs = sinceEnding.elapsed();
            if (!ended) {
                first.kill();
                first.waitForFinished(5000);
            }
            ASSERT_TRUE(ended) << "the bridge did not end";
            if (signalled()) {
                EXPECT_LT(tookMs, kGoneWithinMs);
                EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);
                EXPECT_EQ(first.exitCode(), signalOf(row.ending))
                    << first.readAllStandardError().toStdString();
            } else if (row.ending == Ending::closedOutput) {
                EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(first.exitCode(), 1);
                EXPECT_EQ(
                    first.readAllStandardError(),
                    QByteArray("Quenmar macOS bridge: Standard output could not be written: Broken pipe.\n"));
            } else {
                // By itself: the paste seen (before, or after a later operation), or not seen by the bound.
                EXPECT_LT(sinceStaged.elapsed(), boundMs + 2500);
                EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(first.exitCode(), row.moment == Moment::never ? 3 : 0)
                    << first.readAllStandardError().toStdString();
            }
        }

        // A press of the person's that copies nothing, while the paste is still awaited; then the editor's
        // paste where it comes after the ending.
        void thePressAndThePaste() {
            QStringList press;
            switch (row.press) {
                case Press::none:
                    break;
                case Press::shift:
                    press = {QStringLiteral("key"), QStringLiteral("shift")};
                    break;
                case Press::escape:
                    press = {QStringLiteral("key"), QStringLiteral("Escape")};
                    break;
                case Press::hotKey:
                    ASSERT_TRUE(pressTheHotKey());
                    break;
                case Press::clickOnMenuBar:
                    // The empty end of its menu bar, right of its one menu.
                    press = {QStringLiteral("mousemove"),
                             QStringLiteral("--window"),
                             QString::number(editorWindow),
                             QStringLiteral("150"),
                             QStringLiteral("10"),
                             QStringLiteral("click"),
                             QStringLiteral("1")};
                    break;
                case Press::clickOnBackground:
                    press = {QStringLiteral("mousemove"), QStringLiteral("1270"), QStringLiteral("10"),
                             QStringLiteral("click"), QStringLiteral("1")};
                    break;
            }
            if (!press.isEmpty()) {
                const auto pressed = runProgram(QStringLiteral("xdotool"), press);
                ASSERT_TRUE(pressed && pressed->exitCode == 0);
            }
            if (row.moment == Moment::after) ::kill(editor, SIGUSR1);
            if (row.moment != Moment::afterLater && row.moment != Moment::never) {
                EXPECT_TRUE(waitUntil([&] { return target->text() == kRewritten; }, 10.0))
                    << target->text().value_or(QStringLiteral("(none)")).toStdString();
            }
        }

        // While the hold still stands (well within the bound), the next thing happens.
        void theNextThing() {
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
                case Later::rewrite:
                case Later::rewriteWhileAwaited: {
                    const auto rewrite =
                        runProgram(bridge(),
                                   {QStringLiteral("replace-selection"), QStringLiteral("--replacement"),
                                    QStringLiteral("AGAIN")},
                                   {}, 30.0);
                    ASSERT_TRUE(rewrite);
                    laterTold = rewrite->err;
                    // Told truly: a rewrite reported done is in the document once; one declined left it
                    // alone. While the first paste is awaited it cannot be done (its own paste keys wait
                    // behind it).
                    const QString now = target->text().value_or(QString());
                    if (row.later == Later::rewriteWhileAwaited) {
                        EXPECT_NE(rewrite->exitCode, 0) << rewrite->out.toStdString();
                        EXPECT_EQ(now, kText);
                        declinedTruly(rewrite->err);
                    } else if (rewrite->exitCode == 0) {
                        EXPECT_EQ(now.count(QStringLiteral("AGAIN")), 1) << now.toStdString();
                    } else {
                        EXPECT_EQ(now, kRewritten) << rewrite->err.toStdString();
                        declinedTruly(rewrite->err);
                    }
                    break;
                }
                case Later::copyInTarget:
                    // Everything in the editor, copied there.
                    theirs = target->text().value_or(QString()).toUtf8();
                    ASSERT_TRUE(
                        simulateUserKeys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}, editorWindow));
                    ASSERT_TRUE(waitUntil(
                        [&] { return d.pasteboard->string() == QString::fromUtf8(*theirs); }, 10.0));
                    break;
                case Later::copyInOther:
                case Later::copySlow:
                case Later::copyLarge:
                case Later::copyLikeRewrite:
                    theirs = row.later == Later::copyLarge         ? numberedLines(kLargeCopyBytes)
                             : row.later == Later::copyLikeRewrite ? QByteArray("DONE")
                                                                   : kTheirCopy;
                    ASSERT_TRUE(other->copyByHand());
                    break;
            }
            // A copy at the bound or after it shows nothing: it must come well before.
            if (theirs) {
                ASSERT_LT(sinceStaged.elapsed(), boundMs - 500)
                    << "the person's copy came too late to show anything";
            }
            if (row.moment == Moment::afterLater) {
                ::kill(editor, SIGUSR1);
                EXPECT_TRUE(waitUntil([&] { return target->text() == kRewritten; }, 10.0))
                    << target->text().value_or(QStringLiteral("(none)")).toStdString();
            }
            if (livesOn()) {
                ASSERT_NO_FATAL_FAILURE(theBridgeGone());
            }
        }

        // The document never takes the person's clipboard, a doubled rewrite, or another one; the person's
        // clipboard, or their newer copy, stands; whatever of ours kept it lets go once someone copies next.
        void theChecks() {
            const auto text = target->text().value_or(QString());
            EXPECT_FALSE(text.contains(QString::fromUtf8(kMine))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("DONEDONE"))) << text.toStdString();
            if (row.moment == Moment::never) {
                EXPECT_EQ(text, kText);
            } else if (row.later != Later::rewrite) {
                EXPECT_EQ(text, kRewritten);
            }

            if (row.ending == Ending::keeperTerm && row.manager == Manager::none) {
                // Nobody can keep the person's contents once the keeper is gone: it puts them back at the
                // bound, ends, and says so on its standard error, which the bridge's caller reads.
                EXPECT_TRUE(waitUntil([] { return clipboardKeepers().isEmpty(); },
                                      std::max(0.0, double(boundMs + 2000 - sinceStaged.elapsed()) / 1000.0)))
                    << "the keeper outlived its bound";
                EXPECT_NE(d.pasteboard->string(), QStringLiteral("DONE")) << "the rewrite stayed for good";
                QFile told(errors);
                EXPECT_TRUE(told.open(QIODevice::ReadOnly) && !told.readAll().trimmed().isEmpty())
                    << "the keeper ended without a word";
            } else if (theirs) {
                // Their copy stands past the bound, whoever looks at it then, and anyone reads it.
                waitPast(sinceStaged, boundMs + 2500);
                EXPECT_TRUE(servedElsewhere(*theirs));
            } else {
                // The person's clipboard is back by the bound, served to anyone.
                const QString expected = QString::fromUtf8(kMine);
                const int lateMs = kBackLateMs;
                EXPECT_TRUE(
                    waitUntil([&] { return d.pasteboard->string() == expected; },
                              std::max(0.0, double(boundMs + lateMs - sinceStaged.elapsed()) / 1000.0)))
                    << d.pasteboard->string().value_or(QStringLiteral("(none)")).toStdString() << ", held by "
                    << clipboardOwner(*d.pasteboard) << "; a later rewrite said: " << laterTold.toStdString();
                EXPECT_TRUE(servedElsewhere(kMine));
            }

            // Someone copies next: whoever kept the person's contents lets go.
            ClipboardOwner nextOwner("copied next");
            EXPECT_TRUE(nextOwner.started());
            EXPECT_TRUE(waitUntil([] { return clipboardKeepers().isEmpty(); }, 10.0));
        }
    };

    void run(const Row& row) {
        SCOPED_TRACE(::testing::Message()
                     << name(row.ending) << ", " << name(row.moment) << ", " << name(row.manager) << ", "
                     << name(row.later) << ", " << name(row.editor) << ", " << name(row.press));
        Play play(row);
        ASSERT_NO_FATAL_FAILURE(play.managersAndThePersonsClipboard());
        ASSERT_NO_FATAL_FAILURE(play.editorAndOtherPrograms());
        ASSERT_NO_FATAL_FAILURE(play.theRewriteStaged());
        ASSERT_NO_FATAL_FAILURE(play.theEnding());
        ASSERT_NO_FATAL_FAILURE(play.thePressAndThePaste());
        ASSERT_NO_FATAL_FAILURE(play.theNextThing());
        play.theChecks();
    }

    // The bridge reads the editor's selection through its copy key (accessibility shows no selection) while
    // managers take the editor's copy over: the person's clipboard is back and stays, never the selection.
    void read(Manager kind) {
        SCOPED_TRACE(name(kind));
        qputenv("QUENMAR_CLIPBOARD_HOLD_BOUND_MS", QByteArray::number(kBoundMs));
        Managers managers(kind);
        std::optional<ClipboardOwner> owner;
        ASSERT_NO_FATAL_FAILURE(startWithThePersonsClipboard(managers, owner));
        owner.reset();
        auto d = desktop();
        HostileTarget target({QStringLiteral("--hide-selection"), QStringLiteral("--text"), kText,
                              QStringLiteral("--select"), QStringLiteral("SELECTME")});
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(target.bringToFront(QStringLiteral("Hostile first"), 10.0, false));

        QElapsedTimer took;
        took.start();
        const auto read = runProgram(bridge(), {QStringLiteral("read-selection")}, {}, 30.0);
        const qint64 tookMs = took.elapsed();
        ASSERT_TRUE(read) << "the bridge did not end";
        // Gone within the copy route's own time, the copy answered at once.
        EXPECT_LT(tookMs, 8000);
        // Told truly: the selection, or a refusal; never the person's clipboard as the selection.
        EXPECT_FALSE(read->out.contains(kMine)) << read->out.toStdString();
        if (read->exitCode == 0) {
            EXPECT_TRUE(read->out.contains("SELECTME")) << read->out.toStdString();
        } else {
            declinedTruly(read->err);
        }
        // The document is left as it was.
        EXPECT_EQ(target.text(), kText);
        // The person's clipboard is back, and stays past the latest takeover of the editor's copy.
        EXPECT_TRUE(waitUntil([&] { return d.pasteboard->string() == QString::fromUtf8(kMine); },
                              (kBoundMs + kBackLateMs) / 1000.0))
            << d.pasteboard->string().value_or(QStringLiteral("(none)")).toStdString();
        waitPast(took, tookMs + 2500);
        EXPECT_TRUE(servedElsewhere(kMine));

        ClipboardOwner nextOwner("copied next");
        EXPECT_TRUE(nextOwner.started());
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
        {Ending::quit, Moment::after, Manager::none},
        {Ending::storm, Moment::at, Manager::none},
        {Ending::storm, Moment::after, Manager::none},
        // The keeper is ended as well, before the editor pastes: the paste still gets the rewrite, and the
        // keeper ends by the bound.
        {Ending::keeperTerm, Moment::after, Manager::none},
    };
    for (const Row& row : rows) run(row);
}

// What comes next while the hold still stands after the bridge ended: a read, a rewrite, the person's copy.
TEST_F(ClipboardSeams, ALaterOperationAfterTheEnding) {
    const Row rows[] = {
        {Ending::term, Moment::after, Manager::none, Later::read},
        {Ending::term, Moment::after, Manager::none, Later::rewrite},
        {Ending::term, Moment::after, Manager::none, Later::copyInOther},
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
        {Ending::quit, Moment::after, Manager::takesCopies},
        {Ending::keeperTerm, Moment::after, Manager::takesCopies},
        {Ending::term, Moment::after, Manager::takesCopies, Later::rewrite},
        {Ending::term, Moment::after, Manager::takesCopies, Later::copyInOther},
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
        {Ending::term, Moment::after, Manager::takesCopiesLate, Later::copyInOther},
    };
    for (const Row& row : rows) run(row);
}

// The person's own copy by hand while the hold stands, after the bridge's TERM with the paste awaited and
// while the bridge lives: it stays, however slowly its program answers, however large, whatever its text.
class ClipboardSeamsPersonsCopy : public ClipboardSeams {};
TEST_F(ClipboardSeamsPersonsCopy, StaysPastTheBound) {
    const Row rows[] = {
        {Ending::term, Moment::after, Manager::none, Later::copyInTarget},
        {Ending::term, Moment::after, Manager::none, Later::copySlow},
        {Ending::term, Moment::after, Manager::none, Later::copyLarge},
        {Ending::term, Moment::after, Manager::none, Later::copyLikeRewrite},
        {Ending::lives, Moment::never, Manager::none, Later::copyInTarget},
        {Ending::lives, Moment::never, Manager::none, Later::copySlow},
        {Ending::lives, Moment::never, Manager::none, Later::copyLarge},
        {Ending::lives, Moment::never, Manager::none, Later::copyLikeRewrite},
    };
    for (const Row& row : rows) run(row);
}

// Managers that lose what marks our contents (text only), take copies over late, or fight over them: a later
// rewrite (once the editor pasted, or while its paste is awaited with the first bridge ended or alive), the
// person's copy, a read.
class ClipboardSeamsManagers : public ClipboardSeams {};
TEST_F(ClipboardSeamsManagers, KeepingTextOnly) {
    const Row rows[] = {
        {Ending::term, Moment::after, Manager::textOnly, Later::rewrite},
        {Ending::term, Moment::afterLater, Manager::textOnly, Later::rewriteWhileAwaited},
        {Ending::lives, Moment::afterLater, Manager::textOnly, Later::rewriteWhileAwaited},
        {Ending::term, Moment::after, Manager::textOnly, Later::copyInOther},
    };
    for (const Row& row : rows) run(row);
    read(Manager::textOnly);
}

TEST_F(ClipboardSeamsManagers, TakingCopiesOverLate) {
    for (const Manager late : {Manager::takesOver700, Manager::takesOver1200}) {
        const Row rows[] = {
            {Ending::lives, Moment::before, late},
            {Ending::term, Moment::after, late, Later::rewrite},
            {Ending::term, Moment::after, late, Later::copyInOther},
        };
        for (const Row& row : rows) run(row);
        read(late);
    }
    // One that takes our own staged items over as well, as late, with what they held when it read them.
    run({Ending::lives, Moment::before, Manager::takesOursOver700});
}

TEST_F(ClipboardSeamsManagers, Fighting) {
    const Row rows[] = {
        {Ending::term, Moment::after, Manager::twoFighting, Later::rewrite},
        {Ending::term, Moment::after, Manager::twoFighting, Later::copyInOther},
    };
    for (const Row& row : rows) run(row);
    read(Manager::twoFighting);
}

// Presses of the person's that copy nothing, in front of an editor that then owns what it pasted (or on the
// desktop's background), while its paste is awaited by the bridge or, after the bridge's TERM, by the keeper:
// the editor's taking of what we had it paste is ours all the same, and the person's clipboard comes back.
// Beside them, their real copy in that editor stays, and the editor's taking with no press at all is ours
// too.
class ClipboardSeamsPresses : public ClipboardSeams {};
TEST_F(ClipboardSeamsPresses, ThatCopyNothingMakeNothingTheirs) {
    const Row rows[] = {
        {Ending::lives, Moment::before, Manager::none, Later::nothing, Editor::ownsWhatItPastes},
        {Ending::lives, Moment::after, Manager::none, Later::nothing, Editor::ownsWhatItPastes, Press::shift},
        {Ending::lives, Moment::after, Manager::none, Later::nothing, Editor::ownsWhatItPastes,
         Press::clickOnMenuBar},
        {Ending::term, Moment::after, Manager::none, Later::nothing, Editor::ownsWhatItPastes, Press::escape},
        {Ending::term, Moment::after, Manager::none, Later::nothing, Editor::ownsWhatItPastes, Press::hotKey},
        {Ending::term, Moment::after, Manager::none, Later::nothing, Editor::ownsWhatItPastes,
         Press::clickOnBackground},
        {Ending::term, Moment::after, Manager::none, Later::copyInTarget, Editor::ownsWhatItPastes},
    };
    for (const Row& row : rows) run(row);
}

// A manager that takes over late what it saw before the rewrite was staged (the person's contents the read
// put back), and two fighting while a later rewrite waits: nothing but the rewrite reaches the document, the
// person's clipboard comes back, and every process of ours ends within its bound.
TEST_F(ClipboardSeamsManagers, SlowOrStale) {
    const Row rows[] = {
        {Ending::lives, Moment::after, Manager::takesOver700, Later::nothing, Editor::readByItsCopyKey},
        {Ending::term, Moment::after, Manager::takesOver700, Later::nothing, Editor::readByItsCopyKey},
        {Ending::lives, Moment::afterLater, Manager::twoFighting, Later::rewriteWhileAwaited},
    };
    for (const Row& row : rows) run(row);
}

}  // namespace
}  // namespace quenmar::clipboard_seams_test
