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
inline constexpr double menuPressWait = 0.2;
inline constexpr double guardedMenuPressWait = 1.0;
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
// The longest after a copy that a clipboard manager's takeover of it comes (it takes each copy over at once);
// a change later than that is someone else's copy.
inline constexpr double clipboardManagerTakeover = 0.1;
}  // namespace fallback_timing

struct HeldRestore;
class ClipboardReadBudget;

class KeyboardClipboardFallback {
public:
    // The action that presses the target's Copy menu item; fails when the press is refused.
    using CopyAction = std::function<BridgeResult<void>()>;

    KeyboardClipboardFallback(platform::Pasteboard& pasteboard, platform::KeyEventPoster& keyEvents,
                              platform::Workspace& workspace, platform::Clock& clock,
                              std::shared_ptr<ReleaseScheduler> releaseScheduler);

    // The target's selected text, read through the pasteboard; the pasteboard is restored before this
    // returns or fails. An empty `copyCommand` means Command-C only.
    BridgeResult<QString> readSelectedText(std::optional<std::int32_t> targetProcessIdentifier,
                                           ClipboardSelectionReadPolicy policy,
                                           const CopyAction& copyCommand);
    // Pastes `replacement` over the target's selection and schedules the pasteboard restore. Success means
    // the keys were posted, not that the target accepted them. With `checked`, the caller looks for the
    // paste in the target's text and says when that is over (lastPasteChecked): the restore waits for it.
    BridgeResult<void> replaceSelectedText(const QString& replacement, std::int32_t targetProcessIdentifier,
                                           bool checked = false);
    // The last paste was seen in the target's text, or looking for it is over; with `awaitTarget`, it is
    // over without the target's read, and the clipboard keeps the rewrite for it a while longer (see
    // PasteboardConsumptionTracker::checked).
    void lastPasteChecked(bool awaitTarget = false);
    // Whether the clipboard now holds something else than the rewrite the last paste staged: someone
    // copied since, and a target that reads it now pastes that.
    bool lastPasteOverwritten();
    const std::shared_ptr<PasteboardConsumptionTracker>& lastPaste() const { return lastPaste_; }
    // Whether the target's own process asked for the text the last paste staged: it took the paste, even
    // when its text shows it only later. Another program reading it (a clipboard manager) is no paste.
    bool lastPasteTaken(std::int32_t targetProcessIdentifier) const;

    // Replaces the pasteboard contents with one private item whose text is provided on demand; nothing when
    // the pasteboard refused it. Staged for `reader`, it counts as taken once that process read it.
    std::shared_ptr<PasteboardConsumptionTracker> stagePrivately(
        const QString& text, std::optional<std::int32_t> reader = std::nullopt);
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
    // The family of the target (the front application when none is given); none when it has gone.
    std::optional<platform::ApplicationFamily> targetFamily(
        std::optional<std::int32_t> targetProcessIdentifier);
    bool takesCommandKeysAsInterrupt(std::optional<std::int32_t> targetProcessIdentifier);
    // What the person's clipboard holds, to put back after the operation that starts now: the contents a
    // pending restore holds back, or those the last read put back where the target has taken the clipboard
    // again since with what it copied, else the clipboard as it stands; nothing when that cannot be saved.
    std::optional<PasteboardSnapshot> personsClipboard(ClipboardReadBudget& budget);
    // What the wait for the target's copy found.
    enum class CopyWait { copied, none, newerCopyUnsaved };
    // Waits for the target's copy after a copy request: whether one came within `timeout`. Copies of other
    // programs meanwhile become `saved` (what comes back), and `changeCount` follows them; one that cannot
    // be saved ends the wait (newerCopyUnsaved): it is the person's newest, and nothing may be put over it.
    CopyWait waitForTargetsCopy(std::optional<std::int32_t> targetProcessIdentifier,
                                std::int64_t& changeCount, double timeout, PasteboardSnapshot& saved,
                                ClipboardReadBudget& budget);

    platform::Pasteboard& pasteboard_;
    platform::KeyEventPoster& keyEvents_;
    platform::Workspace& workspace_;
    platform::Clock& clock_;
    std::shared_ptr<ReleaseScheduler> releaseScheduler_;
    std::shared_ptr<PasteboardConsumptionTracker> lastPaste_;
    // The last read's copy: the target, the text it copied, the person's contents put back after it and the
    // change count right after that.
    struct LastCopy {
        std::int32_t target;
        QString text;
        PasteboardSnapshot saved;
        std::int64_t restoredAt;
    };
    std::optional<LastCopy> lastCopy_;
    std::weak_ptr<HeldRestore> lastHeld_;  // the restore the last paste scheduled
};

}  // namespace quenmar
