#include "selection/KeyboardClipboardFallback.h"

#include "selection/CapturedText.h"
#include "selection/PasteboardSnapshot.h"
#include "selection/SelectionCaptureTrace.h"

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

    // The same with the owner's whole answer time, which is not taken from the budget: for the person's copy
    // made while we wait, the newest they have.
    std::optional<PasteboardSnapshot> captureWithoutHurry(Pasteboard& pasteboard) {
        const double started = clock_.now();
        auto saved = PasteboardSnapshot::capture(pasteboard);
        endsAt_ += clock_.now() - started;
        return saved;
    }

    // What another process of ours that holds the person's contents in their place answers: their contents,
    // or that its paste is still awaited; nothing where none holds them, empty where one did not answer.
    std::optional<QByteArray> heldByAnotherProcess(Pasteboard& pasteboard) {
        const double started = clock_.now();
        auto bytes = pasteboard.heldContentsElsewhere(
            {PasteboardSnapshot::limits.timeout, 2 * PasteboardSnapshot::limits.maxBytes, left()});
        if (bytes && !bytes->isEmpty()) endsAt_ += clock_.now() - started;
        return bytes;
    }

    // Time spent waiting for something else than an owner's answer is not taken from the budget.
    void pause(double seconds) { endsAt_ += seconds; }

private:
    Clock& clock_;
    double endsAt_;
};

namespace {

// Whether the contents are an item of ours staged in the person's place (or a clipboard manager's copy of
// it, kept after the process that staged it was gone).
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
      releaseScheduler_(std::move(releaseScheduler)) {}

KeyboardClipboardFallback::~KeyboardClipboardFallback() = default;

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
    ClipboardHold& hold, ClipboardReadBudget& budget, Holds& holds) {
    const double deadline = clock_.now() + timeout;
    const QList<std::int32_t> targetNumbers =
        targetProcessIdentifier ? workspace_.processNumbers(*targetProcessIdentifier) : QList<std::int32_t>();
    // A change there at the deadline is judged still, and one more that came while it was read; then the
    // wait ends, however often the clipboard changes (two clipboard managers copying each other's copies
    // without end).
    int judgedPastDeadline = 0;
    while (waitForPasteboardChange(changeCount, std::max(0.0, deadline - clock_.now()))) {
        const bool pastDeadline = clock_.now() >= deadline;
        if (pastDeadline && ++judgedPastDeadline > 2) break;
        // Each change in its turn. Only the target's own copy is its selection (a copy whose owner nobody can
        // name is no one's, as a read is); one nobody's hand made takes over what stood before it, as a
        // clipboard manager does, so a manager's copy of the target's copy is still that, however late, and
        // its copy of what we staged is nothing. A copy the person's hand made is theirs, and their newest
        // contents: what comes back afterwards; the target's copy may still follow.
        const std::int64_t judged = pasteboard_.changeCount();
        Holds now = holds;
        bool newCopy = false;
        // The target's copy the person asked for too: they copied there while it owed ours (a program that
        // answers both copies with one change), so it is both the selection and their newest contents.
        bool targetsCopyIsTheirs = false;
        // The newest change is another program's that nobody copied with: a clipboard manager's copy, or
        // what another program put there by itself, which comes back instead of the older contents.
        bool nobodysLast = false;
        for (const PasteboardOwnerChange& change : pasteboard_.changesSince(hold.startCount())) {
            if (change.count <= changeCount || change.count > judged) continue;
            nobodysLast = false;
            if (change.ours) {
                now = Holds::staged;
                newCopy = false;
            } else if (!targetProcessIdentifier ||
                       PasteboardConsumptionTracker::isProcess(change.processes, *targetProcessIdentifier,
                                                               targetNumbers)) {
                now = Holds::targetsCopy;
                targetsCopyIsTheirs = change.byThePerson;
            } else if (change.byThePerson) {
                now = Holds::personsCopy;
                newCopy = true;
            } else {
                nobodysLast = now != Holds::targetsCopy;
            }
        }
        if (nobodysLast) hold.adoptSomeoneElses(std::max(budget.left(), 0.05), judged);
        if (now == Holds::targetsCopy && !targetsCopyIsTheirs) {
            holds = now;
            return CopyWait::copied;
        }
        if (now != Holds::targetsCopy && (now != Holds::personsCopy || !newCopy)) {
            changeCount = judged;
            holds = now;
            continue;
        }
        // The person's copy: what comes back. Read whole; where the clipboard changed again meanwhile (the
        // target's copy may have come, and been taken over), the changes since are judged first. Their owner
        // gets its whole answer time, not just what is left of the step's: a copy lost to the one we asked
        // for could not be had back.
        auto newer = budget.capture(pasteboard_);
        if (!newer && pasteboard_.changeCount() == judged) newer = budget.captureWithoutHurry(pasteboard_);
        if (pasteboard_.changeCount() != judged) continue;
        changeCount = judged;
        holds = now;
        if (newer) hold.keepInstead(std::move(*newer));
        if (now == Holds::targetsCopy) return newer ? CopyWait::copied : CopyWait::copiedUnsaved;
        if (!newer) return CopyWait::newerCopyUnsaved;
    }
    return CopyWait::none;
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
                f_.waitForTargetsCopy(target_, changeCount_, press->wait, *hold_, budget_, holds_);
            if (auto ended = settle(waited, *press)) return std::move(*ended);
            if (attempt == attempts_) break;
            // The pause before the next attempt is a wait too: a change that comes in it (the target's copy
            // late, the person's own) is judged before the next attempt stages over it.
            const CopyWait late = f_.waitForTargetsCopy(target_, changeCount_, timing::pauseBetweenAttempts,
                                                        *hold_, budget_, holds_);
            if (late == CopyWait::none) continue;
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
            holds_ = Holds::staged;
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
        // The person's copy came meanwhile and could not be saved: putting the older contents back would
        // lose it, and it is on the clipboard now, so the read ends with it left there (the copy we asked
        // for may still come over it: the program is busy).
        if (waited == CopyWait::newerCopyUnsaved) {
            hold_->keepNewerCopy();
            return unexpected(BridgeError::clipboardFallbackFailed(bridge_text::newerCopyUnsaved));
        }
        if (waited == CopyWait::copiedUnsaved) {
            // The person copied the selection there themselves: it stays, and is what was read.
            const auto text = f_.pasteboard_.string();
            hold_->keepNewerCopy();
            if (text && !text->isEmpty() && shownInEmacs(*text)) return *text;
            return unexpected(BridgeError::noTextSelected());
        }
        if (waited == CopyWait::copied) {
            const auto text = f_.pasteboard_.string();
            if (text && !text->isEmpty() && !shownInEmacs(*text))
                return putBack(unexpected(BridgeError::noTextSelected()));
            if (text && !text->isEmpty()) {
                hold_->copyRead(*text);
                f_.lastCopied_ = text->toUtf8();
                watch();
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
        watch();
        return result;
    }

    // With the person's contents back, the hold watches a while for what nobody's hand put in their place: a
    // copy the target still owes a request of ours, a clipboard manager late to take its copy over.
    void watch() {
        if (hold_->watching()) f_.releaseScheduler_->watch(hold_);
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
    std::int64_t changeCount_ = 0;
    Holds holds_ = Holds::staged;
};

BridgeResult<QString> KeyboardClipboardFallback::readSelectedText(
    std::optional<std::int32_t> targetProcessIdentifier, ClipboardSelectionReadPolicy policy,
    const CopyAction& copyCommand) {
    // Copying there takes keys that would interrupt the terminal's program: the clipboard is left alone.
    if (!copyCommand && takesCommandKeysAsInterrupt(targetProcessIdentifier))
        return unexpected(BridgeError::terminalCopyInterrupts());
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
    ClipboardReadBudget budget(clock_, timing::clipboardReadBudget);
    // A clipboard that cannot be saved whole is left alone, and the replacement is not staged.
    auto person = personsClipboard(budget, BridgeError::clipboardFallbackFailed(bridge_text::couldNotStage));
    if (!person) return unexpected(person.error());
    auto hold =
        ClipboardHold::begin(pasteboard_, std::move(*person),
                             checked ? ClipboardHold::Purpose::checkedPaste : ClipboardHold::Purpose::paste,
                             targetProcessIdentifier, workspace_.processNumbers(targetProcessIdentifier));
    // A copy the target still owes the read before this paste (the guard's), or a clipboard manager's late
    // takeover of it, is ours too: the rewrite goes in its place again.
    hold->alsoOurs(QByteArray(""));
    if (lastCopied_) hold->alsoOurs(*lastCopied_);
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
                                      [hold, scheduler = std::weak_ptr<ReleaseScheduler>(releaseScheduler_)] {
                                          hold->finish();
                                          // With the person's contents back, a moment's watch for a clipboard
                                          // manager late to take the rewrite over in their place.
                                          if (const auto watcher = scheduler.lock();
                                              watcher && hold->watching())
                                              watcher->watch(hold);
                                      });
    return {};
}

BridgeResult<PasteboardSnapshot> KeyboardClipboardFallback::personsClipboard(ClipboardReadBudget& budget,
                                                                             const BridgeError& unsaved) {
    // A watch puts nothing back beside this operation.
    ClipboardHold::endWatches(pasteboard_);
    const double until = clock_.now() + timing::earlierPasteWait;
    // Another process of ours whose paste is awaited is asked again once the clipboard changed, or a
    // look's interval later (its hold ends when its paste is seen, without a change).
    std::optional<std::int64_t> awaitedAt;
    double askedAt = 0;
    // The last answer was silence from the process of ours that holds them, not an awaited paste.
    bool silent = false;
    for (;;) {
        if (!ClipboardHold::pasteAwaited(pasteboard_) &&
            (awaitedAt != pasteboard_.changeCount() ||
             clock_.now() - askedAt >= ReleaseScheduler::lookInterval)) {
            const std::int64_t asked = pasteboard_.changeCount();
            askedAt = clock_.now();
            Held held = Held::none;
            auto person = personsClipboardNow(budget, held);
            if (person) return std::move(*person);
            if (held == Held::none) return unexpected(unsaved);
            silent = held == Held::unanswered;
            awaitedAt = asked;
        }
        if (clock_.now() >= until) {
            if (silent)
                return unexpected(BridgeError::clipboardFallbackFailed(bridge_text::heldElsewhereUnanswered));
            return unexpected(BridgeError::earlierPasteAwaited());
        }
        const double started = clock_.now();
        clock_.runEventLoop(std::min(timing::pollingSlice, until - started));
        budget.pause(clock_.now() - started);
    }
}

std::optional<PasteboardSnapshot> KeyboardClipboardFallback::personsClipboardNow(ClipboardReadBudget& budget,
                                                                                 Held& held) {
    // A hold of ours still stands in the person's place: its contents are theirs, not what it staged.
    if (auto held = ClipboardHold::takeOver(pasteboard_)) return held;
    // Another process of ours (or what outlives one) holds them in their place: whatever stands on the
    // clipboard (what it staged, or a clipboard manager's copy of that, whatever types it kept) is not
    // theirs. Its paste may still be awaited, or it hands them over.
    if (const auto answer = budget.heldByAnotherProcess(pasteboard_)) {
        // One that does not answer in time is waited for as one whose paste is awaited.
        if (answer->isEmpty() || *answer == ClipboardHold::awaitedAnswer()) {
            held = answer->isEmpty() ? Held::unanswered : Held::awaited;
            return std::nullopt;
        }
        if (auto held = ClipboardHold::decode(*answer)) return held;
    }
    auto current = budget.capture(pasteboard_);
    if (!current) return std::nullopt;
    // Something we staged, whose holder did not give the person's contents: they are not here, and nothing of
    // this operation may replace it while its paste may still come.
    if (stagedItem(*current)) {
        held = Held::awaited;
        return std::nullopt;
    }
    return current;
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
