#include "selection/ClipboardHold.h"

#include "platform/HoldSelectionProtocol.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace quenmar {

using namespace platform;

namespace {

// How long one look at another owner's contents may take off the main thread: it holds the pasteboard's
// lock, which every other use of the pasteboard waits for.
constexpr double kLookTimeout = 0.2;

struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<ClipboardHold>> holds;

    // Copied out: no lock of the registry is held while a hold or the pasteboard is used.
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

// The first text of the contents, where they have one.
std::optional<QByteArray> textOf(const QList<PasteboardItemData>& items) {
    for (const auto& item : items) {
        for (const auto& [type, data] : item) {
            if (type == pasteboard::StringType) return data;
        }
    }
    return std::nullopt;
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
    // goes back at once; a read watches afterwards.
    {kWaiting, Event::putBack, Phase::ended, Effect::restore},
    {in(Phase::looking), Event::copyRead, Phase::ended, Effect::restore},
    // The person's copy is theirs to keep.
    {kLive, Event::clipboardTaken, Phase::ended, Effect::keepTheirs},
    // A later operation of ours holds the person's contents now, and gives them back in its turn.
    {kLive | in(Phase::watching), Event::takenOver, Phase::ended, Effect::handOn},
    // The end is due: the person's contents go back unless they copied meanwhile, and the watch begins.
    {in(Phase::closing), Event::endDue, Phase::ended, Effect::restoreIfOursAndWatch},
    // This process ends: a paste that may still be handled keeps the rewrite on the clipboard for the rest
    // of its time, then the person's contents come back; whatever else it holds goes back now; what is left
    // of the watch goes on after the process.
    {kWaiting, Event::processEnding, Phase::ended, Effect::restoreAfterPaste},
    {in(Phase::closing), Event::processEnding, Phase::ended, Effect::restoreIfOursAndHandOn},
    {in(Phase::watching), Event::processEnding, Phase::ended, Effect::settleAndHandOn},
    // The wait's owner went away while the process goes on: nobody is left to finish it later.
    {kLive, Event::waitAbandoned, Phase::ended, Effect::restoreIfOurs},
    // Waiting: something of ours but the rewrite came in its place (a copy the target owed an earlier read,
    // a clipboard manager's late takeover of it): the rewrite goes there again.
    {in(Phase::looking), Event::stagedAgain, Phase::looking, Effect::restage},
    {in(Phase::awaitingRead), Event::stagedAgain, Phase::awaitingRead, Effect::restage},
    {in(Phase::awaitingLatePaste), Event::stagedAgain, Phase::awaitingLatePaste, Effect::restage},
    // Watching: something of ours stands in their place again, or the person copied; the watch's end, or a
    // later operation, takes a last look.
    {in(Phase::watching), Event::takeoverSeen, Phase::watching, Effect::restoreAgain},
    {in(Phase::watching), Event::personCopied, Phase::watching, Effect::keepPersonsCopy},
    {in(Phase::watching), Event::watchOver, Phase::ended, Effect::settleWatch},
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
      personsOwner_(pasteboard.ownerProcesses()),
      personsPrivate_(std::any_of(person_.items.cbegin(), person_.items.cend(),
                                  [](const PasteboardItemData& item) {
                                      return std::any_of(item.cbegin(), item.cend(), [](const auto& entry) {
                                          return entry.first == pasteboard::ConcealedType ||
                                                 entry.first == pasteboard::TransientType ||
                                                 entry.first == pasteboard::PasswordManagerHintType;
                                      });
                                  })),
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
        if (&hold->pasteboard_ != &pasteboard) continue;
        const Phase phase = hold->phaseNow();
        if (phase == Phase::ended) continue;
        // A watch ends where a later operation begins, after its last look: the person's contents stand
        // on the clipboard then, or their own copy does.
        if (phase == Phase::watching) {
            hold->fire(Event::watchOver);
            continue;
        }
        {
            std::lock_guard lock(hold->mutex_);
            if (hold->awaitedLocked() || hold->stagedCount_ < 0) continue;  // see pasteAwaited
        }
        // The person's copy stands there: the later operation saves it itself.
        if (hold->theirsOver(kLookTimeout)) continue;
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
    // and the process does not return to it: it runs now, and hands on what is left of the watch.
    std::lock_guard order(orderMutex_);
    Effect interrupted = Effect::none;
    {
        std::lock_guard lock(mutex_);
        interrupted = carrying_;
        carrying_ = Effect::none;
    }
    switch (interrupted) {
        case Effect::restoreIfOurs:
        case Effect::restoreIfOursAndWatch:
            carryOut(Effect::restoreIfOursAndHandOn);
            return;
        case Effect::settleWatch:
            carryOut(Effect::settleAndHandOn);
            return;
        default:
            fire(Event::processEnding);
    }
}

PasteboardItem ClipboardHold::itemFor(const std::shared_ptr<PasteboardConsumptionTracker>& tracker) {
    PasteboardItem item;
    item.promisedTypes = {pasteboard::StringType};
    // The item keeps its tracker for as long as it is on the pasteboard: a target that reads after the hold
    // let go of it must still get the text.
    item.provider = [tracker](const QString& type) { return tracker->provideData(type); };
    item.onRead = [weakTracker = std::weak_ptr<PasteboardConsumptionTracker>(tracker)](
                      const QString& type, const QList<std::int32_t>& readers) {
        if (const auto t = weakTracker.lock()) t->noteRead(type, readers);
    };
    item.data = {{pasteboard::ConcealedType, QByteArray()},
                 {pasteboard::TransientType, QByteArray()},
                 {pasteboard::StagedType, QByteArray()}};
    return item;
}

void ClipboardHold::staged(std::shared_ptr<PasteboardConsumptionTracker> tracker, std::int64_t changeCount,
                           Clock& clock) {
    tracker->whenConsumed([weak = weak_from_this()] {
        if (const auto hold = weak.lock()) hold->condition_.notify_all();
    });
    std::int64_t since = 0;
    {
        std::lock_guard lock(mutex_);
        // What it holds is ours: the empty item before a copy, the rewrite.
        const QByteArray text = purpose_ == Purpose::copy ? QByteArray("") : tracker->data();
        if (!ours_.contains(text)) ours_.append(text);
        tracker_ = std::move(tracker);
        if (startCount_ < 0) startCount_ = changeCount;
        since = startCount_;
        stagedCount_ = changeCount;
        clock_ = &clock;
        stagedAt_ = clock.now();
    }
    // Another process of ours asks this one, the newest to hold the person's contents, for them. The answer
    // is made with the pasteboard's lock held: it takes the holds' own locks only.
    Pasteboard* board = &pasteboard_;
    pasteboard_.offerHeldContents({[board](const QString&) -> QByteArray {
                                       auto holds = registry().live();
                                       std::reverse(holds.begin(), holds.end());
                                       for (const auto& hold : holds) {
                                           if (&hold->pasteboard_ != board) continue;
                                           std::lock_guard lock(hold->mutex_);
                                           if (auto answer = hold->answerLocked()) return *answer;
                                       }
                                       return {};
                                   },
                                   [board](const QString&, const QList<std::int32_t>& askers) {
                                       for (const auto& hold : registry().live()) {
                                           if (&hold->pasteboard_ == board) hold->noteHeirRead(askers);
                                       }
                                   },
                                   since});
}

std::optional<QByteArray> ClipboardHold::answerLocked() {
    if (stagedCount_ < 0 || phase_ == Phase::ended) return std::nullopt;
    // While the paste may still be handled, the rewrite stays where it is: the asking operation waits or
    // declines. The same once this process ended and left the rewrite for a late paste.
    if (awaitedLocked() || keptForLatePaste_) return awaitedAnswer();
    heirGiven_ = true;
    return encode(person_);
}

ClipboardHold::Phase ClipboardHold::phaseNow() const {
    std::lock_guard lock(mutex_);
    return phase_;
}

bool ClipboardHold::watching() const {
    return phaseNow() == Phase::watching;
}

PasteboardSnapshot ClipboardHold::personNow() const {
    std::lock_guard lock(mutex_);
    return person_;
}

std::int64_t ClipboardHold::startCount() const {
    std::lock_guard lock(mutex_);
    return startCount_;
}

double ClipboardHold::leftOfLongestHold() const {
    std::lock_guard lock(mutex_);
    if (stagedCount_ < 0) return 0;
    return std::max(0.0, longestHold() - (clock_->now() - stagedAt_));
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
        if (applied) carrying_ = effect;
    }
    if (applied) {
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

void ClipboardHold::restoreAndWatch() {
    personNow().restore(pasteboard_);
    // Read before the lock: the pasteboard's own lock is never taken under the hold's.
    const std::int64_t count = pasteboard_.changeCount();
    {
        std::lock_guard lock(mutex_);
        watchedFrom_ = count;
        watchStartedAt_ = clock_->now();
    }
    end(Ending::restored, Phase::watching);
}

void ClipboardHold::carryOut(Effect effect) {
    switch (effect) {
        case Effect::none:
        case Effect::restoreWhenDue:
        case Effect::keepPersonsCopy:  // lookWhileWatching stored their copy before firing
            return;
        case Effect::restore:
            // What another program put there by itself meanwhile is what comes back.
            adoptSomeoneElses(kLookTimeout);
            if (purpose_ == Purpose::copy) return restoreAndWatch();
            personNow().restore(pasteboard_);
            return end(Ending::restored);
        case Effect::restoreIfOurs:
        case Effect::restoreIfOursAndWatch:
        case Effect::restoreIfOursAndHandOn:
            return restoreUnlessTheirs(effect);
        case Effect::restoreAfterPaste:
            return keepForLatePaste();
        case Effect::restoreAgain:
        case Effect::restage:
            return putOursAgain(effect);
        case Effect::settleWatch:
        case Effect::settleAndHandOn:
            lookWhileWatching(true);
            if (effect == Effect::settleAndHandOn) handWatchOn();
            return end(Ending::restored);
        case Effect::keepTheirs:
            return end(Ending::newerCopyKept);
        case Effect::handOn:
            return end(Ending::handedOn);
    }
}

void ClipboardHold::restoreUnlessTheirs(Effect effect) {
    // The person's copy, or someone else's, stays; a later operation of ours that was given their contents
    // has them.
    if (handedOnToAnotherProcess()) return end(Ending::handedOn);
    if (theirsOver(PasteboardSnapshot::limits.answerTimeout)) return end(Ending::newerCopyKept);
    if (effect == Effect::restoreIfOursAndWatch) return restoreAndWatch();
    personNow().restore(pasteboard_);
    const std::int64_t count = pasteboard_.changeCount();
    {
        std::lock_guard lock(mutex_);
        watchedFrom_ = count;
        watchStartedAt_ = clock_->now();
    }
    if (effect == Effect::restoreIfOursAndHandOn) handWatchOn();
    end(Ending::restored);
}

void ClipboardHold::keepForLatePaste() {
    if (purpose_ == Purpose::copy) return restoreUnlessTheirs(Effect::restoreIfOursAndHandOn);
    double left = 0;
    std::int64_t since = 0;
    {
        std::lock_guard lock(mutex_);
        left = longestHold() - (clock_->now() - stagedAt_);
        since = startCount_;
    }
    if (left <= 0 || theirsOver(kLookTimeout) || handedOnToAnotherProcess())
        return restoreUnlessTheirs(Effect::restoreIfOursAndHandOn);
    {
        std::lock_guard lock(mutex_);
        keptForLatePaste_ = true;
    }
    pasteboard_.keepAfterEnd({personNow().items, left, kWatch, since, oursNow(), target_.value_or(0)});
    end(Ending::restored);
}

void ClipboardHold::putOursAgain(Effect effect) {
    // Watching, the person's contents over something of ours; waiting, the rewrite over something else of
    // ours. Read before the lock: the pasteboard's own lock is never taken under the hold's.
    if (effect == Effect::restoreAgain) {
        personNow().restore(pasteboard_);
    } else {
        std::shared_ptr<PasteboardConsumptionTracker> tracker;
        {
            std::lock_guard lock(mutex_);
            tracker = tracker_;
        }
        pasteboard_.clearContents();
        if (!tracker || !pasteboard_.writeItems({itemFor(tracker)})) return;
    }
    const std::int64_t count = pasteboard_.changeCount();
    std::lock_guard lock(mutex_);
    (effect == Effect::restoreAgain ? watchedFrom_ : stagedCount_) = count;
}

void ClipboardHold::handWatchOn() {
    double left = 0;
    std::int64_t since = 0;
    {
        std::lock_guard lock(mutex_);
        left = kWatch - (clock_->now() - watchStartedAt_);
        since = startCount_;
    }
    if (left > 0 && since >= 0)
        pasteboard_.keepAfterEnd({personNow().items, 0, left, since, oursNow(), target_.value_or(0)});
}

void ClipboardHold::end(Ending ending, Phase phase) {
    std::function<void(LateOutcome)> handler;
    LateOutcome outcome{ending, readByTarget()};
    {
        std::lock_guard lock(mutex_);
        phase_ = phase;
        if (!ending_) {
            ending_ = ending;
            if (lookedFor_) {
                handler = std::move(lateHandler_);
                lateHandler_ = {};
            }
        }
    }
    condition_.notify_all();
    if (phase == Phase::ended) {
        // Nothing of this process holds the person's contents any more: nobody is to ask it for them.
        const auto holds = registry().live();
        const bool stillHeld = std::any_of(holds.cbegin(), holds.cend(), [this](const auto& hold) {
            return &hold->pasteboard_ == &pasteboard_ && hold.get() != this &&
                   hold->phaseNow() != Phase::ended;
        });
        if (!stillHeld) pasteboard_.offerHeldContents({});
    }
    if (handler) handler(outcome);
}

std::optional<ClipboardHold::Ending> ClipboardHold::checked(bool seen) {
    if (!seen) {
        // The check may end after the bound (the process was stopped meanwhile): what the hold ended in, or
        // ends in now that its end is due, is this paste's late outcome, told by elapsed time, never as if
        // the rewrite were still kept.
        std::lock_guard lock(mutex_);
        if (phase_ == Phase::closing || phase_ == Phase::watching || phase_ == Phase::ended) {
            lookedFor_ = true;
            return ending_;
        }
    }
    if (!seen && handedOnToAnotherProcess()) return fire(Event::takenOver).ending;
    if (!seen && theirsOver(kLookTimeout)) return fire(Event::clipboardTaken).ending;
    return fire(seen ? Event::pasteSeen : Event::checkedUnseen).ending;
}

void ClipboardHold::putBack() {
    fire(Event::putBack);
}

void ClipboardHold::copyRead(const QString& text) {
    alsoOurs(text.toUtf8());
    fire(Event::copyRead);
}

QList<QByteArray> ClipboardHold::oursNow() const {
    std::lock_guard lock(mutex_);
    return ours_;
}

void ClipboardHold::alsoOurs(const QByteArray& text) {
    std::lock_guard lock(mutex_);
    if (!ours_.contains(text)) ours_.append(text);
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

ClipboardHold::Since ClipboardHold::since(std::int64_t after) {
    std::int64_t start = -1;
    {
        std::lock_guard lock(mutex_);
        start = startCount_;
    }
    if (start < 0) return Since::nothingNew;
    Since verdict = Since::nothingNew;
    for (const PasteboardOwnerChange& change : pasteboard_.changesSince(start)) {
        if (change.count <= after) continue;
        if (change.ours) {
            verdict = Since::nothingNew;
        } else if (change.byThePerson) {
            verdict = Since::personsCopy;
        } else if (target_ &&
                   PasteboardConsumptionTracker::isProcess(change.processes, *target_, targetNumbers_)) {
            // The target's own, nobody's hand on it: its copy for us (answered late), or what it pasted.
            verdict = Since::targetsChange;
        } else if (verdict == Since::nothingNew) {
            // Nobody's hand made it: it takes over whatever stood before it (the person's copy, the target's
            // change), or else is ours or someone else's, as what it holds tells.
            verdict = Since::nobodysChange;
        }
    }
    return verdict;
}

bool ClipboardHold::theirsOver(double timeout) {
    std::int64_t staged = -1;
    {
        std::lock_guard lock(mutex_);
        staged = stagedCount_;
    }
    if (staged < 0) return false;
    switch (since(staged)) {
        case Since::personsCopy:
            return true;
        case Since::nobodysChange:
            return judgeNow(timeout).kind == Holding::someoneElses;
        default:
            return false;
    }
}

bool ClipboardHold::overwritten() {
    return ending() != Ending::restored && theirsOver(kLookTimeout);
}

ClipboardHold::Judged ClipboardHold::judgeNow(double timeout) {
    QList<QByteArray> ours;
    std::optional<QByteArray> persons, rewrite;
    QList<std::int32_t> personsOwner;
    bool personsPrivate = false;
    {
        std::lock_guard lock(mutex_);
        ours = ours_;
        persons = textOf(person_.items);
        if (purpose_ != Purpose::copy && tracker_) rewrite = tracker_->data();
        personsOwner = personsOwner_;
        personsPrivate = personsPrivate_;
    }
    const auto owners = pasteboard_.ownerProcesses();
    const auto items = pasteboard_.readAll({timeout, PasteboardSnapshot::limits.maxBytes,
                                            std::min(timeout, PasteboardSnapshot::limits.answerTimeout)});
    if (!items) return {Holding::unknown, {}};
    // Something we staged, kept by whoever took it over with its marker, or the rewrite itself.
    for (const auto& item : *items) {
        if (std::any_of(item.cbegin(), item.cend(),
                        [](const auto& entry) { return entry.first == pasteboard::StagedType; }))
            return {Holding::ours, {}};
    }
    const std::optional<QByteArray> text = textOf(*items);
    if (text && text == rewrite) return {Holding::ours, {}};
    // The program that had the person's private contents changes them by itself (a password manager
    // emptying the clipboard on its timer): that is theirs to make, whatever it holds.
    if (personsPrivate && !owners.isEmpty() &&
        std::any_of(owners.cbegin(), owners.cend(), [&](std::int32_t p) { return personsOwner.contains(p); }))
        return {Holding::someoneElses, PasteboardSnapshot{*items}};
    // The person's own text is theirs, whatever else it is too (a clipboard manager's copy of it).
    if (text && text == persons) return {Holding::persons, {}};
    if (text && ours.contains(*text)) return {Holding::ours, {}};
    // Neither ours nor a copy of what stood before: another program put it there by itself (a screenshot
    // tool's picture). It is what comes back from now on.
    return {Holding::someoneElses, PasteboardSnapshot{*items}};
}

void ClipboardHold::adoptSomeoneElses(double timeout, std::int64_t judged) {
    std::int64_t staged = -1;
    {
        std::lock_guard lock(mutex_);
        staged = stagedCount_;
    }
    const auto stillJudged = [&] { return judged < 0 || pasteboard_.changeCount() == judged; };
    if (staged < 0 || !stillJudged() || since(staged) != Since::nobodysChange) return;
    auto now = judgeNow(timeout);
    // What was read may be a newer change than the one judged: a clipboard manager's copy of the target's
    // copy for us, which is ours, not someone else's.
    if (now.kind == Holding::someoneElses && stillJudged()) keepInstead(std::move(*now.contents));
}

std::optional<bool> ClipboardHold::holdsRewrite(double timeout) {
    std::shared_ptr<PasteboardConsumptionTracker> tracker;
    {
        std::lock_guard lock(mutex_);
        tracker = tracker_;
    }
    if (!tracker) return false;
    const auto items =
        pasteboard_.readAll({timeout, 8 * qint64(tracker->data().size()) + 4096, std::min(timeout, 1.0)});
    if (!items) return std::nullopt;
    return textOf(*items) == tracker->data();
}

void ClipboardHold::lookWhileWaiting(Phase phase) {
    std::int64_t staged = -1;
    {
        std::lock_guard lock(mutex_);
        staged = stagedCount_;
    }
    const std::int64_t now = pasteboard_.changeCount();
    if (staged < 0 || now == staged) return;
    {
        // What stands now was judged at an earlier look.
        std::lock_guard lock(mutex_);
        if (waitLookedAt_ == now) return;
    }
    const auto judged = [&] {
        std::lock_guard lock(mutex_);
        waitLookedAt_ = now;
    };
    const Since verdict = since(staged);
    // While the write looks for its paste, it tells a copy over the rewrite itself.
    if (verdict == Since::personsCopy) {
        if (phase == Phase::awaitingLatePaste) fire(Event::clipboardTaken);
        return;
    }
    if (verdict == Since::nothingNew) return;
    // Anything but the person's copy gives way to the rewrite while its paste may come, whatever it holds:
    // only the rewrite may be pasted. A copy of the rewrite (a clipboard manager's) stands for it; what
    // another program put there by itself is what comes back at the end; an owner that does not answer at
    // once is taken for one that holds nothing new (a slow clipboard manager).
    const Judged judgedNow = judgeNow(kLookTimeout);
    if (judgedNow.kind == Holding::ours && holdsRewrite(kLookTimeout).value_or(false)) return judged();
    if (judgedNow.kind == Holding::someoneElses) keepInstead(*judgedNow.contents);
    if (judgedNow.kind == Holding::unknown) {
        // A slow owner: given way to once. Where the same program takes the clipboard over again right after
        // the rewrite went back, its copy is of the rewrite (all there was to copy), and stands for it:
        // putting the rewrite back over it for ever would leave the target nothing whole to paste.
        const QList<std::int32_t> owners = pasteboard_.ownerProcesses();
        std::lock_guard lock(mutex_);
        if (!owners.isEmpty() && std::all_of(owners.cbegin(), owners.cend(), [&](std::int32_t p) {
                return slowOwnersGivenWay_.contains(p);
            })) {
            waitLookedAt_ = now;
            return;
        }
        slowOwnersGivenWay_.append(owners);
    }
    judged();
    fire(Event::stagedAgain);
}

void ClipboardHold::lookWhileWatching(bool last) {
    std::int64_t from = -1;
    {
        std::lock_guard lock(mutex_);
        from = watchedFrom_;
    }
    // Read first: a change after it is judged at the next look.
    const std::int64_t now = pasteboard_.changeCount();
    if (now == from) return;
    auto settled = [&] {
        std::lock_guard lock(mutex_);
        if (watchedFrom_ == from) watchedFrom_ = now;
    };
    auto putRight = [&] {
        if (last) {
            personNow().restore(pasteboard_);
        } else {
            fire(Event::takeoverSeen);
        }
    };
    switch (since(from)) {
        case Since::nothingNew:
            return settled();
        case Since::personsCopy: {
            // Their copy is what comes back from now on, over a later change of ours. At the last look it
            // simply stays; one that cannot be saved ends the watch: nothing may be put over it.
            if (last) return;
            auto copy = PasteboardSnapshot::capture(pasteboard_);
            if (copy && pasteboard_.changeCount() != now) return;  // changed again meanwhile: next look
            if (!copy) {
                fire(Event::watchOver);
                return;
            }
            {
                std::lock_guard lock(mutex_);
                if (watchedFrom_ != from) return;
                person_ = std::move(*copy);
                watchedFrom_ = now;
            }
            fire(Event::personCopied);
            return;
        }
        case Since::targetsChange: {
            // The target answering a copy key of ours late, or taking its copy back: not theirs. What it
            // holds is ours from now on, so that a clipboard manager's copy of it, however late, is put right
            // too.
            const auto items = pasteboard_.readAll(
                {kLookTimeout, PasteboardSnapshot::limits.maxBytes, std::min(kLookTimeout, 1.0)});
            if (const auto text = items ? textOf(*items) : std::nullopt;
                text && text != textOf(personNow().items))
                alsoOurs(*text);
            return putRight();
        }
        case Since::nobodysChange: {
            // Something of ours taken over late (the target's copy, the rewrite) goes; anything else nobody's
            // hand made stays: a clipboard manager's copy of their contents, or what another program put
            // there by itself, which is what comes back from now on. An owner that does not answer decides
            // nothing until the last look, where nothing is known to be ours.
            auto judgedNow = judgeNow(last ? PasteboardSnapshot::limits.answerTimeout : kLookTimeout);
            if (judgedNow.kind == Holding::unknown && !last) return;
            if (judgedNow.kind == Holding::ours) return putRight();
            if (judgedNow.kind == Holding::someoneElses) {
                std::lock_guard lock(mutex_);
                if (watchedFrom_ == from) person_ = std::move(*judgedNow.contents);
            }
            return settled();
        }
    }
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
    const auto changes = pasteboard_.changesSince(stagedCount);
    return std::any_of(changes.cbegin(), changes.cend(), [&](const PasteboardOwnerChange& change) {
        return !change.ours && (heirs.isEmpty() || change.processes.isEmpty() ||
                                std::any_of(change.processes.cbegin(), change.processes.cend(),
                                            [&](std::int32_t process) { return heirs.contains(process); }));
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
        if (!stopped_ && (phase_ == Phase::looking || phase_ == Phase::awaitingRead ||
                          phase_ == Phase::awaitingLatePaste)) {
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
    return stopped_ || phase_ == Phase::closing || phase_ == Phase::watching || phase_ == Phase::ended;
}

void ClipboardHold::waitForEvent(double seconds) {
    std::unique_lock lock(mutex_);
    if (stopped_ || phase_ == Phase::closing || phase_ == Phase::ended) return;
    condition_.wait_for(lock, std::chrono::duration<double>(seconds));
}

void ClipboardHold::look() {
    const Phase phase = phaseNow();
    if (phase == Phase::ended) return;
    // A later operation of ours that was given the person's contents took them over.
    if (handedOnToAnotherProcess()) {
        fire(Event::takenOver);
        return;
    }
    if (phase == Phase::watching) return lookWhileWatching(false);
    // A paste its check did not see, looked for in the target's text once the target read the rewrite.
    if (phase == Phase::awaitingLatePaste && readByTarget() && seenLate()) {
        fire(Event::pasteSeen);
        return;
    }
    if (phase != Phase::closing) lookWhileWaiting(phase);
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

bool ClipboardHold::watchDone() const {
    std::lock_guard lock(mutex_);
    return stopped_ || phase_ != Phase::watching || clock_->now() - watchStartedAt_ >= kWatch;
}

void ClipboardHold::endWatch() {
    {
        std::lock_guard lock(mutex_);
        if (stopped_ || phase_ != Phase::watching || clock_->now() - watchStartedAt_ < kWatch) return;
    }
    fire(Event::watchOver);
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

QByteArray ClipboardHold::awaitedAnswer() {
    return QByteArray(hold_selection::kAwaitedAnswer.data(),
                      qsizetype(hold_selection::kAwaitedAnswer.size()));
}

QByteArray ClipboardHold::encode(const PasteboardSnapshot& snapshot) {
    // A null byte array is a null block, as QDataStream wrote it.
    const auto block = [](const QByteArray& bytes) -> hold_selection::Block {
        if (bytes.isNull()) return std::nullopt;
        return std::string_view(bytes.constData(), std::size_t(bytes.size()));
    };
    std::deque<QByteArray> names;  // the types' names in UTF-8, kept while they are encoded
    std::vector<hold_selection::HeldItem> items;
    for (const auto& item : snapshot.items) {
        hold_selection::HeldItem& held = items.emplace_back();
        for (const auto& [type, data] : item) {
            names.push_back(type.toUtf8());
            held.push_back({block(names.back()), block(data)});
        }
    }
    const std::string bytes = hold_selection::encode(items);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

std::optional<PasteboardSnapshot> ClipboardHold::decode(const QByteArray& bytes) {
    if (bytes.size() > PasteboardSnapshot::limits.maxBytes * 2) return std::nullopt;
    const auto items = hold_selection::decode(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!items) return std::nullopt;
    // A null block is a null byte array, an empty one an empty array that is not null, as QDataStream read
    // them.
    const auto byteArray = [](const hold_selection::Block& block) {
        return block ? QByteArray(block->data(), qsizetype(block->size())) : QByteArray();
    };
    PasteboardSnapshot snapshot;
    for (const hold_selection::HeldItem& held : *items) {
        PasteboardItemData item;
        for (const hold_selection::HeldType& type : held)
            item.append({QString::fromUtf8(byteArray(type.name)), byteArray(type.data)});
        snapshot.items.append(item);
    }
    return snapshot;
}

}  // namespace quenmar
