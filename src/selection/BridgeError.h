#pragma once

// The one error type of the selection library, with the sentence users see for each case.

#include "common/Result.h"
#include "platform/Accessibility.h"
#include "selection/SelectionSnapshot.h"

#include <QString>

#include <optional>

namespace quenmar {

class BridgeError {
public:
    enum class Case {
        focusedApplicationUnavailable,
        focusedElementUnavailable,
        selectedTextUnavailable,
        replacementFailed,
        clipboardFallbackFailed,
        invalidArguments,
        invalidInput,
        accessibilityPermissionRequired,
        noTextSelected,
        directReplacementUnsupported,
        clipboardFallbackDisabled,
        keyboardEventPermissionRequired,
        selectionChanged,
        // The replacement was written or pasted, but reading the text back does not show it.
        replacementNotApplied,
        // The keyboard route would send a terminal an interrupt instead of a copy.
        terminalCopyInterrupts,
        // A terminal's selection is its output: a replacement would go to the program running in it.
        terminalSelectionNotReplaceable,
        // The program pastes beside its selection rather than over it (Emacs): a replacement would not
        // replace.
        pastesBesideSelection,
        // Another program came to the front while the replacement waited, most likely the person's doing:
        // nothing is raised or written behind their back.
        movedOn,
        // A paste of ours may still be handled by a program late to take it: nothing may replace the
        // rewrite it waits for, so the later operation was not started.
        earlierPasteAwaited,
    };

    static BridgeError focusedApplicationUnavailable(platform::AXError code);
    static BridgeError focusedElementUnavailable(platform::AXError code,
                                                 std::optional<QString> applicationName = std::nullopt);
    static BridgeError selectedTextUnavailable(platform::AXError code);
    static BridgeError replacementFailed(platform::AXError code);
    static BridgeError clipboardFallbackFailed(QString reason);
    // clipboardFallbackFailed because the target gave no copy at all after `attempts` copy requests.
    static BridgeError copyNotAnswered(int attempts);
    static BridgeError invalidArguments(QString message);
    static BridgeError invalidInput(QString message);
    static BridgeError accessibilityPermissionRequired();
    static BridgeError noTextSelected();
    static BridgeError directReplacementUnsupported();
    static BridgeError clipboardFallbackDisabled();
    static BridgeError keyboardEventPermissionRequired();
    static BridgeError selectionChanged();
    static BridgeError replacementNotApplied();
    static BridgeError terminalCopyInterrupts();
    static BridgeError terminalSelectionNotReplaceable();
    static BridgeError pastesBesideSelection();
    static BridgeError movedOn();
    static BridgeError earlierPasteAwaited();

    Case kind() const { return case_; }
    // The accessibility result code of the cases that carry one (0 otherwise), for the diagnostic log: the
    // sentence leaves it out.
    platform::AXError code() const { return code_; }
    const std::optional<QString>& applicationName() const { return applicationName_; }
    // The reason or message text of the cases that carry one.
    const QString& text() const { return text_; }
    // The target gave no copy at all: what it has selected, if anything, could not be read.
    bool isCopyNotAnswered() const { return case_ == Case::clipboardFallbackFailed && copyNotAnswered_; }

    // The complete user-facing sentence, in this desktop's words.
    QString message() const;

    friend bool operator==(const BridgeError&, const BridgeError&) = default;

private:
    explicit BridgeError(Case c) : case_(c) {}

    Case case_;
    platform::AXError code_ = 0;
    std::optional<QString> applicationName_;
    QString text_;
    bool copyNotAnswered_ = false;
};

template <typename T>
using BridgeResult = Result<T, BridgeError>;

// Texts the library puts into clipboardFallbackFailed and invalidInput.
namespace bridge_text {
inline const QString couldNotStage = QStringLiteral("could not stage replacement text");
// The clipboard's owner did not hand its contents over in time, or they were too large to keep: the
// clipboard is left alone rather than put back incomplete.
inline const QString couldNotSaveClipboard =
    QStringLiteral("could not save the clipboard's current contents");
// The person copied something while a read waited for the target's copy, and it could not be saved: the
// read stopped with their copy left where it stands.
inline const QString newerCopyUnsaved =
    QStringLiteral("the person's copy made during the read could not be saved");
// Another process of ours holds the person's contents in their place and did not answer when asked for them.
inline const QString heldElsewhereUnanswered =
    QStringLiteral("another Quenmar process holds the clipboard's contents and did not answer");
inline const QString couldNotCreateKeyEvents = QStringLiteral("could not create keyboard events");
inline const QString copyCommandUnavailable =
    QStringLiteral("the target application's Copy command was unavailable");
QString didNotRespondToCopy(int attempts);
inline const QString emptyReplacement = QStringLiteral("Replacement text must not be empty.");
inline const QString invalidRequestJson = QStringLiteral("Guarded replacement request is invalid JSON.");
inline const QString emptyExpectedOrReplacement =
    QStringLiteral("Expected and replacement text must not be empty.");
}  // namespace bridge_text

}  // namespace quenmar
