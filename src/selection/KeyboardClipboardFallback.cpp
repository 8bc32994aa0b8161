#include "selection/KeyboardClipboardFallback.h"

#include "selection/CapturedText.h"
#include "selection/PasteboardSnapshot.h"
#include "selection/SelectionCaptureTrace.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace quenmar {

using namespace platform;
namespace timing = fallback_timing;

// What one step may still spend waiting on other programs' clipboard owners to answer. Saving contents an
// owner does give (a large image comes in pieces) is not waiting on it, and is given back.
class ClipboardReadBudget {
public:
    ClipboardReadBudget(Clock& clock, double seconds) : clock_(clock), endsAt_(clock.now() + seconds) {}
    double left() const { return std::max(0.0, endsAt_ - clock_.now()); }

    std::optional<PasteboardSnapshot> capture(Pasteboard& pasteboard) {
        const double started = clock_.now();
        auto saved = PasteboardSnapshot::capture(pasteboard, left());
        if (saved) endsAt_ += clock_.now() - started;
        return saved;
    }

    // The person's contents another process of ours holds behind the item it staged; nothing where it does
    // not give them, with `awaited` set where it answered that its paste may still be handled.
    std::optional<PasteboardSnapshot> heldByAnotherProcess(Pasteboard& pasteboard, bool& awaited) {
        const double started = clock_.now();
        const auto bytes = pasteboard.unlistedData(
            pasteboard::HeldContentsType,
            {PasteboardSnapshot::limits.timeout, 2 * PasteboardSnapshot::limits.maxBytes, left()});
        if (!bytes) return std::nullopt;
        endsAt_ += clock_.now() - started;
        awaited = *bytes == ClipboardHold::awaitedAnswer();
        return ClipboardHold::decode(*bytes);
    }

    // Time spent waiting for something else than an owner's answer is not taken from the budget.
    void pause(double seconds) { endsAt_ += seconds; }

private:
    Clock& clock_;
    double endsAt_;
};

namespace {

// Whether the contents are an item of ours staged in the person's place (or a clipboard manager's copy of
// it).
bool stagedItem(const PasteboardSnapshot& contents) {
    return !contents.items.isEmpty() &&
           std::any_of(contents.items.first().cbegin(), contents.items.first().cend(),
                       [](const auto& entry) { return entry.first == pasteboard::StagedType; });
}

}  // namespace

KeyboardClipboardFallback::KeyboardClipboardFallback(Pasteboard& pasteboard, KeyEventPoster& keyEvents,
                                                     Workspace& workspace, Clock& clock,
                                                     std::shared_ptr<ReleaseScheduler> releaseScheduler)
    : pasteboard_(pasteboard),
      keyEvents_(keyEvents),
      workspace_(workspace),
      clock_(clock),
      releaseScheduler_(std::move(releaseScheduler)) {
    // Late copies are looked for between operations only where time is real and an event loop turns.
    if (&clock_ != &systemClock() || !QCoreApplication::instance()) return;
    lateCopyTimer_ = std::make_unique<QTimer>();
    lateCopyTimer_->setInterval(int(timing::lateCopyLookInterval * 1000));
    QObject::connect(lateCopyTimer_.get(), &QTimer::timeout, lateCopyTimer_.get(), [this] {
        if (!lookForLateCopy()) lateCopyTimer_->stop();
    });
}

KeyboardClipboardFallback::~KeyboardClipboardFallback() = default;

void KeyboardClipboardFallback::oweCopies(OwedCopies owed) {
    {
        std::lock_guard lock(owedMutex_);
        // Copies an earlier read is still owed are owed as well; the contents this read put back are the
        // person's now.
        if (owed_ && owed_->target == owed.target && clock_.now() < owed_->until) owed.owed += owed_->owed;
        owed_ = std::move(owed);
    }
    if (!lateCopyTimer_) return;
    // Started on the timer's own thread: a read may run on another (the guard's re-read).
    QTimer* timer = lateCopyTimer_.get();
    QMetaObject::invokeMethod(timer, [timer] { timer->start(); });
}

bool KeyboardClipboardFallback::lookForLateCopy() {
    // Reading another owner's contents turns the event loop, which may look again meanwhile: that look
    // leaves it to this one.
    if (lookingForLateCopy_.exchange(true)) return true;
    const auto done = qScopeGuard([this] { lookingForLateCopy_ = false; });
    std::optional<OwedCopies> owed;
    {
        std::lock_guard lock(owedMutex_);
        if (owed_ && clock_.now() >= owed_->until) owed_.reset();
        if (!owed_) return false;
        if (pasteboard_.changeCount() == owed_->changeCount) return true;
        owed = owed_;
    }
    // Meanwhile an operation of ours runs, or a rewrite of ours waits to be pasted: what the clipboard holds
    // is theirs to decide. Looked at again once they are over.
    if (operationsRunning_ > 0 || ClipboardHold::pasteAwaited(pasteboard_)) return true;
    // The target's copy (or a clipboard manager's takeover of it) was asked for by a read that is over: the
    // person's contents go back over it. Anyone else's copy meanwhile is the person's newest, and what goes
    // back from then on; one that cannot be saved ends the watch, as nothing may be put over it.
    const std::int64_t seen = pasteboard_.changeCount();
    if (PasteboardConsumptionTracker::isProcess(pasteboard_.ownerProcesses(), owed->target,
                                                owed->targetNumbers) ||
        takeoverOfTargetsCopy(owed->target, owed->targetNumbers, owed->changeCount)) {
        owed->person.restore(pasteboard_);
        owed->changeCount = pasteboard_.changeCount();
        --owed->owed;
    } else {
        ClipboardReadBudget budget(clock_, timing::clipboardReadBudget);
        auto newer = budget.capture(pasteboard_);
        if (!newer) {
            owed->owed = 0;
        } else {
            owed->person = std::move(*newer);
            owed->changeCount = seen;
        }
    }
    std::lock_guard lock(owedMutex_);
    // A later operation that began meanwhile ended the watch.
    if (!owed_) return false;
    if (owed->owed > 0) {
        owed_ = std::move(owed);
    } else {
        owed_.reset();
    }
    return owed_.has_value();
}

std::shared_ptr<PasteboardConsumptionTracker> KeyboardClipboardFallback::stagePrivately(
    const QString& text, ClipboardHold& hold, std::optional<std::int32_t> reader) {
    pasteboard_.clearContents();
    auto tracker = std::make_shared<PasteboardConsumptionTracker>(
        PasteboardConsumptionTracker::Token{}, text.toUtf8(), reader,
        reader ? workspace_.processNumbers(*reader) : QList<std::int32_t>());
    if (!pasteboard_.writeItems({hold.itemFor(tracker)})) return nullptr;
    hold.staged(tracker, pasteboard_.changeCount(), clock_);
    return tracker;
}

bool KeyboardClipboardFallback::waitForPasteboardChange(std::int64_t changeCount, double timeout) {
    const double deadline = clock_.now() + timeout;
    for (;;) {
        // A change there at the deadline is still told: the next step would stage over it unseen.
        if (pasteboard_.changeCount() != changeCount) return true;
        if (clock_.now() >= deadline) return false;
        clock_.runEventLoop(timing::pollingSlice);
    }
}

KeyboardClipboardFallback::CopyWait KeyboardClipboardFallback::waitForTargetsCopy(
    std::optional<std::int32_t> targetProcessIdentifier, std::int64_t& changeCount, double timeout,
    ClipboardHold& hold, ClipboardReadBudget& budget) {
    const double deadline = clock_.now() + timeout;
    const QList<std::int32_t> targetNumbers =
        targetProcessIdentifier ? workspace_.processNumbers(*targetProcessIdentifier) : QList<std::int32_t>();
    // A change there at the deadline is judged once more; then the wait ends, however often the clipboard
    // changes (two programs that copy over each other without end).
    bool pastDeadline = false;
    while (!pastDeadline && waitForPasteboardChange(changeCount, deadline - clock_.now())) {
        pastDeadline = clock_.now() >= deadline;
        // Only the target's own copy is its selection. Someone else copying meanwhile (the person, in
        // another program) made the newest contents, which are what comes back afterwards; the target's
        // copy may still follow. A copy whose owner nobody can name is no one's, as a read is: taken for the
        // target's, someone else's clipboard would be rewritten into the document.
        const std::int64_t judged = pasteboard_.changeCount();
        const QList<std::int32_t> owners = pasteboard_.ownerProcesses();
        if (!targetProcessIdentifier ||
            PasteboardConsumptionTracker::isProcess(owners, *targetProcessIdentifier, targetNumbers) ||
            takeoverOfTargetsCopy(*targetProcessIdentifier, targetNumbers, changeCount))
            return CopyWait::copied;
        auto newer = budget.capture(pasteboard_);
        // The clipboard changed again while it was read (the target's copy may have come meanwhile, and a
        // clipboard manager taken that over): what was read may be the newer contents, not those judged.
        // The changes since are judged first, with the one judged here.
        if (pasteboard_.changeCount() != judged && !pastDeadline) continue;
        changeCount = judged;
        if (!newer) return CopyWait::newerCopyUnsaved;
        // A clipboard manager's copy of the empty item we staged is nobody's copy: nothing to keep.
        if (stagedItem(*newer)) continue;
        hold.keepInstead(std::move(*newer));
    }
    return CopyWait::none;
}

bool KeyboardClipboardFallback::takeoverOfTargetsCopy(std::int32_t targetProcessIdentifier,
                                                      const QList<std::int32_t>& targetNumbers,
                                                      std::int64_t changeCount) {
    // A clipboard manager takes each new copy over, contents unchanged: a change that directly follows the
    // target's own copy is that when it came right after it, and what it holds is still the target's copy.
    // (Whose contents the takeover holds cannot be told once the target's are gone.) A change that came later
    // is still a takeover where it came from a process with no window of its own, as a manager runs: a person
    // copies in a program they work in. Anyone else's change is their copy, and so is one whose owner nobody
    // can name, and this process's own change (contents it put back), which is never the target's copy.
    const auto history = pasteboard_.ownerProcessesSince(changeCount);
    if (history.size() < 2) return false;
    const auto& targets = history[history.size() - 2];
    if (!PasteboardConsumptionTracker::isProcess(targets.processes, targetProcessIdentifier, targetNumbers))
        return false;
    const double after = history.last().seenAt - targets.seenAt;
    if (after <= timing::clipboardManagerTakeover) return true;
    const QList<std::int32_t>& owner = history.last().processes;
    if (after > timing::clipboardManagerLateTakeover || owner.isEmpty() ||
        owner.first() == std::int32_t(QCoreApplication::applicationPid()))
        return false;
    const auto application = workspace_.runningApplication(owner.first());
    return application && application->windowless;
}

std::optional<ApplicationFamily> KeyboardClipboardFallback::targetFamily(
    std::optional<std::int32_t> targetProcessIdentifier) {
    const auto target = targetProcessIdentifier ? workspace_.runningApplication(*targetProcessIdentifier)
                                                : workspace_.frontmostApplication();
    if (!target) return std::nullopt;
    return target->family;
}

bool KeyboardClipboardFallback::takesCommandKeysAsInterrupt(
    std::optional<std::int32_t> targetProcessIdentifier) {
    return targetFamily(targetProcessIdentifier) == ApplicationFamily::interruptingTerminal;
}

BridgeResult<void> KeyboardClipboardFallback::postKey(std::uint16_t keyCode, std::uint64_t flags,
                                                      std::optional<std::int32_t> targetProcessIdentifier) {
    if (!keyEvents_.preflightPostEventAccess() && !keyEvents_.requestPostEventAccess()) {
        return unexpected(BridgeError::keyboardEventPermissionRequired());
    }
    if ((flags & keyflag::Command) && takesCommandKeysAsInterrupt(targetProcessIdentifier))
        return unexpected(BridgeError::terminalCopyInterrupts());
    std::optional<std::int32_t> destination;
    if (targetProcessIdentifier) {
        const auto front = workspace_.frontmostApplication();
        if (!front || front->processIdentifier != *targetProcessIdentifier)
            destination = targetProcessIdentifier;
    }
    if (!keyEvents_.postKeyPress(keyCode, flags, destination)) {
        return unexpected(BridgeError::clipboardFallbackFailed(bridge_text::couldNotCreateKeyEvents));
    }
    return {};
}

bool KeyboardClipboardFallback::requiresSelectionCollapse(const QString& text) {
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (!isLineBreak(c) && !c.isSpace()) break;
        ++i;
    }
    if (i == text.size()) return false;
    const QString head = text.mid(i, 8).toLower();
    return head.startsWith(QLatin1String("http://")) || head.startsWith(QLatin1String("https://")) ||
           head.startsWith(QLatin1String("www."));
}

// One read through the clipboard: a copy request per attempt, each followed by a wait for the target's copy,
// until it gives text or the attempts are spent. Its hold keeps the person's contents and puts them back at
// the end; copies the target still owes then are looked for a while longer (lookForLateCopy).
//
// The copy key comes first, and the Copy menu item (where there is one) only after a key that brought no
// copy, the key again after it: a menu item pressed through accessibility can leave the program's menu
// holding the keyboard (an office program's does), so that the panel that opens next gets no key.
class KeyboardClipboardFallback::CopyRead {
public:
    CopyRead(KeyboardClipboardFallback& fallback, std::optional<std::int32_t> target,
             ClipboardSelectionReadPolicy policy, const CopyAction& copyCommand,
             std::shared_ptr<ClipboardHold> hold, ClipboardReadBudget& budget)
        : f_(fallback),
          target_(target),
          copyCommand_(copyCommand),
          hold_(std::move(hold)),
          budget_(budget),
          guarded_(policy == ClipboardSelectionReadPolicy::guardedReread),
          attempts_(policy == ClipboardSelectionReadPolicy::shortcut ? timing::shortcutCopyAttempts
                                                                     : timing::copyAttempts),
          keysUsable_(!fallback.takesCommandKeysAsInterrupt(target)) {}

    BridgeResult<QString> run() {
        for (int attempt = 1; attempt <= attempts_; ++attempt) {
            const auto press = request(attempt);
            if (!press) return putBack(unexpected(press.error()));
            const CopyWait waited =
                f_.waitForTargetsCopy(target_, changeCount_, press->wait, *hold_, budget_);
            if (waited == CopyWait::copied) ++answered_;
            if (auto ended = settle(waited, *press)) return std::move(*ended);
            if (attempt == attempts_) break;
            // The pause before the next attempt is a wait too: a change that comes in it (the target's copy
            // late, the person's own) is judged before the next attempt stages over it.
            const CopyWait late =
                f_.waitForTargetsCopy(target_, changeCount_, timing::pauseBetweenAttempts, *hold_, budget_);
            if (late == CopyWait::none) continue;
            if (late == CopyWait::copied) ++answered_;
            if (auto ended = settle(late, *press)) return std::move(*ended);
        }
        if (responded_) return putBack(unexpected(BridgeError::noTextSelected()));
        return putBack(unexpected(BridgeError::copyNotAnswered(requests_)));
    }

private:
    struct Press {
        bool menu = false;  // the Copy menu item answered the press
        bool keys = false;  // the copy key was posted
        double wait = timing::copyKeyWait;
    };

    // Asks the target to copy: the copy key, or the Copy menu item after a key that brought nothing (always
    // where the program takes the key for an interrupt, never on the guard's last attempt), the key too where
    // the press was refused. None where a program of no known family left the key unanswered (it may have
    // taken it for something else, a terminal's interrupt) and there is no menu item: the attempts left only
    // wait for a late copy.
    BridgeResult<Press> request(int attempt) {
        const bool useMenu =
            copyCommand_ && (!keysUsable_ || lastUsedKeys_) && !(guarded_ && attempt == attempts_);
        // An empty private item first, so that any change afterwards is the target's copy; kept while only
        // waiting, so that a late copy is not wiped.
        if (useMenu || !keysUnanswered_) {
            f_.stagePrivately(QString(), *hold_);
            changeCount_ = f_.pasteboard_.changeCount();
        }
        auto& trace = SelectionCaptureTrace::shared();
        Press press;
        lastUsedKeys_ = false;
        if (useMenu && copyCommand_().has_value()) {
            press.menu = true;
            ++requests_;
            trace.increment(SelectionCaptureTrace::Key::menuPresses);
            press.wait = timing::menuPressWait;
        } else if (!keysUnanswered_) {
            const auto posted = f_.postKey(keycode::C, keyflag::Command, target_);
            if (!posted) return unexpected(posted.error());
            press.keys = true;
            lastUsedKeys_ = true;
            ++requests_;
            trace.increment(SelectionCaptureTrace::Key::keyPresses);
        }
        return press;
    }

    // What one attempt's wait means: the read's end (its text or failure), or nothing to try again.
    std::optional<BridgeResult<QString>> settle(CopyWait waited, const Press& press) {
        // Where no key may follow, a menu press that brought no text says that nothing is selected.
        const bool menuEndsRead = press.menu && !guarded_ && !keysUsable_;
        // Someone else's copy came meanwhile and could not be saved: putting the older contents back would
        // lose it, and it is on the clipboard now, so the read ends with it left there.
        if (waited == CopyWait::newerCopyUnsaved) {
            hold_->keepNewerCopy();
            return unexpected(BridgeError::clipboardFallbackFailed(bridge_text::couldNotSaveClipboard));
        }
        if (waited == CopyWait::copied) {
            const auto text = f_.pasteboard_.string();
            if (text && !text->isEmpty() && !shownInEmacs(*text))
                return putBack(unexpected(BridgeError::noTextSelected()));
            if (text && !text->isEmpty()) {
                hold_->copyRead(*text);
                const auto hold = hold_;
                f_.releaseScheduler_->whenReleasable(hold_, 0, timing::copyTakeoverWatch,
                                                     [hold] { hold->finish(); });
                if (target_)
                    f_.lastCopy_ =
                        LastCopy{*target_, *text, hold_->personNow(), f_.pasteboard_.changeCount()};
                oweUnanswered();
                return *text;
            }
            if (menuEndsRead) return putBack(unexpected(BridgeError::noTextSelected()));
            responded_ = true;
        } else if (menuEndsRead) {
            return putBack(unexpected(BridgeError::noTextSelected()));
        } else if (press.keys && f_.targetFamily(target_) == ApplicationFamily::other) {
            keysUnanswered_ = true;
        }
        return std::nullopt;
    }

    // Emacs's copy key copies from the mark to the cursor even where no region is shown; a region that was
    // shown is the primary selection too, so anything else is no selection of the person's.
    bool shownInEmacs(const QString& text) {
        if (copyCommand_ || f_.targetFamily(target_) != ApplicationFamily::emacs) return true;
        return f_.pasteboard_.primaryText(std::max(budget_.left(), timing::minimumWait)) == text;
    }

    // The read ends without the target's text: the person's contents go back.
    BridgeResult<QString> putBack(BridgeResult<QString> result) {
        hold_->putBack();
        oweUnanswered();
        return result;
    }

    // Requests the target has not answered yet may still bring copies, after the person's contents came
    // back: they are looked for (lookForLateCopy).
    void oweUnanswered() {
        if (!target_ || requests_ <= answered_) return;
        f_.oweCopies({*target_, f_.workspace_.processNumbers(*target_), hold_->personNow(),
                      f_.pasteboard_.changeCount(), requests_ - answered_,
                      f_.clock_.now() + timing::lateCopyWatch});
    }

    KeyboardClipboardFallback& f_;
    std::optional<std::int32_t> target_;
    const CopyAction& copyCommand_;
    std::shared_ptr<ClipboardHold> hold_;
    ClipboardReadBudget& budget_;
    const bool guarded_;
    const int attempts_;
    const bool keysUsable_;  // the program takes its copy key as one (not as an interrupt)
    bool responded_ = false;
    bool keysUnanswered_ = false;
    bool lastUsedKeys_ = false;
    int requests_ = 0;
    int answered_ = 0;
    std::int64_t changeCount_ = 0;
};

BridgeResult<QString> KeyboardClipboardFallback::readSelectedText(
    std::optional<std::int32_t> targetProcessIdentifier, ClipboardSelectionReadPolicy policy,
    const CopyAction& copyCommand) {
    // Copying there takes keys that would interrupt the terminal's program: the clipboard is left alone.
    if (!copyCommand && takesCommandKeysAsInterrupt(targetProcessIdentifier))
        return unexpected(BridgeError::terminalCopyInterrupts());
    const OperationRunning running(*this);
    ClipboardReadBudget budget(clock_, timing::clipboardReadBudget);
    // A clipboard that cannot be saved whole is left alone: the copy would replace it for good.
    auto person =
        personsClipboard(budget, BridgeError::clipboardFallbackFailed(bridge_text::couldNotSaveClipboard));
    if (!person) return unexpected(person.error());
    auto hold = ClipboardHold::begin(
        pasteboard_, std::move(*person), ClipboardHold::Purpose::copy, targetProcessIdentifier,
        targetProcessIdentifier ? workspace_.processNumbers(*targetProcessIdentifier)
                                : QList<std::int32_t>());
    return CopyRead(*this, targetProcessIdentifier, policy, copyCommand, std::move(hold), budget).run();
}

BridgeResult<void> KeyboardClipboardFallback::replaceSelectedText(const QString& replacement,
                                                                  std::int32_t targetProcessIdentifier,
                                                                  bool checked) {
    if (takesCommandKeysAsInterrupt(targetProcessIdentifier))
        return unexpected(BridgeError::terminalCopyInterrupts());
    const OperationRunning running(*this);
    ClipboardReadBudget budget(clock_, timing::clipboardReadBudget);
    // A clipboard that cannot be saved whole is left alone, and the replacement is not staged.
    auto person = personsClipboard(budget, BridgeError::clipboardFallbackFailed(bridge_text::couldNotStage));
    if (!person) return unexpected(person.error());
    auto hold =
        ClipboardHold::begin(pasteboard_, std::move(*person),
                             checked ? ClipboardHold::Purpose::checkedPaste : ClipboardHold::Purpose::paste,
                             targetProcessIdentifier, workspace_.processNumbers(targetProcessIdentifier));
    // Staged for the target itself: a clipboard manager reading the text is not the target's read.
    if (!stagePrivately(replacement, *hold, targetProcessIdentifier)) {
        hold->putBack();
        return unexpected(BridgeError::clipboardFallbackFailed(bridge_text::couldNotStage));
    }
    lastPaste_ = hold;
    auto sendKeys = [&]() -> BridgeResult<void> {
        if (requiresSelectionCollapse(replacement)) {
            const auto deleted = postKey(keycode::Delete, 0, targetProcessIdentifier);
            if (!deleted) return deleted;
            clock_.sleep(timing::pauseBeforePaste);
        }
        return postKey(keycode::V, keyflag::Command, targetProcessIdentifier);
    };
    if (const auto sent = sendKeys(); !sent) {
        hold->putBack();
        return sent;
    }
    releaseScheduler_->whenReleasable(hold, timing::minimumWait, timing::graceWait,
                                      [hold] { hold->finish(); });
    return {};
}

std::optional<PasteboardSnapshot> KeyboardClipboardFallback::takenBackCopy(ClipboardReadBudget& budget) {
    // A program may take the clipboard back with what it copied for us after we put the person's contents
    // back: that is the document's old text, not a copy of the person's.
    std::optional<LastCopy> last = std::exchange(lastCopy_, std::nullopt);
    if (!last || pasteboard_.changeCount() == last->changeCountAfterRestore ||
        !PasteboardConsumptionTracker::isProcess(pasteboard_.ownerProcesses(), last->target,
                                                 workspace_.processNumbers(last->target)) ||
        !ClipboardHold::clipboardHolds(pasteboard_, last->text.toUtf8(), budget.left()))
        return std::nullopt;
    return std::move(last->saved);
}

BridgeResult<PasteboardSnapshot> KeyboardClipboardFallback::personsClipboard(ClipboardReadBudget& budget,
                                                                             const BridgeError& unsaved) {
    // A read's watch puts nothing back beside this operation.
    ClipboardHold::endWatches(pasteboard_);
    const double until = clock_.now() + timing::earlierPasteWait;
    // Another process's staged item answers once per change (its answer may be kept): asked again only once
    // the clipboard changed.
    std::optional<std::int64_t> awaitedAt;
    for (;;) {
        if (!ClipboardHold::pasteAwaited(pasteboard_) && awaitedAt != pasteboard_.changeCount()) {
            const std::int64_t asked = pasteboard_.changeCount();
            bool awaited = false;
            auto person = personsClipboardNow(budget, awaited);
            if (person) return std::move(*person);
            if (!awaited) return unexpected(unsaved);
            awaitedAt = asked;
        }
        if (clock_.now() >= until) return unexpected(BridgeError::earlierPasteAwaited());
        const double started = clock_.now();
        clock_.runEventLoop(std::min(timing::pollingSlice, until - started));
        budget.pause(clock_.now() - started);
    }
}

std::optional<PasteboardSnapshot> KeyboardClipboardFallback::personsClipboardNow(ClipboardReadBudget& budget,
                                                                                 bool& awaited) {
    if (auto taken = takenBackCopy(budget)) return taken;
    // A hold of ours still stands in the person's place: its contents are theirs, not what it staged.
    if (auto held = ClipboardHold::takeOver(pasteboard_)) return held;
    auto current = budget.capture(pasteboard_);
    if (!current) return std::nullopt;
    if (!stagedItem(*current)) return current;
    // Another process of ours staged this in the person's place: their contents are taken over from it, and
    // where it does not give them, the staged item is never saved as theirs.
    auto held = budget.heldByAnotherProcess(pasteboard_, awaited);
    if (held || awaited) return held;
    // A clipboard manager that took the staged item over serves what the item listed, not the held contents:
    // the item's own mark says whether its paste may still come.
    awaited = ClipboardHold::stagedItemAwaited(current->items.first());
    return std::nullopt;
}

std::optional<ClipboardHold::Ending> KeyboardClipboardFallback::lastPasteChecked(bool seen) {
    if (!lastPaste_) return std::nullopt;
    return lastPaste_->checked(seen);
}

bool KeyboardClipboardFallback::lastPasteOverwritten() {
    return lastPaste_ && lastPaste_->overwritten();
}

bool KeyboardClipboardFallback::lastPasteRead(std::int32_t targetProcessIdentifier) const {
    return lastPaste_ && lastPaste_->readByTarget(targetProcessIdentifier);
}

}  // namespace quenmar
