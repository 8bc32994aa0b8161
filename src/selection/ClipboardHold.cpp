#include "selection/ClipboardHold.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quenmar {

using namespace platform;

namespace {

// How long a look at another owner's contents may take off the main thread: it holds the pasteboard's
// lock, which every other use of the pasteboard waits for.
constexpr double kLookTimeout = 0.2;
constexpr quint32 kEncodingMagic = 0x51484331;   // "QHC1"
constexpr quint32 kAwaitedMagic = 0x51485731;    // "QHW1": the paste is still awaited
constexpr char kAwaitedUntilPrefix[] = "QHU1 ";  // then the monotonic clock's milliseconds, in decimal

struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<ClipboardHold>> holds;

    std::vector<std::shared_ptr<ClipboardHold>> live() {
        std::lock_guard lock(mutex);
        std::erase_if(holds, [](const auto& hold) { return hold.expired(); });
        std::vector<std::shared_ptr<ClipboardHold>> result;
        for (const auto& weak : holds) {
            if (auto hold = weak.lock()) result.push_back(std::move(hold));
        }
        return result;
    }
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

// Each way a hold can end, one row: in which phases an event counts, where it leads, and what is done.
// Events that have no row in the current phase change nothing (a read while a paste is looked for, a second
// ending after the first).
const unsigned ClipboardHold::kWaiting =
    in(Phase::looking) | in(Phase::awaitingRead) | in(Phase::awaitingLatePaste);
const unsigned ClipboardHold::kLive = kWaiting | in(Phase::closing);

const ClipboardHold::Row ClipboardHold::kRows[] = {
    // A paste its write looks for: seen arriving, the person's contents come back; not seen, the rewrite
    // stays for a late paste, until it is seen arriving there (lookForLatePaste).
    {in(Phase::looking), Event::pasteSeen, Phase::closing, Effect::restoreWhenDue},
    {in(Phase::looking), Event::checkedUnseen, Phase::awaitingLatePaste, Effect::none},
    {in(Phase::awaitingLatePaste), Event::pasteSeen, Phase::closing, Effect::restoreWhenDue},
    // A paste nobody looks for: the target's read, or the grace time, is all there is to go by.
    {in(Phase::awaitingRead), Event::targetRead, Phase::closing, Effect::restoreWhenDue},
    {in(Phase::awaitingRead), Event::graceOver, Phase::closing, Effect::restoreWhenDue},
    // Nothing of ours can be pasted any more.
    {kWaiting, Event::boundOver, Phase::closing, Effect::restoreWhenDue},
    // The operation is over (a read) or was given up (a paste whose keys could not be sent): what it saved
    // goes back at once.
    {kWaiting, Event::putBack, Phase::ended, Effect::restore},
    // A read that got the target's copy: the person's contents go back, and again should another program
    // take that copy over in their place a moment later.
    {in(Phase::looking), Event::copyRead, Phase::watching, Effect::restore},
    {in(Phase::watching), Event::copyTakenOver, Phase::watching, Effect::restoreAgain},
    {in(Phase::watching), Event::watchOver, Phase::ended, Effect::done},
    // Someone else's copy is theirs to keep.
    {kLive, Event::clipboardTaken, Phase::ended, Effect::keepTheirs},
    // A later operation of ours holds the person's contents now, and gives them back in its turn.
    {kLive, Event::takenOver, Phase::ended, Effect::handOn},
    // The end is due: the person's contents go back where nothing else was put meanwhile.
    {in(Phase::closing), Event::endDue, Phase::ended, Effect::restoreIfOurs},
    // This process ends: a paste that may still be handled keeps the rewrite on the clipboard for the rest
    // of its time, then the person's contents come back; whatever else it holds goes back now.
    {kWaiting, Event::processEnding, Phase::ended, Effect::restoreAfterPaste},
    {kLive, Event::processEnding, Phase::ended, Effect::restoreIfOurs},
    // A read's watch when the process ends: the person's contents are back, unless the target's copy was
    // taken over in their place since.
    {in(Phase::watching), Event::processEnding, Phase::ended, Effect::restoreIfCopyTaken},
    // The wait's owner went away while the process goes on: nobody is left to finish it later.
    {kLive, Event::waitAbandoned, Phase::ended, Effect::restoreIfOurs},
};

double ClipboardHold::longestHoldFrom(const char* milliseconds) {
    if (!milliseconds) return kLongestHold;
    const char* end = milliseconds + std::strlen(milliseconds);
    long long value = 0;
    const auto [at, error] = std::from_chars(milliseconds, end, value);
    if (error != std::errc() || at != end || at == milliseconds) return kLongestHold;
    return double(std::clamp<long long>(value, 1000, 12000)) / 1000.0;
}

double ClipboardHold::longestHold() {
    static const double bound = longestHoldFrom(std::getenv("QUENMAR_CLIPBOARD_HOLD_BOUND_MS"));
    return bound;
}

ClipboardHold::ClipboardHold(Token, Pasteboard& pasteboard, PasteboardSnapshot person, Purpose purpose,
                             std::optional<std::int32_t> target, QList<std::int32_t> targetNumbers)
    : pasteboard_(pasteboard),
      person_(std::move(person)),
      purpose_(purpose),
      target_(target),
      targetNumbers_(std::move(targetNumbers)),
      phase_(purpose == Purpose::paste ? Phase::awaitingRead : Phase::looking) {}

ClipboardHold::~ClipboardHold() = default;

std::shared_ptr<ClipboardHold> ClipboardHold::begin(Pasteboard& pasteboard, PasteboardSnapshot person,
                                                    Purpose purpose, std::optional<std::int32_t> target,
                                                    QList<std::int32_t> targetNumbers) {
    auto hold = std::make_shared<ClipboardHold>(Token{}, pasteboard, std::move(person), purpose, target,
                                                std::move(targetNumbers));
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.holds.push_back(hold);
    return hold;
}

std::optional<PasteboardSnapshot> ClipboardHold::takeOver(Pasteboard& pasteboard) {
    auto holds = registry().live();
    // The newest first: it stands on the clipboard, if any does.
    std::reverse(holds.begin(), holds.end());
    for (const auto& hold : holds) {
        if (&hold->pasteboard_ != &pasteboard || hold->ending()) continue;
        // A read's watch ends where a later operation begins: what it watched for is no longer the question.
        if (hold->phaseNow() == Phase::watching) {
            hold->fire(Event::watchOver);
            continue;
        }
        {
            std::lock_guard lock(hold->mutex_);
            if (hold->awaitedLocked()) continue;  // never taken over: see pasteAwaited
        }
        if (hold->whose(kLookTimeout) != Whose::ours) continue;
        const PasteboardSnapshot person = hold->personNow();
        if (!hold->fire(Event::takenOver).applied) continue;  // it ended meanwhile
        return person;
    }
    return std::nullopt;
}

bool ClipboardHold::pasteAwaited(Pasteboard& pasteboard) {
    for (const auto& hold : registry().live()) {
        if (&hold->pasteboard_ != &pasteboard) continue;
        std::lock_guard lock(hold->mutex_);
        if (hold->awaitedLocked()) return true;
    }
    return false;
}

void ClipboardHold::endWatches(Pasteboard& pasteboard) {
    for (const auto& hold : registry().live()) {
        if (&hold->pasteboard_ == &pasteboard && hold->phaseNow() == Phase::watching)
            hold->fire(Event::watchOver);
    }
}

void ClipboardHold::endEvery() {
    for (const auto& hold : registry().live()) hold->endForProcess();
}

QList<std::int32_t> ClipboardHold::awaitedPastes() {
    QList<std::int32_t> targets;
    for (const auto& hold : registry().live()) {
        std::lock_guard lock(hold->mutex_);
        if (!hold->awaitedLocked() || hold->clock_->now() - hold->stagedAt_ >= longestHold()) continue;
        targets.append(hold->target_.value_or(0));
    }
    return targets;
}

void ClipboardHold::endEvery(Pasteboard& pasteboard) {
    for (const auto& hold : registry().live()) {
        if (&hold->pasteboard_ == &pasteboard) hold->endForProcess();
    }
}

void ClipboardHold::endForProcess() {
    // Another thread's effect finishes first; on this thread, the end may come from within an effect's own
    // last look (the event loop runs while another program is asked for its contents, and answers the
    // signal that ends the process there). The hold has ended already then, but its put-back has not run,
    // and the process does not return to it: it runs now.
    std::lock_guard order(orderMutex_);
    Effect interrupted = Effect::none;
    {
        std::lock_guard lock(mutex_);
        interrupted = carrying_;
        carrying_ = Effect::none;
    }
    if (interrupted == Effect::restoreIfOurs || interrupted == Effect::restoreIfCopyTaken) {
        carryOut(interrupted);
        return;
    }
    fire(Event::processEnding);
}

PasteboardItem ClipboardHold::itemFor(const std::shared_ptr<PasteboardConsumptionTracker>& tracker) {
    PasteboardItem item;
    item.promisedTypes = {pasteboard::StringType};
    item.unlistedTypes = {pasteboard::HeldContentsType};
    const std::weak_ptr<ClipboardHold> weak = weak_from_this();
    // The item keeps its tracker for as long as it is on the pasteboard: a target that reads after the hold
    // let go of it must still get the text.
    item.provider = [tracker, weak](const QString& type) -> QByteArray {
        if (type != pasteboard::HeldContentsType) return tracker->provideData(type);
        const auto hold = weak.lock();
        if (!hold) return {};
        std::lock_guard lock(hold->mutex_);
        // While the paste may still be handled, the rewrite stays where it is: the asking operation waits
        // or declines.
        // The same once this process ended and left the rewrite for a late paste: what outlives the
        // process serves this answer to the bound, never the person's contents.
        if (hold->awaitedLocked() || hold->keptForLatePaste_) return awaitedAnswer();
        hold->heirGiven_ = true;
        return encode(hold->person_);
    };
    item.onRead = [weakTracker = std::weak_ptr<PasteboardConsumptionTracker>(tracker), weak](
                      const QString& type, const QList<std::int32_t>& readers) {
        if (type == pasteboard::HeldContentsType) {
            if (const auto hold = weak.lock()) hold->noteHeirRead(readers);
        } else if (const auto t = weakTracker.lock()) {
            t->noteRead(type, readers);
        }
    };
    item.data = {
        {pasteboard::ConcealedType, QByteArray()},
        {pasteboard::TransientType, QByteArray()},
        {pasteboard::StagedType, awaitedUntilMark(std::chrono::steady_clock::now() +
                                                  std::chrono::milliseconds(qint64(longestHold() * 1000)))}};
    return item;
}

void ClipboardHold::staged(std::shared_ptr<PasteboardConsumptionTracker> tracker, std::int64_t changeCount,
                           Clock& clock) {
    tracker->whenConsumed([weak = weak_from_this()] {
        if (const auto hold = weak.lock()) hold->condition_.notify_all();
    });
    std::lock_guard lock(mutex_);
    tracker_ = std::move(tracker);
    stagedCount_ = changeCount;
    clock_ = &clock;
    stagedAt_ = clock.now();
}

ClipboardHold::Phase ClipboardHold::phaseNow() const {
    std::lock_guard lock(mutex_);
    return phase_;
}

PasteboardSnapshot ClipboardHold::personNow() const {
    std::lock_guard lock(mutex_);
    return person_;
}

void ClipboardHold::keepInstead(PasteboardSnapshot newer) {
    std::lock_guard lock(mutex_);
    person_ = std::move(newer);
}

bool ClipboardHold::awaitedLocked() const {
    return purpose_ != Purpose::copy && stagedCount_ >= 0 &&
           (phase_ == Phase::looking || phase_ == Phase::awaitingRead || phase_ == Phase::awaitingLatePaste);
}

ClipboardHold::Fired ClipboardHold::fire(Event event) {
    std::lock_guard order(orderMutex_);
    Effect effect = Effect::none;
    bool applied = false;
    {
        std::lock_guard lock(mutex_);
        applied = transitionLocked(event, effect);
    }
    if (applied) {
        {
            std::lock_guard lock(mutex_);
            carrying_ = effect;
        }
        carryOut(effect);
        std::lock_guard lock(mutex_);
        carrying_ = Effect::none;
    }
    return {applied, ending()};
}

bool ClipboardHold::transitionLocked(Event event, Effect& effect) {
    if (phase_ == Phase::ended) return false;
    const unsigned at = in(phase_);
    for (const Row& row : kRows) {
        if (row.event != event || !(row.from & at)) continue;
        phase_ = row.to;
        if (event == Event::checkedUnseen) lookedFor_ = true;
        effect = row.effect;
        condition_.notify_all();
        return true;
    }
    return false;
}

void ClipboardHold::carryOut(Effect effect) {
    switch (effect) {
        case Effect::none:
        case Effect::restoreWhenDue:
            return;
        case Effect::restore:
            personNow().restore(pasteboard_);
            if (phaseNow() == Phase::watching) {
                // Read before the lock: the pasteboard's own lock is never taken under the hold's.
                const std::int64_t count = pasteboard_.changeCount();
                std::lock_guard lock(mutex_);
                restoredCount_ = count;
                return;
            }
            end(Ending::restored);
            return;
        case Effect::restoreAgain: {
            personNow().restore(pasteboard_);
            const std::int64_t count = pasteboard_.changeCount();
            std::lock_guard lock(mutex_);
            restoredCount_ = count;
            return;
        }
        case Effect::restoreAfterPaste: {
            if (purpose_ == Purpose::copy) return carryOut(Effect::restoreIfOurs);
            double left = 0;
            {
                std::lock_guard lock(mutex_);
                left = longestHold() - (clock_->now() - stagedAt_);
            }
            if (left <= 0 || whose(kLookTimeout) == Whose::theirs) return carryOut(Effect::restoreIfOurs);
            {
                std::lock_guard lock(mutex_);
                keptForLatePaste_ = true;
            }
            pasteboard_.putBackLater(personNow().items, left);
            end(Ending::restored);
            return;
        }
        case Effect::restoreIfOurs:
            // The last look: given its time and the contents' whole size, so that only an owner that cannot
            // answer at all leaves the question open, and then the person's contents come back.
            if (whose(PasteboardSnapshot::limits.answerTimeout, PasteboardSnapshot::limits.maxBytes) !=
                Whose::theirs) {
                personNow().restore(pasteboard_);
                end(Ending::restored);
            } else {
                end(handedOnToAnotherProcess() ? Ending::handedOn : Ending::newerCopyKept);
            }
            return;
        case Effect::restoreIfCopyTaken: {
            std::int64_t restored = -1;
            QByteArray copied;
            {
                std::lock_guard lock(mutex_);
                restored = restoredCount_;
                copied = copiedText_;
            }
            // The last look: only someone's other copy stays; no answer in time is nobody's copy.
            if (pasteboard_.changeCount() != restored &&
                clipboardHoldsWithin(pasteboard_, copied, PasteboardSnapshot::limits.answerTimeout)
                    .value_or(true))
                personNow().restore(pasteboard_);
            end(Ending::restored);
            return;
        }
        case Effect::keepTheirs:
            end(Ending::newerCopyKept);
            return;
        case Effect::done:
            end(Ending::restored);
            return;
        case Effect::handOn:
            end(Ending::handedOn);
            return;
    }
}

void ClipboardHold::end(Ending ending) {
    std::function<void(LateOutcome)> handler;
    LateOutcome outcome{ending, readByTarget()};
    {
        std::lock_guard lock(mutex_);
        phase_ = Phase::ended;
        if (ending_) return;
        ending_ = ending;
        if (lookedFor_) {
            handler = std::move(lateHandler_);
            lateHandler_ = {};
        }
    }
    condition_.notify_all();
    if (handler) handler(outcome);
}

std::optional<ClipboardHold::Ending> ClipboardHold::checked(bool seen) {
    if (!seen) {
        // The check may end after the bound (the process was stopped meanwhile): what the hold ended in, or
        // ends in now that its end is due, is this paste's late outcome, told by elapsed time, never as if
        // the rewrite were still kept.
        std::lock_guard lock(mutex_);
        if (phase_ == Phase::closing || phase_ == Phase::ended) {
            lookedFor_ = true;
            return ending_;
        }
    }
    if (!seen && whose(kLookTimeout) == Whose::theirs)
        return fire(handedOnToAnotherProcess() ? Event::takenOver : Event::clipboardTaken).ending;
    return fire(seen ? Event::pasteSeen : Event::checkedUnseen).ending;
}

void ClipboardHold::putBack() {
    fire(Event::putBack);
}

void ClipboardHold::copyRead(const QString& text) {
    {
        std::lock_guard lock(mutex_);
        copiedText_ = text.toUtf8();
    }
    fire(Event::copyRead);
}

void ClipboardHold::keepNewerCopy() {
    fire(Event::clipboardTaken);
}

std::optional<ClipboardHold::Ending> ClipboardHold::ending() const {
    std::lock_guard lock(mutex_);
    return ending_;
}

bool ClipboardHold::readByTarget() const {
    return target_ && readByTarget(*target_);
}

bool ClipboardHold::readByTarget(std::int32_t process) const {
    std::shared_ptr<PasteboardConsumptionTracker> tracker;
    {
        std::lock_guard lock(mutex_);
        tracker = tracker_;
    }
    return tracker && tracker->readBy(process);
}

bool ClipboardHold::whenLateOutcome(std::function<void(LateOutcome)> handler) {
    std::optional<LateOutcome> known;
    {
        std::lock_guard lock(mutex_);
        if (!lookedFor_) return false;
        if (!ending_) {
            lateHandler_ = std::move(handler);
            return true;
        }
        known = LateOutcome{*ending_, false};
    }
    known->targetRead = readByTarget();
    if (handler) handler(*known);
    return true;
}

ClipboardHold::Whose ClipboardHold::whose(double timeout, qint64 maxBytes) {
    std::int64_t stagedCount = -1;
    std::shared_ptr<PasteboardConsumptionTracker> tracker;
    {
        std::lock_guard lock(mutex_);
        stagedCount = stagedCount_;
        tracker = tracker_;
    }
    const std::int64_t count = pasteboard_.changeCount();
    if (count == stagedCount) return Whose::ours;
    if (purpose_ == Purpose::copy) {
        return target_ && PasteboardConsumptionTracker::isProcess(pasteboard_.ownerProcesses(), *target_,
                                                                  targetNumbers_)
                   ? Whose::ours
                   : Whose::theirs;
    }
    if (!tracker) return Whose::theirs;
    // The rewrite put there again by another program (some own what they just pasted, a clipboard manager
    // keeps what it saw) still stands for the person's contents; anything else is a newer copy. Looked at
    // once per change that answered; no lock is held across the read, during which the thread's events are
    // handled.
    {
        std::lock_guard lock(lookMutex_);
        if (count == lookedAt_) return heldStaged_ ? Whose::ours : Whose::theirs;
    }
    const auto held = clipboardHoldsWithin(pasteboard_, tracker->data(), timeout, maxBytes);
    if (!held) return Whose::unanswered;
    std::lock_guard lock(lookMutex_);
    lookedAt_ = count;
    heldStaged_ = *held;
    return *held ? Whose::ours : Whose::theirs;
}

bool ClipboardHold::overwritten() {
    return ending() != Ending::restored && whose(kLookTimeout) == Whose::theirs;
}

bool ClipboardHold::handedOnToAnotherProcess() {
    std::int64_t stagedCount = -1;
    QList<std::int32_t> heirs;
    {
        std::lock_guard lock(mutex_);
        if (!heirGiven_) return false;
        stagedCount = stagedCount_;
        heirs = heirProcesses_;
    }
    // The process that was given the person's contents changed the clipboard since: it staged its own item
    // in their place. Where the desktop cannot tell who asked or who changed it, the ask is all there is.
    const auto changes = pasteboard_.ownerProcessesSince(stagedCount);
    return std::any_of(changes.cbegin(), changes.cend(), [&](const PasteboardOwnerChange& change) {
        return heirs.isEmpty() || change.processes.isEmpty() ||
               std::any_of(change.processes.cbegin(), change.processes.cend(),
                           [&](std::int32_t process) { return heirs.contains(process); });
    });
}

void ClipboardHold::noteHeirRead(const QList<std::int32_t>& readers) {
    std::lock_guard lock(mutex_);
    if (heirGiven_) heirProcesses_.append(readers);
}

bool ClipboardHold::due(double elapsed, double graceWait) {
    std::optional<Event> event;
    {
        std::lock_guard lock(mutex_);
        if (phase_ == Phase::watching) {
            if (stopped_ || elapsed >= graceWait) event = Event::watchOver;
        } else if (!stopped_ && phase_ != Phase::closing && phase_ != Phase::ended) {
            if (elapsed >= longestHold()) {
                event = Event::boundOver;
            } else if (phase_ == Phase::awaitingRead) {
                if (tracker_ && tracker_->isConsumed()) {
                    event = Event::targetRead;
                } else if (elapsed >= graceWait) {
                    event = Event::graceOver;
                }
            }
        }
    }
    if (event) fire(*event);
    std::lock_guard lock(mutex_);
    if (phase_ == Phase::watching) return false;
    return stopped_ || phase_ == Phase::closing || phase_ == Phase::ended;
}

void ClipboardHold::waitForEvent(double seconds) {
    std::unique_lock lock(mutex_);
    if (stopped_ || phase_ == Phase::closing || phase_ == Phase::ended) return;
    condition_.wait_for(lock, std::chrono::duration<double>(seconds));
}

void ClipboardHold::look() {
    const Phase phase = phaseNow();
    if (phase == Phase::ended) return;
    if (phase == Phase::watching) {
        lookForTakenCopy();
        return;
    }
    // A paste its check did not see, looked for in the target's text once the target read the rewrite.
    if (phase == Phase::awaitingLatePaste && readByTarget() && seenLate()) {
        fire(Event::pasteSeen);
        return;
    }
    // No answer decides nothing: the next look asks again.
    if (whose(kLookTimeout) != Whose::theirs) return;
    // A later operation of ours that was given the person's contents took them over; anyone else's copy is
    // theirs. While the write looks for its paste, it tells a copy over the rewrite itself.
    if (handedOnToAnotherProcess()) {
        fire(Event::takenOver);
    } else if (phase == Phase::awaitingLatePaste) {
        fire(Event::clipboardTaken);
    }
}

void ClipboardHold::lookForLatePaste(std::function<bool()> seen) {
    std::lock_guard lock(mutex_);
    latePasteSeen_ = std::move(seen);
}

bool ClipboardHold::seenLate() {
    std::function<bool()> seen;
    {
        std::lock_guard lock(mutex_);
        seen = latePasteSeen_;
    }
    return seen && seen();
}

void ClipboardHold::lookForTakenCopy() {
    std::int64_t restored = -1;
    QByteArray copied;
    {
        std::lock_guard lock(mutex_);
        restored = restoredCount_;
        copied = copiedText_;
    }
    if (pasteboard_.changeCount() == restored) return;
    // Exactly the target's copy, put there again by whoever (a clipboard manager late to keep it, the target
    // taking it back), stands in the person's place; anything else is the person's newer copy. No answer in
    // time decides nothing.
    const auto taken = clipboardHoldsWithin(pasteboard_, copied, kLookTimeout);
    if (!taken) return;
    // A later operation that began meanwhile ended the watch: then this row no longer applies.
    fire(*taken ? Event::copyTakenOver : Event::watchOver);
}

void ClipboardHold::finish() {
    // A wait whose owner went away before the end was due gives the person's contents back now.
    fire(phaseNow() == Phase::closing ? Event::endDue : Event::waitAbandoned);
}

void ClipboardHold::stopWaiting() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    condition_.notify_all();
}

bool ClipboardHold::clipboardHolds(Pasteboard& pasteboard, const QByteArray& utf8, double timeout) {
    return clipboardHoldsWithin(pasteboard, utf8, timeout).value_or(false);
}

std::optional<bool> ClipboardHold::clipboardHoldsWithin(Pasteboard& pasteboard, const QByteArray& utf8,
                                                        double timeout, qint64 maxBytes) {
    const auto items = pasteboard.readAll({timeout, maxBytes >= 0 ? maxBytes : 8 * utf8.size() + 4096});
    if (!items) return std::nullopt;
    if (items->size() != 1) return false;
    for (const auto& [type, data] : items->first()) {
        if (type == pasteboard::StringType) return data == utf8;
    }
    return false;
}

QByteArray ClipboardHold::awaitedAnswer() {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kAwaitedMagic;
    return bytes;
}

QByteArray ClipboardHold::awaitedUntilMark(std::chrono::steady_clock::time_point until) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until.time_since_epoch()).count();
    return QByteArray(kAwaitedUntilPrefix) + QByteArray::number(qint64(ms));
}

bool ClipboardHold::stagedItemAwaited(const PasteboardItemData& item,
                                      std::chrono::steady_clock::time_point now) {
    const auto staged = std::find_if(item.cbegin(), item.cend(),
                                     [](const auto& entry) { return entry.first == pasteboard::StagedType; });
    if (staged == item.cend() || !staged->second.startsWith(kAwaitedUntilPrefix)) return false;
    // Whoever served it may have changed it: only a whole decimal number counts.
    const QByteArray digits = staged->second.mid(int(std::strlen(kAwaitedUntilPrefix)));
    qint64 ms = 0;
    const auto [end, error] = std::from_chars(digits.cbegin(), digits.cend(), ms);
    if (digits.isEmpty() || error != std::errc() || end != digits.cend()) return false;
    // No paste of ours is awaited for longer than the bound from now: a mark naming a later time is not one
    // a hold wrote, and would keep every later operation declining until then. Compared in milliseconds, so
    // that no mark's number overflows the clock's finer unit.
    const qint64 nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    if (ms - nowMs > qint64(longestHold() * 1000)) return false;
    // At its time the person's contents are put back in its place, by whoever keeps the clipboard, which a
    // loaded machine makes a moment late: until then the item still stands for the person's contents.
    return ms > nowMs - kPutBackLateness.count();
}

QByteArray ClipboardHold::encode(const PasteboardSnapshot& snapshot) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kEncodingMagic << quint32(snapshot.items.size());
    for (const auto& item : snapshot.items) {
        out << quint32(item.size());
        for (const auto& [type, data] : item) out << type.toUtf8() << data;
    }
    return bytes;
}

std::optional<PasteboardSnapshot> ClipboardHold::decode(const QByteArray& bytes) {
    // Another process wrote these: every length is checked against what is left before anything is made.
    if (bytes.size() > PasteboardSnapshot::limits.maxBytes * 2) return std::nullopt;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, items = 0;
    in >> magic >> items;
    if (in.status() != QDataStream::Ok || magic != kEncodingMagic || items > 1024) return std::nullopt;
    auto readBlock = [&](QByteArray& block) {
        quint32 size = 0;
        in >> size;
        if (in.status() != QDataStream::Ok) return false;
        if (size == 0xFFFFFFFFu) return true;  // a null block
        if (qint64(size) > in.device()->bytesAvailable()) return false;
        block.resize(qsizetype(size));
        return in.readRawData(block.data(), int(size)) == int(size);
    };
    PasteboardSnapshot snapshot;
    for (quint32 i = 0; i < items; ++i) {
        quint32 types = 0;
        in >> types;
        if (in.status() != QDataStream::Ok || types > 4096) return std::nullopt;
        PasteboardItemData item;
        for (quint32 t = 0; t < types; ++t) {
            QByteArray type, data;
            if (!readBlock(type) || !readBlock(data)) return std::nullopt;
            item.append({QString::fromUtf8(type), data});
        }
        snapshot.items.append(item);
    }
    if (!in.atEnd()) return std::nullopt;
    return snapshot;
}

}  // namespace quenmar
