#pragma once

// The person's clipboard while something of ours stands in its place.
//
// The keyboard-and-clipboard route borrows the clipboard: a copy stages an empty item and lets the target
// copy over it; a paste stages the rewrite for the target. From the moment anything is staged until the
// person's contents are back, one hold keeps them and decides how that ends. Every ending is one row of the
// table in ClipboardHold.cpp, whichever thread learns of it:
//
//   - a paste seen arriving in the target's text gives them back (not before the minimum wait);
//   - a paste not seen keeps the rewrite on the clipboard while the target may still handle the paste keys,
//     until kLongestHold. A read of the clipboard is no proof of a paste (programs read it whenever its owner
//     changes, to enable their Paste or keep a history), so a read is only told;
//   - someone else's copy on the clipboard is theirs: nothing is put over it;
//   - a later operation of ours, in this process or in another, also once this process has ended, never
//     replaces a rewrite whose paste may still be handled: it waits a moment for that hold to end and
//     otherwise declines (another process asks the staged item, pasteboard::HeldContentsType, which answers
//     that its paste is still awaited; after this process ended, what serves the staged item in its place
//     gives the same answer until the bound, and never the person's contents). Once the paste was seen, or
//     is past the bound (longestHold), the later operation takes the person's contents over and gives them
//     back in its turn;
//   - this process ends (quit, a signal): a rewrite whose paste may still be handled stays on the clipboard
//     until the bound after its paste, then they come back (the pasteboard hands both to what outlives
//     the process: Pasteboard::putBackLater); anything else is put back at once, so that a clipboard
//     manager or the clipboard keeper takes them over as from any program that ends;
//   - a read that got the target's copy puts them back and watches a moment longer: a program that takes
//     that copy over after they came back (a clipboard manager late to keep it, the target taking its copy
//     back) would leave the document's old text in their place, and they are put back again. A later
//     operation ends the watch first (endWatches), and no restore decided before runs after that.
//
// A look at the clipboard whose owner does not answer in time decides nothing: it is asked again at the next
// look, and at the end the person's contents come back where nobody is known to have copied.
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

#include <chrono>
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
        copyTakenOver,   // someone took the target's copy over after the person's contents came back
        watchOver,       // the watch after a read is over
        clipboardTaken,  // someone else's copy stands on the clipboard
        takenOver,       // a later operation of ours took the person's contents over
        endDue,          // the end is due (the scheduler's wait is over)
        processEnding,   // this process ends
        waitAbandoned,   // the wait's owner went away while the process goes on
    };
    // How it ended: the person's contents back, someone else's newer copy kept, or handed on to a later
    // operation of ours.
    using Ending = LatePaste::Ending;
    using LateOutcome = LatePaste;

    // The person's contents, about to be replaced by something staged for `target` (for a copy, nothing yet).
    static std::shared_ptr<ClipboardHold> begin(platform::Pasteboard& pasteboard, PasteboardSnapshot person,
                                                Purpose purpose, std::optional<std::int32_t> target = {},
                                                QList<std::int32_t> targetNumbers = {});

    // The person's contents held by a live hold of this process on `pasteboard` whose staged item still
    // stands there and whose paste is no longer awaited, taken over by a later operation (that hold then
    // ends without putting anything back); nothing when there is none.
    static std::optional<PasteboardSnapshot> takeOver(platform::Pasteboard& pasteboard);
    // Whether a paste of this process on `pasteboard` may still be handled (staged, neither seen nor past
    // kLongestHold): nothing of a later operation may replace what it staged.
    static bool pasteAwaited(platform::Pasteboard& pasteboard);
    // A later operation begins: every read's watch on `pasteboard` ends, after any restore it already
    // decided, so that none runs beside the operation.
    static void endWatches(platform::Pasteboard& pasteboard);
    // This process ends: every live hold ends by its row for the end. A paste that may still be handled
    // leaves the rewrite standing and the person's contents to come back at the bound (putBackLater); any
    // other hold puts them back now where its staged item (or, for a copy, the target's copy) still stands.
    // Runs on the thread that owns the pasteboard (the main thread).
    static void endEvery();
    // The same for the holds of one pasteboard (tests stand for several processes with one clipboard).
    static void endEvery(platform::Pasteboard& pasteboard);
    // The targets (by process) of this process's pastes that may still be handled: staged, neither seen nor
    // past kLongestHold. A paste nobody knows the target of is told as 0.
    static QList<std::int32_t> awaitedPastes();

    // The item to stage in the person's place: `tracker` gives the text, the markers keep clipboard managers
    // away, and the person's contents are there for a later operation of ours that asks for them. Call
    // staged() once it is on the pasteboard.
    platform::PasteboardItem itemFor(const std::shared_ptr<PasteboardConsumptionTracker>& tracker);
    // The staged item stands on the pasteboard now, at this change count; kLongestHold counts on `clock`
    // from now.
    void staged(std::shared_ptr<PasteboardConsumptionTracker> tracker, std::int64_t changeCount,
                platform::Clock& clock = platform::systemClock());
    // For a copy: someone's newer copy made meanwhile is what comes back, not the older contents.
    void keepInstead(PasteboardSnapshot newer);
    // The contents to put back: for a copy, what the person had, or someone's newer copy made meanwhile.
    PasteboardSnapshot personNow() const;

    // The write's check is over: it saw the paste arrive, or it did not. Not seen, the clipboard may hold
    // something else by now, and the hold ends: taken over by a later operation of ours, or someone's copy
    // kept. How it ended, if it did.
    std::optional<Ending> checked(bool seen);
    // The operation is over (a read), or was given up before anything reached the target (a paste): the
    // person's contents go back now, on the calling thread.
    void putBack();
    // Someone's newer copy, which could not be saved, stands on the clipboard: it stays, nothing goes back.
    void keepNewerCopy();
    // The read is over with the target's copy `text`: the person's contents go back now, and for a moment a
    // takeover of that copy by another program puts them back again (see the scheduler: the watch lasts its
    // grace time).
    void copyRead(const QString& text);
    // Whether the clipboard no longer holds what this hold staged, and nothing of ours does: someone copied
    // over it (their copy is what the target would paste now). Looks at the clipboard; not under a lock.
    bool overwritten();
    // How the hold ended; nothing while it lasts.
    std::optional<Ending> ending() const;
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
    // Looks at the clipboard for a later operation of ours that took the person's contents over, someone's
    // copy over a paste not seen, or a takeover of the target's copy after a read. Not under a lock; off the
    // main thread too.
    void look();
    // The end, on the main thread once due: the person's contents go back where the staged item (or the
    // rewrite put there again) still stands.
    void finish();
    // Ends the wait now, whatever it waits for: its owner goes away.
    void stopWaiting();

    // Whether another program's clipboard holds exactly this text (UTF-8), within `timeout`: contents their
    // owner does not give in time, or more than the text in a few forms, are not it.
    static bool clipboardHolds(platform::Pasteboard& pasteboard, const QByteArray& utf8, double timeout);
    // The same, where nothing means the owner did not give its contents within `timeout` (or `maxBytes`):
    // that decides nothing.
    static std::optional<bool> clipboardHoldsWithin(platform::Pasteboard& pasteboard, const QByteArray& utf8,
                                                    double timeout, qint64 maxBytes = -1);

    // Encodes and decodes a snapshot as HeldContentsType carries it between processes; nothing when the
    // bytes are not one whole encoding within the snapshot limits.
    static QByteArray encode(const PasteboardSnapshot& snapshot);
    static std::optional<PasteboardSnapshot> decode(const QByteArray& bytes);
    // What the staged item answers for HeldContentsType while its paste is still awaited, in place of the
    // person's contents: exactly these bytes, which no encoding of a snapshot is.
    static QByteArray awaitedAnswer();
    // What the staged item's own StagedType entry says: until when its paste may still come, on the
    // machine's monotonic clock (the same in every process). A clipboard manager that takes the item over
    // keeps this entry, not the held contents only the hold answers, so a later operation of ours still sees
    // the paste as awaited while a manager serves the rewrite.
    static QByteArray awaitedUntilMark(std::chrono::steady_clock::time_point until);
    // How late the person's contents may come back in a staged item's place after its mark's time.
    static constexpr std::chrono::milliseconds kPutBackLateness{2000};
    // Whether `item` is a staged item whose mark says its paste may still come at `now`, or came to its time
    // no longer than kPutBackLateness ago: the person's contents are being put back in its place.
    static bool stagedItemAwaited(
        const platform::PasteboardItemData& item,
        std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

    ~ClipboardHold();

private:
    enum class Phase { looking, awaitingRead, awaitingLatePaste, closing, watching, ended };
    enum class Effect {
        none,
        restoreWhenDue,
        restore,
        restoreAgain,
        restoreIfOurs,
        restoreAfterPaste,
        restoreIfCopyTaken,
        keepTheirs,
        handOn,
        done
    };
    struct Row {
        unsigned from;  // the phases it counts in, one bit each
        Event event;
        Phase to;
        Effect effect;
    };
    static constexpr unsigned in(Phase phase) { return 1u << unsigned(phase); }
    static const unsigned kWaiting;  // every phase before the end is due
    static const unsigned kLive;     // every phase before the end
    static const Row kRows[];

    struct Token {};

public:
    ClipboardHold(Token, platform::Pasteboard& pasteboard, PasteboardSnapshot person, Purpose purpose,
                  std::optional<std::int32_t> target, QList<std::int32_t> targetNumbers);

private:
    // What a look at the clipboard found: what this hold staged (or a copy of it), something else, or no
    // answer in time.
    enum class Whose { ours, theirs, unanswered };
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
    void end(Ending ending);
    // This process ends: the row for its end, or the put-back of an effect this thread is inside of.
    void endForProcess();
    // Whether what this hold staged (or the rewrite put there again by another program) stands on the
    // clipboard; for a copy, also the target's own copy. A look given no answer within `timeout` is asked
    // again next time.
    Whose whose(double timeout, qint64 maxBytes = -1);
    // Whether the paste may still be handled (with mutex_ held).
    bool awaitedLocked() const;
    // Whether another process of ours was given the person's contents and then changed the clipboard: it
    // took them over.
    bool handedOnToAnotherProcess();
    void noteHeirRead(const QList<std::int32_t>& readers);
    void lookForTakenCopy();
    bool seenLate();
    Phase phaseNow() const;

    platform::Pasteboard& pasteboard_;
    PasteboardSnapshot person_;
    const Purpose purpose_;
    const std::optional<std::int32_t> target_;
    const QList<std::int32_t> targetNumbers_;

    // Held from an event's transition through its effect: one event's restore is over before the next event
    // (a later operation's endWatches) is fired. Taken before mutex_ and the pasteboard's own lock; the same
    // thread may fire again while the pasteboard, read on the main thread, runs its events.
    std::recursive_mutex orderMutex_;
    mutable std::mutex mutex_;
    std::condition_variable condition_;
    Phase phase_;
    bool stopped_ = false;
    bool lookedFor_ = false;  // the write's check ended without seeing the paste
    // Another process of ours was given the person's contents by the staged item, and its numbers, where
    // the desktop could tell them: it takes them over once it changes the clipboard.
    bool heirGiven_ = false;
    // This process ended and left the rewrite on the clipboard for a late paste (putBackLater): the staged
    // item answers as while the paste is awaited, whoever serves it now.
    bool keptForLatePaste_ = false;
    QList<std::int32_t> heirProcesses_;
    std::optional<Ending> ending_;
    // The effect being carried out (under orderMutex_), none between events.
    Effect carrying_ = Effect::none;
    std::shared_ptr<PasteboardConsumptionTracker> tracker_;
    std::int64_t stagedCount_ = -1;
    platform::Clock* clock_ = &platform::systemClock();
    double stagedAt_ = 0;              // when the item was staged (the paste follows), on clock_
    QByteArray copiedText_;            // the target's copy a read got (UTF-8), watched for after the read
    std::int64_t restoredCount_ = -1;  // the change count once the read put the person's contents back
    std::function<void(LateOutcome)> lateHandler_;
    std::function<bool()> latePasteSeen_;
    // What the last look at a changed clipboard found, by its change count.
    std::mutex lookMutex_;
    std::int64_t lookedAt_ = -1;
    bool heldStaged_ = false;
};

}  // namespace quenmar
