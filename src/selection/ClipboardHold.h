#pragma once

// The person's clipboard while something of ours stands in its place.
//
// The keyboard-and-clipboard route borrows the clipboard: a copy stages an empty item and lets the target
// copy over it; a paste stages the rewrite for the target. From the moment anything is staged until the
// person's contents are back, one hold keeps them and decides how that ends. Every ending is one row of the
// table in ClipboardHold.cpp, whichever thread learns of it.
//
// Whose a change of the clipboard is, is told by the person's hand and by what we did (see
// platform::PasteboardOwnerChange): a change the person's hand made (a key or a click reached the program
// that made it, after the hold began) is their copy, and nothing is ever put over it, whatever it holds and
// however slowly its owner answers. A change nobody's hand made is ours where it is the target's (answering a
// copy key of ours, owning what it just pasted) or holds what we know we put there or asked for (the rewrite,
// the target's copy, the empty item a read stages: a clipboard manager's takeover of them, whatever types it
// kept); anything else nobody's hand made is someone else's doing, which is left alone as the person's copy
// is. So:
//
//   - a paste seen arriving in the target's text gives them back (not before the minimum wait);
//   - a paste not seen keeps the rewrite on the clipboard while the target may still handle the paste keys,
//     until kLongestHold. A read of the clipboard is no proof of a paste (programs read it whenever its owner
//     changes, to enable their Paste or keep a history), so a read is only told;
//   - the person's copy on the clipboard is theirs: nothing is put over it; nor over someone else's;
//   - what is ours but not the rewrite (the target's copy for an earlier read, answered late, or a clipboard
//     manager's late takeover of it) is replaced by the rewrite again while the paste may still come;
//   - a later operation of ours, in this process or in another, also once this process has ended, never
//     replaces a rewrite whose paste may still be handled: it waits a moment for that hold to end and
//     otherwise declines. Another process asks this one (Pasteboard::offerHeldContents, kept apart from the
//     clipboard, so that what a clipboard manager copies does not matter), which answers that its paste is
//     still awaited; after this process ended, what keeps the rewrite in its place gives the same answer
//     until the bound. Once the paste was seen, or is past the bound, the later operation takes the
//     person's contents over and gives them back in its turn;
//   - this process ends (quit, a signal): a rewrite whose paste may still be handled stays on the clipboard
//     until the bound after its paste, then they come back (Pasteboard::keepAfterEnd hands both to what
//     outlives the process); anything else is put back at once;
//   - once the person's contents are back, the hold watches a while longer (the watch: kWatch) for changes
//     that are ours (a clipboard manager late to take our rewrite or the target's copy over, the target
//     answering a copy key of ours after the read gave up), and puts their contents back over each; a change
//     the person's hand made becomes what is put back from then on. A later operation ends the watch first
//     (endWatches), after a last look; this process's end hands the rest of it on.
//
// A paste's hold is told its check (checked) by the write; whatever it ends in after a check that did not see
// the paste is its late outcome (whenLateOutcome), which speaks of this hold's write only.

#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "selection/PasteboardConsumptionTracker.h"
#include "selection/PasteboardSnapshot.h"
#include "selection/WriteOutcome.h"

#include <QList>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quenmar {

class ClipboardHold : public std::enable_shared_from_this<ClipboardHold> {
public:
    // The longest a paste keeps the clipboard for its target: a busy program may handle the paste keys this
    // late and must paste the rewrite, not the person's clipboard.
    static constexpr double kLongestHold = 12.0;
    // The bound in force: kLongestHold, or QUENMAR_CLIPBOARD_HOLD_BOUND_MS (whole milliseconds, clamped to
    // 1000..12000) where the environment sets it, read once; tests of the whole program use a short bound.
    static double longestHold();
    // The bound a value of QUENMAR_CLIPBOARD_HOLD_BOUND_MS sets (kLongestHold for none or a malformed one).
    static double longestHoldFrom(const char* milliseconds);
    // How long the watch lasts once the person's contents are back: a busy program answers a copy key of
    // ours seconds late, and a clipboard manager takes a copy over as late as its owner lets it.
    static constexpr double kWatch = 6.0;

    enum class Purpose {
        copy,          // the empty item, then the target's copy, until the read puts the contents back
        checkedPaste,  // a paste its write looks for in the target's text
        paste,  // a paste nobody looks for: given back once the target read it, or after the grace time
    };
    // What can happen to a hold.
    enum class Event {
        pasteSeen,       // the write saw the paste arrive in the target's text
        checkedUnseen,   // the write stopped looking without seeing it
        targetRead,      // the target's process read the staged text
        graceOver,       // an unlooked-for paste's grace time passed
        boundOver,       // kLongestHold passed since the paste
        putBack,         // the operation is over, or was given up before anything reached the target
        copyRead,        // the read is over with the target's copy
        clipboardTaken,  // the person's copy stands on the clipboard
        takenOver,       // a later operation of ours took the person's contents over
        endDue,          // the end is due (the scheduler's wait is over)
        processEnding,   // this process ends
        waitAbandoned,   // the wait's owner went away while the process goes on
        takeoverSeen,    // watching: something of ours stands in their place again
        stagedAgain,     // waiting: something of ours but the rewrite stands in its place
        personCopied,    // watching: the person copied; their copy is what comes back from now on
        watchOver,       // the watch's time is up, or a later operation begins
    };
    // How it ended: the person's contents back, someone else's newer copy kept, or handed on to a later
    // operation of ours.
    using Ending = LatePaste::Ending;
    using LateOutcome = LatePaste;

    // The person's contents, about to be replaced by something staged for `target` (for a copy, nothing yet).
    static std::shared_ptr<ClipboardHold> begin(platform::Pasteboard& pasteboard, PasteboardSnapshot person,
                                                Purpose purpose, std::optional<std::int32_t> target = {},
                                                QList<std::int32_t> targetNumbers = {});

    // The person's contents held by a live hold of this process on `pasteboard` whose staged item (or a copy
    // of it nobody's hand made) still stands there and whose paste is no longer awaited, taken over by a
    // later operation (that hold then ends without putting anything back); nothing when there is none.
    static std::optional<PasteboardSnapshot> takeOver(platform::Pasteboard& pasteboard);
    // Whether a paste of this process on `pasteboard` may still be handled (staged, neither seen nor past
    // kLongestHold): nothing of a later operation may replace what it staged.
    static bool pasteAwaited(platform::Pasteboard& pasteboard);
    // A later operation begins: every watch on `pasteboard` ends, after its last look, so that nothing it
    // decided runs beside the operation.
    static void endWatches(platform::Pasteboard& pasteboard);
    // This process ends: every live hold ends by its row for the end. A paste that may still be handled
    // leaves the rewrite standing and the person's contents to come back at the bound; any other hold puts
    // them back now where the person has not copied since; what is left of a watch is handed on with them
    // (Pasteboard::keepAfterEnd). Runs on the thread that owns the pasteboard (the main thread).
    static void endEvery();
    // The same for the holds of one pasteboard (tests stand for several processes with one clipboard).
    static void endEvery(platform::Pasteboard& pasteboard);
    // The targets (by process) of this process's pastes that may still be handled: staged, neither seen nor
    // past kLongestHold. A paste nobody knows the target of is told as 0.
    static QList<std::int32_t> awaitedPastes();

    // The item to stage in the person's place: `tracker` gives the text, and the markers keep clipboard
    // managers away and tell a process of ours that it is ours. Call staged() once it is on the pasteboard.
    platform::PasteboardItem itemFor(const std::shared_ptr<PasteboardConsumptionTracker>& tracker);
    // The staged item stands on the pasteboard now, at this change count; kLongestHold counts on `clock`
    // from now. Another process of ours asks this one for the person's contents from now on.
    void staged(std::shared_ptr<PasteboardConsumptionTracker> tracker, std::int64_t changeCount,
                platform::Clock& clock = platform::systemClock());
    // For a copy: the person's newer copy made meanwhile is what comes back, not the older contents.
    void keepInstead(PasteboardSnapshot newer);
    // Where what another program put there by itself (nobody copying: not a clipboard manager's copy of
    // what stood before, nothing of ours) stands over what this hold staged, it is what comes back; its owner
    // is given `timeout` to tell. With `judged`, only the clipboard as it stood at that change count: one
    // that changed again first (the target's copy, and a clipboard manager's copy of that) is left for its
    // own judging.
    void adoptSomeoneElses(double timeout, std::int64_t judged = -1);
    // The contents to put back: for a copy, what the person had, or their newer copy made meanwhile.
    PasteboardSnapshot personNow() const;
    // The change count the hold began at: the person's hand counts from there.
    std::int64_t startCount() const;
    // How much longer than now the target may still handle the paste keys (longestHold() after the paste);
    // zero once that is over or nothing was staged.
    double leftOfLongestHold() const;

    // The write's check is over: it saw the paste arrive, or it did not. Not seen, the clipboard may hold
    // the person's copy by now, and the hold ends: taken over by a later operation of ours, or their copy
    // kept. How it ended, if it did.
    std::optional<Ending> checked(bool seen);
    // The operation is over (a read), or was given up before anything reached the target (a paste): the
    // person's contents go back now, on the calling thread. A read watches afterwards.
    void putBack();
    // The person's newer copy, which could not be saved, stands on the clipboard: it stays, nothing goes
    // back.
    void keepNewerCopy();
    // The read is over with the target's copy `text`: the person's contents go back now, and the hold
    // watches.
    void copyRead(const QString& text);
    // `text` is something of ours too (an earlier read's copy, the empty item it staged): a change nobody's
    // hand made that holds it is ours.
    void alsoOurs(const QByteArray& text);
    // Whether the clipboard no longer holds what this hold staged: the person copied over it, or someone else
    // did (their copy is what the target would paste now).
    bool overwritten();
    // How the hold ended; nothing while it lasts. A watching hold has ended (the person's contents are back).
    std::optional<Ending> ending() const;
    // Whether it watches for changes nobody's hand made, its contents back.
    bool watching() const;
    // Whether the target's process read the staged text (asked by the target's number, or any of its
    // numbers).
    bool readByTarget() const;
    bool readByTarget(std::int32_t process) const;

    // Told once, on the thread that learns it, when a paste whose check did not see it ends (at once when it
    // has ended already). False, and never told, for any other hold: one that ended with its check.
    bool whenLateOutcome(std::function<void(LateOutcome)> handler);
    // For a paste its check did not see: `seen` looks at the target's text (LatePasteLook), asked at each
    // look once the target read the rewrite; a paste it sees ends the hold as one seen arriving.
    void lookForLatePaste(std::function<bool()> seen);

    // The wait before the end runs, for the scheduler: whether the end is due `elapsed` seconds after the
    // paste (the minimum wait aside; the grace time for an unlooked-for paste). Feeds the time-bound events.
    bool due(double elapsed, double graceWait);
    // Waits until something happens to the hold, or `seconds` pass.
    void waitForEvent(double seconds);
    // Looks at the clipboard: a later operation of ours that took the person's contents over, the person's
    // copy over a paste not seen, and, watching, what came since the contents were back. Off the main thread
    // too; no lock is held across a read of another owner's contents.
    void look();
    // The end, on the main thread once due: the person's contents go back unless the person copied since,
    // and the watch begins.
    void finish();
    // Whether the watch is over, or was never on: its time is up, or it was stopped.
    bool watchDone() const;
    // The watch's time is up: a last look, then the hold is over. Nothing where it is not up.
    void endWatch();
    // Ends the wait now, whatever it waits for: its owner goes away.
    void stopWaiting();

    // Encodes and decodes a snapshot as another process of ours is given it (the hold selection's encoding,
    // platform/HoldSelectionProtocol.h); nothing when the bytes are not one whole encoding within the
    // snapshot limits.
    static QByteArray encode(const PasteboardSnapshot& snapshot);
    static std::optional<PasteboardSnapshot> decode(const QByteArray& bytes);
    // What a hold answers another process of ours while its paste is still awaited, in place of the
    // person's contents: exactly these bytes, which no encoding of a snapshot is.
    static QByteArray awaitedAnswer();

    ~ClipboardHold();

private:
    enum class Phase { looking, awaitingRead, awaitingLatePaste, closing, watching, ended };
    enum class Effect {
        none,
        restoreWhenDue,
        restore,
        restoreIfOurs,
        restoreIfOursAndWatch,
        restoreIfOursAndHandOn,
        restoreAfterPaste,
        restoreAgain,
        restage,
        keepPersonsCopy,
        settleWatch,
        settleAndHandOn,
        keepTheirs,
        handOn,
    };
    struct Row {
        unsigned from;  // the phases it counts in, one bit each
        Event event;
        Phase to;
        Effect effect;
    };
    static constexpr unsigned in(Phase phase) { return 1u << unsigned(phase); }
    static const unsigned kWaiting;  // every phase before the end is due
    static const unsigned kLive;     // every phase before the person's contents are back
    static const Row kRows[];

    struct Token {};

public:
    ClipboardHold(Token, platform::Pasteboard& pasteboard, PasteboardSnapshot person, Purpose purpose,
                  std::optional<std::int32_t> target, QList<std::int32_t> targetNumbers);

private:
    // What came onto the clipboard since a change: nothing but our own writes, the person's copy, a change
    // of the target's (or a takeover of it) nobody's hand made, or another change nobody's hand made (after
    // the person's copy, that stays theirs).
    enum class Since { nothingNew, personsCopy, targetsChange, nobodysChange };
    struct Fired {
        bool applied = false;          // the event had a row in the phase it came in
        std::optional<Ending> ending;  // how the hold ended, if it has
    };
    // The one way an event changes the hold: the row for `event` in the current phase, if there is one, and
    // its effect carried out before any other event is fired (the restores run in one order with the
    // operations: see endWatches).
    Fired fire(Event event);
    // Applies the row for `event` (with mutex_ held): whether there was one, and its effect.
    bool transitionLocked(Event event, Effect& effect);
    // Carries out an effect decided by a transition. Not under mutex_: it may write the pasteboard.
    void carryOut(Effect effect);
    // Puts the person's contents back and watches from the change that made.
    void restoreAndWatch();
    // The effects that put something back: the person's contents unless they (or someone else) copied since
    // (and the watch, here or after this process); the rewrite left for a late paste after this process; the
    // person's contents, or the rewrite, again over something of ours.
    void restoreUnlessTheirs(Effect effect);
    void keepForLatePaste();
    void putOursAgain(Effect effect);
    void end(Ending ending, Phase phase = Phase::ended);
    // This process ends: the row for its end, or the put-back of an effect this thread is inside of.
    void endForProcess();
    // Hands what is left of the watch to what outlives this process.
    void handWatchOn();
    // What came onto the clipboard after change `after`, judged from the hold's start.
    Since since(std::int64_t after);
    // Whether someone copied over what this hold staged: the person's hand, or someone else nobody's hand
    // moved (a change whose text is nothing of ours). An owner that does not answer within `timeout` has
    // copied nothing of its own.
    bool theirsOver(double timeout);
    // What the clipboard holds now that nobody's hand put there, as far as its owner tells within `timeout`:
    // something of ours (see alsoOurs; the rewrite, our staged items), the person's own text (a clipboard
    // manager's copy of it), or someone else's contents (what another program put there by itself, or the
    // program that had the person's private contents changing them: theirs to make), with those contents.
    enum class Holding { ours, persons, someoneElses, unknown };
    struct Judged {
        Holding kind = Holding::unknown;
        std::optional<PasteboardSnapshot> contents;  // for someoneElses
    };
    Judged judgeNow(double timeout);
    QList<QByteArray> oursNow() const;
    // Whether the clipboard holds the rewrite this paste staged; nothing where its owner does not answer.
    std::optional<bool> holdsRewrite(double timeout);
    // Waiting for a paste: what came over the rewrite, put right where it is ours.
    void lookWhileWaiting(Phase phase);
    // One look at a watching hold; the last one (`last`) decides what no owner answered.
    void lookWhileWatching(bool last);
    // Whether the paste may still be handled (with mutex_ held).
    bool awaitedLocked() const;
    // Whether another process of ours was given the person's contents and then changed the clipboard: it
    // took them over.
    bool handedOnToAnotherProcess();
    void noteHeirRead(const QList<std::int32_t>& readers);
    // What this hold answers another process of ours, with mutex_ held: awaited, its contents, or nothing.
    std::optional<QByteArray> answerLocked();
    bool seenLate();
    Phase phaseNow() const;

    platform::Pasteboard& pasteboard_;
    PasteboardSnapshot person_;
    const Purpose purpose_;
    const std::optional<std::int32_t> target_;
    const QList<std::int32_t> targetNumbers_;
    // Who had the person's contents when the hold began, and whether they were private (a password
    // manager's): that program's own later change is theirs to make.
    QList<std::int32_t> personsOwner_;
    bool personsPrivate_ = false;

    // Held from an event's transition through its effect: one event's restore is over before the next event
    // (a later operation's endWatches) is fired. Taken before mutex_ and the pasteboard's own lock; the same
    // thread may fire again while the pasteboard, read on the main thread, runs its events.
    std::recursive_mutex orderMutex_;
    mutable std::mutex mutex_;
    std::condition_variable condition_;
    Phase phase_;
    bool stopped_ = false;
    bool lookedFor_ = false;  // the write's check ended without seeing the paste
    // Another process of ours was given the person's contents, and its numbers, where the desktop could tell
    // them: it takes them over once it changes the clipboard.
    bool heirGiven_ = false;
    // This process ended and left the rewrite on the clipboard for a late paste: the hold answers as while
    // the paste is awaited until what outlives the process answers in its place.
    bool keptForLatePaste_ = false;
    QList<std::int32_t> heirProcesses_;
    std::optional<Ending> ending_;
    // The effect being carried out (under orderMutex_), none between events.
    Effect carrying_ = Effect::none;
    std::shared_ptr<PasteboardConsumptionTracker> tracker_;
    std::int64_t startCount_ = -1;   // the change count of the first item staged
    std::int64_t stagedCount_ = -1;  // and of the last
    platform::Clock* clock_ = &platform::systemClock();
    double stagedAt_ = 0;  // when the item was staged (the paste follows), on clock_
    // Watching: the change count from which changes are looked at, and when the watch began.
    std::int64_t watchedFrom_ = -1;
    double watchStartedAt_ = 0;
    // What we know we put there or asked for (UTF-8 texts): see alsoOurs.
    QList<QByteArray> ours_;
    std::int64_t waitLookedAt_ = -1;  // the change count a look while waiting last judged
    // Owners too slow to tell what they hold that the rewrite was put back over once (see lookWhileWaiting).
    QList<std::int32_t> slowOwnersGivenWay_;
    std::function<void(LateOutcome)> lateHandler_;
    std::function<bool()> latePasteSeen_;
};

}  // namespace quenmar
