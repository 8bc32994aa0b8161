#pragma once

// One capture as the application keeps it between reading the selection and writing a result back.

#include "selection/BridgeError.h"
#include "selection/CapturedText.h"
#include "selection/SelectionSnapshot.h"
#include "selection/WriteOutcome.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

namespace platform {
class Workspace;
}

class ClipboardHold;
class MacOSAccessibilityAdapter;

// What the application shows of a capture, and sends to the engine: the selection as the person selected
// it (see CapturedText).
struct AppSelectionDetails {
    QString applicationName;  // empty when the system gave none
    QString selectedText;
    QString contextBefore;
    QString contextAfter;
    QString selectionMethod;
    bool usesClipboardFallback = false;

    friend bool operator==(const AppSelectionDetails&, const AppSelectionDetails&) = default;
};

// Whether a program other than `target` and `ownProcess` (this program) is in front: the person moved on to
// it, and nothing is raised or written behind their back. False without a target or a workspace.
bool anotherProgramInFront(platform::Workspace* workspace, std::optional<std::int32_t> target,
                           std::int32_t ownProcess);

class AppSelectionSession {
public:
    // Only the selection service creates sessions.
    AppSelectionSession(std::shared_ptr<MacOSAccessibilityAdapter> adapter, SelectionSnapshot snapshot,
                        bool allowClipboardFallback);

    const AppSelectionDetails& details() const { return details_; }
    const SelectionSnapshot& snapshot() const { return snapshot_; }
    bool allowClipboardFallback() const { return allowClipboardFallback_; }
    const InputActivitySnapshot& expectedInputActivity() const { return expectedInputActivity_; }

    // The user submitted an action on the captured text now: input made before this moment no longer
    // counts against the guard, input after it does, unless every press of it reached a window of ours.
    void markSubmitted();
    // Writes the replacement, fitted to the selection (CapturedText::fit), only after the guard confirms the
    // selection is unchanged; on any refusal or failure the document is untouched.
    BridgeResult<void> replaceIfCurrent(const QString& replacement);
    // As replaceIfCurrent, on a thread that may wait: an application busy with the focus it just got back
    // can let accessibility calls run out (the accessibility layer then leaves it alone for a second), so
    // the write is tried again after that, a few times (a loaded machine can keep it busy for seconds).
    // Nothing was written when a call ran out before the write; one that ran out after it finds the
    // selection changed and is refused.
    BridgeResult<void> replaceIfCurrentOnceAnswering(const QString& replacement);
    // The person brought another program to the front after choosing the action: the replacement is not
    // written (replaceIfCurrent fails with movedOn and touches nothing), and nothing is raised for it.
    void personMovedOn();
    bool hasPersonMovedOn() const { return movedOn_; }
    // For a paste its check did not see arrive, which the clipboard kept for a late paste: `handler` learns
    // once what became of it (LatePaste), with what the document shows by then (LatePasteLook), on a thread
    // of the global pool: that look waits for the program's answers. A paste the look sees arrive meanwhile
    // ends the wait at once. Nothing for any other write.
    void whenLatePasteOutcome(std::function<void(LatePaste)> handler);
    // Brings back the window that held the selection; false when it is not known or has gone.
    bool raiseWindow();
    // How far the last replaceIfCurrent got. Written by the thread that replaced; read it after that
    // call's result has reached the reader's thread.
    const ReplacementWrite& lastWrite() const { return lastWrite_; }
    // The failure of the last replaceIfCurrent, if it failed (read as lastWrite()).
    const std::optional<BridgeError>& lastError() const { return lastError_; }

private:
    CapturedText captured_;
    AppSelectionDetails details_;
    std::shared_ptr<MacOSAccessibilityAdapter> adapter_;
    SelectionSnapshot snapshot_;
    bool allowClipboardFallback_;
    InputActivitySnapshot expectedInputActivity_;
    std::optional<std::uint64_t> pressMark_;  // taken with expectedInputActivity_ by markSubmitted
    ReplacementWrite lastWrite_;
    std::optional<BridgeError> lastError_;
    std::atomic<bool> movedOn_ = false;
    std::shared_ptr<ClipboardHold> lastPaste_;  // the hold of the last write's paste, if any
};

}  // namespace quenmar
