#include "selection/KeyboardClipboardFallback.h"

#include "selection/CapturedText.h"
#include "selection/PasteboardSnapshot.h"
#include "selection/SelectionCaptureTrace.h"

#include <algorithm>
#include <atomic>
#include <mutex>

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

private:
    Clock& clock_;
    double endsAt_;
};

namespace {

// Whether another program's clipboard holds exactly `text`. Bounded by `timeout` (this runs on the main
// thread too): contents their owner does not give in time, or more than the text in a few forms, are not it.
bool clipboardHoldsText(Pasteboard& pasteboard, const QString& text, double timeout) {
    const QByteArray bytes = text.toUtf8();
    const auto items = pasteboard.readAll({timeout, 8 * bytes.size() + 4096});
    if (!items || items->size() != 1) return false;
    for (const auto& [type, data] : items->first()) {
        if (type == pasteboard::StringType) return data == bytes;
    }
    return false;
}

}  // namespace

// The user's pasteboard contents held back while a pasted replacement waits to be read. A keyboard-route
// read or paste that starts before that restore ran would otherwise save our staged replacement as "the
// user's pasteboard", skip the pending restore (the change count moved) and leave the replacement behind
// for good. So while the staged item is still on the pasteboard, the next operation takes over the saved
// contents and the pending restore is dropped. Shared by every fallback of the process: they share the
// pasteboard.
struct HeldRestore {
    Pasteboard* pasteboard = nullptr;
    std::int64_t changeCount = 0;  // the pasteboard's count while our staged item is on it
    PasteboardSnapshot saved;
    QString replacement;
    std::atomic<bool> claimed = false;  // restored, or taken over by a later operation
    // What the last look at a changed clipboard found, by its change count (the write's thread and the
    // main thread both look).
    std::mutex lookMutex;
    std::int64_t lookedAt = -1;
    bool heldRewrite = false;

    // Whether the clipboard still holds the rewrite for the person: our staged item, or the rewrite put
    // there again by another program (some programs own what they just pasted, a clipboard manager keeps
    // what it saw). Anything else is a newer copy, the person's, and is theirs to keep.
    bool holdsRewrite(double timeout = fallback_timing::clipboardReadBudget) {
        const std::int64_t count = pasteboard->changeCount();
        if (count == changeCount) return true;
        {
            std::lock_guard lock(lookMutex);
            if (count == lookedAt) return heldRewrite;
        }
        // Bounded: this runs on the main thread too, and the owner is another program. Contents it does not
        // give at once, or more than the rewrite's text in a few forms, are not the rewrite. Not under the
        // lock: the main thread's event loop turns while the owner answers, and may look again meanwhile.
        const bool held = clipboardHoldsText(*pasteboard, replacement, timeout);
        std::lock_guard lock(lookMutex);
        lookedAt = count;
        heldRewrite = held;
        return held;
    }
};

namespace {

class PendingRestores {
public:
    static PendingRestores& shared() {
        static PendingRestores instance;
        return instance;
    }

    void hold(const std::shared_ptr<HeldRestore>& held) {
        std::lock_guard lock(mutex_);
        latest_ = held;
    }

    // Whether the scheduled restore of `held` may still run (nobody took its contents over).
    bool claim(HeldRestore& held) {
        std::lock_guard lock(mutex_);
        if (held.claimed) return false;
        held.claimed = true;
        return true;
    }

    // What the pasteboard really holds for the user: the held contents while our staged item is still
    // there (their pending restore is then dropped), else the pasteboard as it stands; nothing when that
    // could not be saved whole.
    std::optional<PasteboardSnapshot> capture(Pasteboard& pasteboard, ClipboardReadBudget& budget) {
        std::shared_ptr<HeldRestore> held;
        {
            std::lock_guard lock(mutex_);
            held = latest_.lock();
            latest_.reset();
        }
        // The look is not under the lock: the main thread's event loop turns while another owner answers,
        // and the held restore may run (and claim its contents) meanwhile.
        if (held && held->pasteboard == &pasteboard && !held->claimed && held->holdsRewrite(budget.left()) &&
            claim(*held))
            return held->saved;
        return budget.capture(pasteboard);
    }

private:
    std::mutex mutex_;
    // The restore scheduled last; it lives as long as its scheduled action.
    std::weak_ptr<HeldRestore> latest_;
};

}  // namespace

KeyboardClipboardFallback::KeyboardClipboardFallback(Pasteboard& pasteboard, KeyEventPoster& keyEvents,
                                                     Workspace& workspace, Clock& clock,
                                                     std::shared_ptr<ReleaseScheduler> releaseScheduler)
    : pasteboard_(pasteboard),
      keyEvents_(keyEvents),
      workspace_(workspace),
      clock_(clock),
      releaseScheduler_(std::move(releaseScheduler)) {}

std::shared_ptr<PasteboardConsumptionTracker> KeyboardClipboardFallback::stagePrivately(
    const QString& text, std::optional<std::int32_t> reader) {
    pasteboard_.clearContents();
    auto tracker = std::make_shared<PasteboardConsumptionTracker>(
        PasteboardConsumptionTracker::Token{}, text.toUtf8(), reader,
        reader ? workspace_.processNumbers(*reader) : QList<std::int32_t>());
    PasteboardItem item;
    item.promisedTypes = {pasteboard::StringType};
    // The item keeps its tracker for as long as it is on the pasteboard: the wait before the restore lets
    // go of it before the restore runs, and a target that reads in between must still get the text.
    item.provider = [tracker](const QString& type) { return tracker->provideData(type); };
    item.onRead = [weak = std::weak_ptr<PasteboardConsumptionTracker>(tracker)](
                      const QString& type, const QList<std::int32_t>& readers) {
        if (const auto t = weak.lock()) t->noteRead(type, readers);
    };
    item.data = {{pasteboard::ConcealedType, QByteArray()}, {pasteboard::TransientType, QByteArray()}};
    if (!pasteboard_.writeItems({item})) return nullptr;
    return tracker;
}

bool KeyboardClipboardFallback::waitForPasteboardChange(std::int64_t changeCount, double timeout) {
    const double deadline = clock_.now() + timeout;
    for (;;) {
        if (clock_.now() >= deadline) return false;
        if (pasteboard_.changeCount() != changeCount) return true;
        clock_.runEventLoop(timing::pollingSlice);
    }
}

KeyboardClipboardFallback::CopyWait KeyboardClipboardFallback::waitForTargetsCopy(
    std::optional<std::int32_t> targetProcessIdentifier, std::int64_t& changeCount, double timeout,
    PasteboardSnapshot& saved, ClipboardReadBudget& budget) {
    const double deadline = clock_.now() + timeout;
    const QList<std::int32_t> targetNumbers =
        targetProcessIdentifier ? workspace_.processNumbers(*targetProcessIdentifier) : QList<std::int32_t>();
    while (waitForPasteboardChange(changeCount, deadline - clock_.now())) {
        // Only the target's own copy is its selection. Someone else copying meanwhile (the person, in
        // another program) made the newest contents, which are what comes back afterwards; the target's
        // copy may still follow.
        const QList<std::int32_t> owners = pasteboard_.ownerProcesses();
        if (owners.isEmpty() || !targetProcessIdentifier ||
            PasteboardConsumptionTracker::isProcess(owners, *targetProcessIdentifier, targetNumbers))
            return CopyWait::copied;
        // A clipboard manager takes each new copy over at once, contents unchanged: a change that came right
        // after the target's own copy is that, and what it holds is still the target's copy. One that came
        // later is someone else's copy. (Whose contents the takeover holds cannot be told once the target's
        // are gone: the time alone says.)
        const auto history = pasteboard_.ownerProcessesSince(changeCount);
        if (history.size() >= 2) {
            const auto& targets = history[history.size() - 2];
            if (history.last().seenAt - targets.seenAt <= timing::clipboardManagerTakeover &&
                PasteboardConsumptionTracker::isProcess(targets.processes, *targetProcessIdentifier,
                                                        targetNumbers))
                return CopyWait::copied;
        }
        changeCount = pasteboard_.changeCount();
        auto newer = budget.capture(pasteboard_);
        if (!newer) return CopyWait::newerCopyUnsaved;
        saved = std::move(*newer);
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

BridgeResult<QString> KeyboardClipboardFallback::readSelectedText(
    std::optional<std::int32_t> targetProcessIdentifier, ClipboardSelectionReadPolicy policy,
    const CopyAction& copyCommand) {
    auto& trace = SelectionCaptureTrace::shared();
    // Copying there takes keys that would interrupt the terminal's program: the clipboard is left alone.
    if (!copyCommand && takesCommandKeysAsInterrupt(targetProcessIdentifier))
        return unexpected(BridgeError::terminalCopyInterrupts());
    ClipboardReadBudget budget(clock_, timing::clipboardReadBudget);
    // A clipboard that cannot be saved whole is left alone: the copy would replace it for good.
    const auto snapshot = personsClipboard(budget);
    if (!snapshot)
        return unexpected(BridgeError::clipboardFallbackFailed(bridge_text::couldNotSaveClipboard));
    PasteboardSnapshot saved = *snapshot;
    const bool guarded = policy == ClipboardSelectionReadPolicy::guardedReread;
    const int attempts = policy == ClipboardSelectionReadPolicy::shortcut ? timing::shortcutCopyAttempts
                                                                          : timing::copyAttempts;
    bool responded = false;
    // A program of no known family that did not answer Ctrl+C may have taken it for something else (a
    // terminal's interrupt): it gets no second one, and the attempts left wait for a late copy instead.
    bool keysUnanswered = false;
    int requests = 0;
    std::int64_t changeCount = 0;

    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const bool useMenu = copyCommand && !(guarded && attempt == attempts);
        // An empty private item first, so that any change afterwards is the target's copy; kept while
        // only waiting, so that a late copy is not wiped.
        if (useMenu || !keysUnanswered) {
            stagePrivately(QString());
            changeCount = pasteboard_.changeCount();
        }

        bool menuWorked = false;
        bool keysPosted = false;
        double wait = timing::copyKeyWait;
        if (useMenu && copyCommand().has_value()) {
            menuWorked = true;
            ++requests;
            trace.increment(SelectionCaptureTrace::Key::menuPresses);
            wait = guarded ? timing::guardedMenuPressWait : timing::menuPressWait;
        } else if (!keysUnanswered) {
            const auto posted = postKey(keycode::C, keyflag::Command, targetProcessIdentifier);
            if (!posted) {
                saved.restore(pasteboard_);
                return unexpected(posted.error());
            }
            keysPosted = true;
            ++requests;
            trace.increment(SelectionCaptureTrace::Key::keyPresses);
        }

        const bool menuEndsRead = menuWorked && !guarded;
        const CopyWait waited = waitForTargetsCopy(targetProcessIdentifier, changeCount, wait, saved, budget);
        // Someone else's copy came meanwhile and could not be saved: putting the older contents back would
        // lose it, and it is on the clipboard now, so the read ends with it left there.
        if (waited == CopyWait::newerCopyUnsaved)
            return unexpected(BridgeError::clipboardFallbackFailed(bridge_text::couldNotSaveClipboard));
        if (waited == CopyWait::copied) {
            const auto text = pasteboard_.string();
            // Emacs's copy key copies from the mark to the cursor even where no region is shown; a region
            // that was shown is the primary selection too, so anything else is no selection of the person's.
            if (text && !text->isEmpty() && !copyCommand &&
                targetFamily(targetProcessIdentifier) == ApplicationFamily::emacs &&
                pasteboard_.primaryText(std::max(budget.left(), timing::minimumWait)) != *text) {
                saved.restore(pasteboard_);
                return unexpected(BridgeError::noTextSelected());
            }
            if (text && !text->isEmpty()) {
                saved.restore(pasteboard_);
                if (targetProcessIdentifier)
                    lastCopy_ = LastCopy{*targetProcessIdentifier, *text, saved, pasteboard_.changeCount()};
                return *text;
            }
            if (menuEndsRead) {
                saved.restore(pasteboard_);
                return unexpected(BridgeError::noTextSelected());
            }
            responded = true;
        } else if (menuEndsRead) {
            saved.restore(pasteboard_);
            return unexpected(BridgeError::noTextSelected());
        } else if (keysPosted && targetFamily(targetProcessIdentifier) == ApplicationFamily::other) {
            keysUnanswered = true;
        }
        if (attempt < attempts) clock_.sleep(timing::pauseBetweenAttempts);
    }

    saved.restore(pasteboard_);
    if (responded) return unexpected(BridgeError::noTextSelected());
    return unexpected(BridgeError::copyNotAnswered(requests));
}

BridgeResult<void> KeyboardClipboardFallback::replaceSelectedText(const QString& replacement,
                                                                  std::int32_t targetProcessIdentifier,
                                                                  bool checked) {
    if (takesCommandKeysAsInterrupt(targetProcessIdentifier))
        return unexpected(BridgeError::terminalCopyInterrupts());
    ClipboardReadBudget budget(clock_, timing::clipboardReadBudget);
    // A clipboard that cannot be saved whole is left alone, and the replacement is not staged.
    const auto snapshot = personsClipboard(budget);
    if (!snapshot) return unexpected(BridgeError::clipboardFallbackFailed(bridge_text::couldNotStage));
    const PasteboardSnapshot& saved = *snapshot;
    // The restore waits for the target itself: a clipboard manager reading the text first must not put the
    // person's contents back before the target pastes.
    const auto tracker = stagePrivately(replacement, targetProcessIdentifier);
    if (!tracker) {
        saved.restore(pasteboard_);
        return unexpected(BridgeError::clipboardFallbackFailed(bridge_text::couldNotStage));
    }
    if (checked) tracker->holdUntilChecked();
    lastPaste_ = tracker;
    if (requiresSelectionCollapse(replacement)) {
        const auto deleted = postKey(keycode::Delete, 0, targetProcessIdentifier);
        if (!deleted) {
            saved.restore(pasteboard_);
            return deleted;
        }
        clock_.sleep(timing::pauseBeforePaste);
    }
    const auto pasted = postKey(keycode::V, keyflag::Command, targetProcessIdentifier);
    if (!pasted) {
        saved.restore(pasteboard_);
        return pasted;
    }
    auto held = std::make_shared<HeldRestore>();
    held->pasteboard = &pasteboard_;
    held->changeCount = pasteboard_.changeCount();
    held->saved = saved;
    held->replacement = replacement;
    PendingRestores::shared().hold(held);
    lastHeld_ = held;
    releaseScheduler_->whenReleasable(tracker, timing::minimumWait, timing::graceWait, [held, tracker] {
        // Another operation took the contents over, or someone copied something new meanwhile: keep it.
        if (PendingRestores::shared().claim(*held) && held->holdsRewrite())
            held->saved.restore(*held->pasteboard);
        tracker->released();
    });
    return {};
}

std::optional<PasteboardSnapshot> KeyboardClipboardFallback::personsClipboard(ClipboardReadBudget& budget) {
    // A program may take the clipboard back with what it copied for us after we put the person's contents
    // back: that is the document's old text, not a copy of the person's.
    if (lastCopy_ && pasteboard_.changeCount() != lastCopy_->restoredAt &&
        PasteboardConsumptionTracker::isProcess(pasteboard_.ownerProcesses(), lastCopy_->target,
                                                workspace_.processNumbers(lastCopy_->target)) &&
        clipboardHoldsText(pasteboard_, lastCopy_->text, budget.left())) {
        auto saved = std::move(lastCopy_->saved);
        lastCopy_.reset();
        return saved;
    }
    lastCopy_.reset();
    return PendingRestores::shared().capture(pasteboard_, budget);
}

void KeyboardClipboardFallback::lastPasteChecked(bool awaitTarget) {
    if (lastPaste_) lastPaste_->checked(awaitTarget);
}

bool KeyboardClipboardFallback::lastPasteOverwritten() {
    const auto held = lastHeld_.lock();
    return held && !held->claimed && !held->holdsRewrite();
}

bool KeyboardClipboardFallback::lastPasteTaken(std::int32_t targetProcessIdentifier) const {
    return lastPaste_ && lastPaste_->readBy(targetProcessIdentifier);
}

}  // namespace quenmar
