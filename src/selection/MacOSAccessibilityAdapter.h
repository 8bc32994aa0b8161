#pragma once

// All accessibility work of the selection library: finding the front application's focused text element,
// reading its selection with context, choosing the keyboard-and-clipboard route when the direct read cannot
// be used, finding the target's Copy menu item, and raising its window before a replacement.

#include "platform/Desktop.h"
#include "selection/AccessibilityDiagnosticPayload.h"
#include "selection/BridgeError.h"
#include "selection/GuardedReplacementRequest.h"
#include "selection/KeyboardClipboardFallback.h"
#include "selection/SelectionPurpose.h"
#include "selection/SelectionSnapshot.h"

#include <QString>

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
        std::optional<QString> fullText;
    };

    // Tree-search bounds: every attribute read is a synchronous call into the target.
    static constexpr int maximumSearchNodes = 3000;
    static constexpr int maximumExpandedDepth = 29;
    static constexpr int maximumMenuItems = 400;
    static constexpr int focusedElementAttempts = 5;
    static constexpr double busyRetryPause = 0.1;
    static constexpr double copyCommandRetryPause = 0.05;
    static constexpr double windowRaisePause = 0.1;

    MacOSAccessibilityAdapter(platform::Desktop desktop, std::shared_ptr<KeyboardClipboardFallback> fallback);

    // The one read entry, for every capture and for the guard's re-read.
    BridgeResult<SelectionSnapshot> readSelection(std::int64_t beforeLimit, std::int64_t afterLimit,
                                                  bool allowClipboardFallback, SelectionPurpose purpose);

    // The guard, then the write: writes only while the selection is still the one the request describes;
    // otherwise fails with selectionChanged after recording why in the replacement trace. `write`, when
    // given, says how far the write got.
    BridgeResult<void> replaceSelectionIfCurrent(const GuardedReplacementRequest& request,
                                                 std::int64_t beforeLimit, std::int64_t afterLimit,
                                                 bool allowClipboardFallback,
                                                 ReplacementWrite* write = nullptr);
    // The write with its last-moment comparison of text and range (on the keyboard route a fresh copy, unless
    // the snapshot was just read that way). A paste is checked afterwards in the target's text where
    // accessibility shows that text: replacementNotApplied when the replacement does not arrive there.
    BridgeResult<void> replaceSelection(const SelectionSnapshot& snapshot, const QString& replacement,
                                        bool allowClipboardFallback, bool justVerified,
                                        ReplacementWrite* write = nullptr);

    // Walks the front application's window tree (bounded like the focused-descendant search) and reports
    // the elements that look like text.
    BridgeResult<AccessibilityDiagnosticPayload> diagnoseSelection();
    static bool isRelevantDiagnostic(const AccessibilityNodeDiagnostic& node);

    void raiseFocusedWindow(std::int32_t processIdentifier);
    std::optional<CopyCommand> findCopyCommand(
        const std::optional<platform::RunningApplication>& application);
    platform::AXElementRef findFocusedTextDescendant(const platform::AXElementRef& applicationElement);

    InputActivitySnapshot readInputActivity();
    bool isProcessTrusted(bool prompt);
    KeyboardClipboardFallback& keyboardClipboardFallback() { return *keyboardClipboardFallback_; }
    const platform::Desktop& desktop() const { return desktop_; }

private:
    // The focused text element of a process and its text, read before a paste.
    struct TextProbe {
        platform::AXElementRef element;
        QString text;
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
    // Nothing when the process shows no focused text that holds the selected text.
    std::optional<TextProbe> textProbe(std::int32_t processIdentifier, const QString& selectedText);
    bool waitForPastedText(const TextProbe& probe, const QString& selectedText, const QString& replacement);
    std::optional<CopyCommand> findCopyCommandTwice(
        const std::optional<platform::RunningApplication>& application);
    // "AXFocusedUIElement" of `element`, retried while the target answers that it is busy. The element, or
    // the last call's result code (0 when a call succeeded without an element).
    std::pair<platform::AXElementRef, platform::AXError> readFocusedUIElement(
        const platform::AXElementRef& element);

    platform::Desktop desktop_;
    std::shared_ptr<KeyboardClipboardFallback> keyboardClipboardFallback_;
};

}  // namespace quenmar
