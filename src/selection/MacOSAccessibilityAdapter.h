#pragma once

// All accessibility work of the selection library: finding the front application's focused text element,
// reading its selection with context, choosing the keyboard-and-clipboard route when the direct read cannot
// be used, finding the target's Copy menu item, and raising its window before a replacement.

#include "platform/Desktop.h"
#include "selection/AccessibilityDiagnosticPayload.h"
#include "selection/BridgeError.h"
#include "selection/GuardedReplacementRequest.h"
#include "selection/KeyboardClipboardFallback.h"
#include "selection/PastedText.h"
#include "selection/ReplacementGuardTrace.h"
#include "selection/SelectionPurpose.h"
#include "selection/SelectionSnapshot.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace quenmar {

class MacOSAccessibilityAdapter {
public:
    using SelectionPurpose = quenmar::SelectionPurpose;

    struct CopyCommand {
        platform::AXElementRef element;
        std::optional<bool> isEnabled;  // absent when unreadable
    };

    // What readSelectionData found in one element.
    struct SelectionData {
        QString text;
        std::optional<platform::AXTextRange> range;
    };

    // Tree-search bounds: every attribute read is a synchronous call into the target.
    static constexpr int maximumSearchNodes = 3000;
    static constexpr int maximumExpandedDepth = 29;
    static constexpr double maximumSearchSeconds = 1.0;
    static constexpr int maximumMenuItems = 400;
    static constexpr int focusedElementAttempts = 5;
    // The whole of one read through accessibility, every walk and call of it, counted for the thread that
    // reads (two reads at once each have their own); the copy route's own questions (the program's kind,
    // its Copy item) have a deadline of their own after it.
    static constexpr double kAccessibilityReadSeconds = 1.5;
    static constexpr double kCopyRouteAccessibilitySeconds = 1.0;

    // The program is ending: a write stops looking for its paste at once (a paste still awaited is left to
    // the process's end, see ClipboardHold::endEvery). Called on any thread.
    static void programEnds() { programEnding_.store(true); }
    static bool programEnding() { return programEnding_.load(); }
    static constexpr double busyRetryPause = 0.1;
    static constexpr double copyCommandRetryPause = 0.05;
    static constexpr double windowRaisePause = 0.1;

    MacOSAccessibilityAdapter(platform::Desktop desktop, std::shared_ptr<KeyboardClipboardFallback> fallback);

    // The one read entry, for every capture and for the guard's re-read.
    BridgeResult<SelectionSnapshot> readSelection(std::int64_t beforeLimit, std::int64_t afterLimit,
                                                  bool allowClipboardFallback, SelectionPurpose purpose);

    // The guard, then the write: writes only while the selection is still the one the request describes;
    // otherwise fails with selectionChanged after recording why in the replacement trace. `write`, when
    // given, says how far the write got. `window`, the window that held the selection, is the one raised
    // before the selection is read again (the program's focused one when none is given or it is gone).
    // `pressMark`, taken with the request's input activity: input since then counts only where a press
    // reached a program other than this one (keys in a menu or window of ours move no selection).
    // A program no write can replace the selection of (a terminal, Emacs) is refused before anything else.
    BridgeResult<void> replaceSelectionIfCurrent(const GuardedReplacementRequest& request,
                                                 std::int64_t beforeLimit, std::int64_t afterLimit,
                                                 bool allowClipboardFallback,
                                                 ReplacementWrite* write = nullptr,
                                                 const platform::AXElementRef& window = nullptr,
                                                 std::optional<std::uint64_t> pressMark = std::nullopt);
    // The write with its last-moment comparison of text and range (on the keyboard route a fresh copy, unless
    // the snapshot was just read that way). Three outcomes: success with the replacement seen in place;
    // success that could not be checked (write->check says why: the target shows no text, its text could not
    // be read, or a direct write left it neither old nor new); or a failure that left the document without
    // the replacement (replacementNotApplied when a paste did not arrive). A direct write the target refuses
    // is pasted instead, after a copy proves the selection unchanged. Nothing is ever written into a
    // terminal or Emacs.
    BridgeResult<void> replaceSelection(const SelectionSnapshot& snapshot, const QString& replacement,
                                        bool allowClipboardFallback, bool justVerified,
                                        ReplacementWrite* write = nullptr);

    // Walks the front application's window tree (bounded like the focused-descendant search) and reports
    // the elements that look like text.
    BridgeResult<AccessibilityDiagnosticPayload> diagnoseSelection();
    static bool isRelevantDiagnostic(const AccessibilityNodeDiagnostic& node);

    // Why no write can replace the selection of this program, told in `write` too: a terminal's selection
    // is its output, and Emacs, Tk text and classic Tk entry fields paste beside their selection. Nothing
    // for any other program.
    std::optional<BridgeError> notReplaceable(std::int32_t processIdentifier, ReplacementWrite& write);

    void raiseFocusedWindow(std::int32_t processIdentifier);
    // Raises a window remembered at capture; false when there is none or it has gone.
    bool raiseWindow(const platform::AXElementRef& window);
    std::optional<CopyCommand> findCopyCommand(
        const std::optional<platform::RunningApplication>& application);
    platform::AXElementRef findFocusedTextDescendant(const platform::AXElementRef& applicationElement);

    InputActivitySnapshot readInputActivity();
    // A mark among the person's presses (InputCounters::markPresses), taken with the input activity a
    // request expects: presses since then that all reached windows of this process are no input in the
    // program written to.
    std::optional<std::uint64_t> markPresses();
    bool isProcessTrusted(bool prompt);
    KeyboardClipboardFallback& keyboardClipboardFallback() { return *keyboardClipboardFallback_; }
    const platform::Desktop& desktop() const { return desktop_; }

private:
    static inline std::atomic<bool> programEnding_{false};
    // The focused text element of a process and the person's text around its selection, read before a
    // paste; without anchors, why the paste cannot be checked.
    struct TextProbe {
        platform::AXElementRef element;
        std::optional<PasteAnchors> anchors;
        platform::AXSelectionContext around;  // the read the anchors came from
        WriteCheck missing = WriteCheck::noText;
        // The text around the caret just before the paste, read as the wait for it reads.
        std::optional<TextAround> beforePaste;
    };

    struct FocusedElement {
        platform::AXElementRef element;
        std::optional<platform::RunningApplication> application;
    };

    BridgeResult<SelectionSnapshot> readDirectSelection(std::int64_t beforeLimit, std::int64_t afterLimit,
                                                        bool allowClipboardFallback,
                                                        SelectionPurpose purpose);
    BridgeResult<FocusedElement> focusedElement();
    BridgeResult<SelectionData> readSelectionData(const platform::AXElementRef& element);
    BridgeResult<SelectionSnapshot> readSelectionWithKeyboardClipboardFallback(
        const std::optional<platform::RunningApplication>& application, bool allowed,
        ClipboardSelectionReadPolicy policy, const std::optional<CopyCommand>& copyCommand);
    TextProbe textProbe(std::int32_t processIdentifier, const QString& selectedText);
    // What the text around the caret shows after a paste, read until the replacement stands between the
    // anchors, or the target read it and it arrived elsewhere there and the text settled, or the wait is
    // over (longer once the target's process read the paste from the clipboard).
    WriteCheck waitForPastedText(const TextProbe& probe, const QString& replacement,
                                 std::int32_t processIdentifier);
    // Whether the target's process reads the last paste from the clipboard within the read-back time.
    bool waitForPasteRead(std::int32_t processIdentifier);
    // Looks for the last paste in the target's text (or, without text, for its read), tells its hold what
    // was seen, and says what the person is told.
    WriteCheck checkPaste(const TextProbe& probe, const QString& replacement, std::int32_t processIdentifier);
    // Whether a direct write into this element is better made as a paste: a document or a one-line field
    // keeps an undo history, and accessibility writes a replacement as two edits (two steps back) or as none
    // the program can undo, where the program's own paste replaces the selection in one.
    bool pastesBetter(const SelectionSnapshot& snapshot, bool allowClipboardFallback);
    BridgeResult<void> paste(const SelectionSnapshot& snapshot, const QString& replacement,
                             bool allowClipboardFallback, bool justVerified, ReplacementWrite& write);
    void rememberWindow(SelectionSnapshot& snapshot);
    // The guard's steps: the program in front, its window raised and its selection read again (refused, with
    // the trace's reason, where it is not the requested program's); the range asked again of a program
    // still busy with the raise.
    BridgeResult<SelectionSnapshot> rereadForGuard(const GuardedReplacementRequest& request,
                                                   std::int64_t beforeLimit, std::int64_t afterLimit,
                                                   bool allowClipboardFallback,
                                                   const platform::AXElementRef& window);
    void askRangeAgain(SelectionSnapshot& reread, const GuardedReplacementRequest& request);
    // Records why the guard refused, and the refusal.
    static BridgeError refuseGuard(ReplacementGuardTrace::Reason reason, std::int64_t error = 0,
                                   std::int64_t expectedChars = 0, std::int64_t currentChars = 0);
    // anotherProgramInFront (AppSelectionSession.h) of `processIdentifier`, this process being ours: our
    // windows come and go with the road.
    bool movedOnFrom(std::int32_t processIdentifier);
    std::optional<CopyCommand> findCopyCommandTwice(
        const std::optional<platform::RunningApplication>& application);
    // "AXFocusedUIElement" of `element`, retried while the target answers that it is busy. The element, or
    // the last call's result code (0 when a call succeeded without an element).
    std::pair<platform::AXElementRef, platform::AXError> readFocusedUIElement(
        const platform::AXElementRef& element);

    platform::Desktop desktop_;
    std::shared_ptr<KeyboardClipboardFallback> keyboardClipboardFallback_;
    // The last direct read found no selection in a text that holds the focus (not merely in a text found
    // beside it): only then does a disabled Copy item say that nothing is selected.
    bool emptySelectionInFocusedText_ = false;
};

}  // namespace quenmar
