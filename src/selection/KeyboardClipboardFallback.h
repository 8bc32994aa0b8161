#pragma once

// Reads the selection by making the target application copy it, and writes a replacement by pasting it,
// for applications that do not expose (or do not let us write) their selection through the accessibility
// interface. The user's pasteboard is saved first and put back afterwards, and what the library stages is
// marked so that clipboard managers neither show nor keep it.

#include "platform/Clock.h"
#include "platform/KeyEvents.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"
#include "selection/BridgeError.h"
#include "selection/ClipboardHold.h"
#include "selection/PasteboardConsumptionTracker.h"
#include "selection/PasteboardSnapshot.h"
#include "selection/ReleaseScheduler.h"
#include "selection/SelectionPurpose.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

namespace fallback_timing {
inline constexpr int shortcutCopyAttempts = 2;
inline constexpr int copyAttempts = 3;
inline constexpr double copyKeyWait = 1.0;
// A Copy menu item pressed through accessibility is handled when the program gets round to it: an office
// program with a large document answers it seconds later.
inline constexpr double menuPressWait = 2.5;
inline constexpr double pauseBetweenAttempts = 0.08;
inline constexpr double pollingSlice = 0.02;
inline constexpr double pauseBeforePaste = 0.08;
inline constexpr double minimumWait = 0.3;
inline constexpr double graceWait = 2.5;
// The most one step (a read, a paste, a restore) waits on other programs' clipboard owners to answer, all
// reads together: it runs on the caller's thread, the tray's UI thread, and an owner slower than that to
// answer is taken as one that cannot be read. An owner that answers may take PasteboardSnapshot::limits'
// whole timeout to hand large contents over (they are the person's and must come back whole).
inline constexpr double clipboardReadBudget = 0.4;
// How long a later operation waits for an earlier paste of ours that may still be handled (its rewrite may
// not be replaced meanwhile) before it declines.
inline constexpr double earlierPasteWait = 2.5;
}  // namespace fallback_timing

class ClipboardReadBudget;

class KeyboardClipboardFallback {
public:
    // The action that presses the target's Copy menu item; fails when the press is refused.
    using CopyAction = std::function<BridgeResult<void>()>;

    KeyboardClipboardFallback(platform::Pasteboard& pasteboard, platform::KeyEventPoster& keyEvents,
                              platform::Workspace& workspace, platform::Clock& clock,
                              std::shared_ptr<ReleaseScheduler> releaseScheduler);
    ~KeyboardClipboardFallback();
    KeyboardClipboardFallback(const KeyboardClipboardFallback&) = delete;
    KeyboardClipboardFallback& operator=(const KeyboardClipboardFallback&) = delete;

    // The target's selected text, read through the pasteboard; the pasteboard is restored before this
    // returns or fails. An empty `copyCommand` means the program's own copy key only.
    BridgeResult<QString> readSelectedText(std::optional<std::int32_t> targetProcessIdentifier,
                                           ClipboardSelectionReadPolicy policy,
                                           const CopyAction& copyCommand);
    // Pastes `replacement` over the target's selection; its hold (lastPaste) keeps the person's clipboard
    // until it ends. Success means the keys were posted, not that the target accepted them. With `checked`,
    // the caller looks for the paste in the target's text and says what it saw (lastPasteChecked).
    BridgeResult<void> replaceSelectedText(const QString& replacement, std::int32_t targetProcessIdentifier,
                                           bool checked = false);
    // The hold of the last paste, if any.
    const std::shared_ptr<ClipboardHold>& lastPaste() const { return lastPaste_; }
    // Looking for the last paste is over: whether it was seen arriving in the target's text. How its hold
    // ended, where it did (see ClipboardHold::checked).
    std::optional<ClipboardHold::Ending> lastPasteChecked(bool seen);
    // Whether the clipboard now holds someone else's copy in place of the rewrite the last paste staged:
    // a target that reads it now pastes that.
    bool lastPasteOverwritten();
    // Whether the target's own process read the text the last paste staged. Another program reading it (a
    // clipboard manager) is no read of the target's, and a read is no proof of a paste.
    bool lastPasteRead(std::int32_t targetProcessIdentifier) const;

    // Replaces the pasteboard contents with one private item standing in for the person's contents that
    // `hold` keeps, its text provided on demand; nothing when the pasteboard refused it. Staged for
    // `reader`, only that process's read counts as the target's.
    std::shared_ptr<PasteboardConsumptionTracker> stagePrivately(
        const QString& text, ClipboardHold& hold, std::optional<std::int32_t> reader = std::nullopt);
    // Whether the change count moves away from `changeCount` within `timeout` seconds, running the current
    // event loop in short slices meanwhile.
    bool waitForPasteboardChange(std::int64_t changeCount, double timeout);
    // Posts a key to the target (the front application when none is given). A Command chord is refused
    // with terminalCopyInterrupts for a terminal that takes every Ctrl chord on C as an interrupt.
    BridgeResult<void> postKey(std::uint16_t keyCode, std::uint64_t flags,
                               std::optional<std::int32_t> targetProcessIdentifier);
    // Whether a replacement looks like a link, which some targets would turn into a link on the selection
    // instead of replacing it: then the selection is deleted before the paste.
    static bool requiresSelectionCollapse(const QString& text);

    ReleaseScheduler& releaseScheduler() { return *releaseScheduler_; }

private:
    class CopyRead;

    // The family of the target (the front application when none is given); none when it has gone.
    std::optional<platform::ApplicationFamily> targetFamily(
        std::optional<std::int32_t> targetProcessIdentifier);
    bool takesCommandKeysAsInterrupt(std::optional<std::int32_t> targetProcessIdentifier);
    // What the person's clipboard holds, to put back after the operation that starts now; `unsaved` when
    // that cannot be saved. Never something we staged: a hold of ours keeps the person's contents meanwhile.
    // While a paste of ours (in this process or another) may still be handled, nothing may replace its
    // rewrite: this waits earlierPasteWait for it, then declines (earlierPasteAwaited; where the other
    // process of ours did not answer at all, heldElsewhereUnanswered).
    BridgeResult<PasteboardSnapshot> personsClipboard(ClipboardReadBudget& budget,
                                                      const BridgeError& unsaved);
    // Where something of ours holds the person's contents in their place and does not give them: its paste
    // is still awaited, or (another process of ours) it did not answer in time.
    enum class Held { none, awaited, unanswered };
    // What the person's clipboard holds now; nothing when it cannot be saved, with `held` telling why where
    // something of ours holds them.
    std::optional<PasteboardSnapshot> personsClipboardNow(ClipboardReadBudget& budget, Held& held);
    // What the wait for the target's copy found: its copy (also the person's where they copied there
    // meanwhile; copiedUnsaved where that could not be saved), none, or the person's copy elsewhere that
    // could not be saved.
    enum class CopyWait { copied, copiedUnsaved, none, newerCopyUnsaved };
    // What the clipboard holds, as the changes since the read began tell: what we staged (or a copy of it
    // nobody's hand made), the target's copy (or a clipboard manager's takeover of it), or the person's copy.
    enum class Holds { staged, targetsCopy, personsCopy };
    // Waits for the target's copy after a copy request: whether one came within `timeout`. The person's
    // copies meanwhile (elsewhere, or in the target while it owed ours) become what `hold` puts back, and
    // `changeCount` follows them; one that cannot be saved ends the wait: it is their newest, and nothing may
    // be put over it.
    CopyWait waitForTargetsCopy(std::optional<std::int32_t> targetProcessIdentifier,
                                std::int64_t& changeCount, double timeout, ClipboardHold& hold,
                                ClipboardReadBudget& budget, Holds& holds);

    platform::Pasteboard& pasteboard_;
    platform::KeyEventPoster& keyEvents_;
    platform::Workspace& workspace_;
    platform::Clock& clock_;
    std::shared_ptr<ReleaseScheduler> releaseScheduler_;
    std::shared_ptr<ClipboardHold> lastPaste_;
    // What the last read got from the target (UTF-8): a copy nobody's hand made that holds it is ours.
    std::optional<QByteArray> lastCopied_;
};

}  // namespace quenmar
