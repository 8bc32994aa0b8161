/*
 * Builds the selection library's error values and turns each into the sentence a person reads.
 * Code elsewhere gets an error from a named factory, since the constructor is private; the factory
 * fixes the case and fills in just the data that case carries, such as an accessibility code, a
 * program name or a reason. message() later switches on the case, and for clipboard failures hands
 * the stored reason to a helper that looks for a friendlier wording. The raw reason stays readable
 * through text(), so the log and the person can be told different things about the same failure.
 */
#include "selection/BridgeError.h"

#include <utility>

namespace quenmar {

// The constructor takes only the case, so a factory sets the extra fields afterwards and leaves
// the rest at their defaults. The code counts in the defaulted operator==: two errors of this case
// with different codes are unequal, so test kind() where only the case matters.
BridgeError BridgeError::focusedApplicationUnavailable(platform::AXError code) {
    BridgeError e(Case::focusedApplicationUnavailable);
    e.code_ = code;
    return e;
}

// The name is optional because the program may be unknown; message() then leaves out the " in ..."
// part.
BridgeError BridgeError::focusedElementUnavailable(platform::AXError code,
                                                   std::optional<QString> applicationName) {
    BridgeError e(Case::focusedElementUnavailable);
    e.code_ = code;
    e.applicationName_ = std::move(applicationName);
    return e;
}

BridgeError BridgeError::selectedTextUnavailable(platform::AXError code) {
    BridgeError e(Case::selectedTextUnavailable);
    e.code_ = code;
    return e;
}

BridgeError BridgeError::replacementFailed(platform::AXError code) {
    BridgeError e(Case::replacementFailed);
    e.code_ = code;
    return e;
}

// The reason does double duty: it is stored for the log, and message() compares it with the
// bridge_text constants to pick a sentence. Pass the constant itself rather than a retyped copy,
// or a later change to its wording would silently break the match.
BridgeError BridgeError::clipboardFallbackFailed(QString reason) {
    BridgeError e(Case::clipboardFallbackFailed);
    e.text_ = std::move(reason);
    return e;
}

// Built on clipboardFallbackFailed, so kind() is the same and callers that handle that case handle
// this one too. The flag is what sets it apart, and because it takes part in operator==, an error
// with the same text made through clipboardFallbackFailed is not equal to this one.
BridgeError BridgeError::copyNotAnswered(int attempts) {
    BridgeError e = clipboardFallbackFailed(bridge_text::didNotRespondToCopy(attempts));
    e.copyNotAnswered_ = true;
    return e;
}

BridgeError BridgeError::invalidArguments(QString message) {
    BridgeError e(Case::invalidArguments);
    e.text_ = std::move(message);
    return e;
}

// Reads the same as invalidArguments in message(), which returns the text unchanged for both; only
// kind() tells them apart.
BridgeError BridgeError::invalidInput(QString message) {
    BridgeError e(Case::invalidInput);
    e.text_ = std::move(message);
    return e;
}

// From here on the cases carry no data: code() stays 0 and text() empty, so two errors of the same
// case compare equal.
BridgeError BridgeError::accessibilityPermissionRequired() {
    return BridgeError(Case::accessibilityPermissionRequired);
}
BridgeError BridgeError::noTextSelected() {
    return BridgeError(Case::noTextSelected);
}
BridgeError BridgeError::directReplacementUnsupported() {
    return BridgeError(Case::directReplacementUnsupported);
}
BridgeError BridgeError::clipboardFallbackDisabled() {
    return BridgeError(Case::clipboardFallbackDisabled);
}
BridgeError BridgeError::keyboardEventPermissionRequired() {
    return BridgeError(Case::keyboardEventPermissionRequired);
}
BridgeError BridgeError::selectionChanged() {
    return BridgeError(Case::selectionChanged);
}
BridgeError BridgeError::replacementNotApplied() {
    return BridgeError(Case::replacementNotApplied);
}
BridgeError BridgeError::terminalCopyInterrupts() {
    return BridgeError(Case::terminalCopyInterrupts);
}
BridgeError BridgeError::terminalSelectionNotReplaceable() {
    return BridgeError(Case::terminalSelectionNotReplaceable);
}
BridgeError BridgeError::pastesBesideSelection() {
    return BridgeError(Case::pastesBesideSelection);
}
BridgeError BridgeError::movedOn() {
    return BridgeError(Case::movedOn);
}

BridgeError BridgeError::earlierPasteAwaited() {
    return BridgeError(Case::earlierPasteAwaited);
}

namespace {

// The reasons the library gives (bridge_text, kept in text() for the log and the bridge) are told to the
// person in a sentence of their own; any other reason as it is.
QString clipboardFailureSentence(const QString& reason, bool copyNotAnswered) {
    // Tested before the reasons because this one's text contains the number of attempts and so
    // equals no fixed constant; the flag identifies it whatever the count.
    if (copyNotAnswered)
        return QStringLiteral(
            "The program did not copy its selection when Quenmar asked it to, so nothing was read. Select "
            "the text and try again in a moment.");
    if (reason == bridge_text::couldNotSaveClipboard)
        return QStringLiteral(
            "What the clipboard holds now could not be saved (its program did not hand it over in time, or "
            "it is too large), so Quenmar left the clipboard alone and did nothing. Try again in a moment.");
    if (reason == bridge_text::newerCopyUnsaved)
        return QStringLiteral(
            "You copied something while Quenmar was reading the selection, so it stopped without reading it "
            "and left your copy on the clipboard. Your copy could not be saved: the program was still asked "
            "to copy, and if it does so late, copy yours again.");
    if (reason == bridge_text::heldElsewhereUnanswered)
        return QStringLiteral(
            "Another Quenmar program holds your clipboard's contents and did not hand them over in time, so "
            "nothing was done and your clipboard was left alone. Try again in a moment.");
    if (reason == bridge_text::couldNotStage)
        return QStringLiteral(
            "Quenmar could not put the rewrite on the clipboard to paste it, so your document was left as "
            "it is.");
    if (reason == bridge_text::couldNotCreateKeyEvents)
        return QStringLiteral(
            "Quenmar could not send keys to this program, so nothing was copied or pasted.");
    if (reason == bridge_text::copyCommandUnavailable)
        return QStringLiteral("The program's Copy command could not be used, so nothing was read.");
    // A reason with no sentence above is shown word for word after this prefix, so a new
    // bridge_text reason needs its own branch to read well to the person.
    return QStringLiteral("Keyboard/clipboard fallback failed: ") + reason;
}

}  // namespace

// Every sentence in this desktop's words: the accessibility codes some cases carry stay out of them (the
// diagnostic log keeps them where they tell something).
QString BridgeError::message() const {
    // No default label, so a compiler that checks enum switches can point out a new Case that has
    // no sentence here.
    switch (case_) {
        case Case::focusedApplicationUnavailable:
            return QStringLiteral("Could not tell which program is in front.");
        case Case::focusedElementUnavailable: {
            QString text = QStringLiteral("Could not access the focused text element");
            // With the name "Kate" the result is "Could not access the focused text element in
            // Kate."; with none it is "Could not access the focused text element."
            if (applicationName_) text += QStringLiteral(" in ") + *applicationName_;
            return text + QLatin1Char('.');
        }
        case Case::selectedTextUnavailable:
            return QStringLiteral("The focused element does not expose selected text.");
        case Case::replacementFailed:
            return QStringLiteral("Could not replace the selected text.");
        case Case::clipboardFallbackFailed:
            return clipboardFailureSentence(text_, copyNotAnswered_);
        // Whoever made the error wrote the whole sentence, so its message must already be fit for
        // a person to read.
        case Case::invalidArguments:
        case Case::invalidInput:
            return text_;
        case Case::accessibilityPermissionRequired:
            return QStringLiteral(
                "Accessibility is switched off on this desktop, or Quenmar cannot reach it. Switch it on in "
                "the desktop's settings (or run quenmar-macos-bridge permission-status --prompt), then try "
                "again.");
        case Case::noTextSelected:
            return QStringLiteral("Select some text first.");
        case Case::directReplacementUnsupported:
            return QStringLiteral("This text field does not support direct accessibility-based replacement.");
        case Case::clipboardFallbackDisabled:
            return QStringLiteral(
                "This application requires keyboard/clipboard fallback, but it is disabled by Quenmar "
                "settings or "
                "administrator policy.");
        case Case::keyboardEventPermissionRequired:
            return QStringLiteral(
                "Quenmar cannot send keys to this program: that needs an X11 display with the XTEST "
                "extension.");
        case Case::selectionChanged:
            return QStringLiteral(
                "The original selection changed while Quenmar was working, so your document was left "
                "untouched. "
                "Select the text and try again.");
        case Case::replacementNotApplied:
            // The write's own sentence (WriteOutcome.h), and what to do.
            return writeSentence(WriteCheck::pasteNotTaken) +
                   QStringLiteral(" Select the text and try again.");
        case Case::terminalCopyInterrupts:
            // These terminals have no copy command of their own: what is selected in them is the primary
            // selection, which the middle mouse button pastes.
            return QStringLiteral(
                "This terminal would take Ctrl+C as an interrupt, so Quenmar cannot copy from it. What you "
                "select in it is ready to paste with the middle mouse button: paste it into an editor that "
                "way and rewrite it there.");
        // Taken from writeSentence, as for pastesBesideSelection below, so the wording is kept in
        // one place and a change there shows up here too.
        case Case::terminalSelectionNotReplaceable:
            return writeSentence(WriteCheck::terminal);
        case Case::pastesBesideSelection:
            return writeSentence(WriteCheck::pastesBeside);
        case Case::movedOn:
            // What was seen: another program in front, which need not be the person's doing.
            return QStringLiteral(
                "Another program came to the front while Quenmar was working, so your document was left as "
                "it is and nothing was written anywhere.");
        case Case::earlierPasteAwaited:
            return QStringLiteral(
                "Quenmar is still waiting for an application to paste an earlier rewrite, so nothing was "
                "done and your clipboard was left alone. Try again in a few seconds.");
    }
    // Reached only when case_ matches no label above; the person would then get an empty message.
    return {};
}

namespace bridge_text {
// The wording lives here and not in a constant because it includes the count: 3 gives "the target
// application did not answer its copy key after 3 attempt(s)". This is the reason kept in text();
// message() shows a different sentence.
QString didNotRespondToCopy(int attempts) {
    return QStringLiteral("the target application did not answer its copy key after ") +
           QString::number(attempts) + QStringLiteral(" attempt(s)");
}
}  // namespace bridge_text

}  // namespace quenmar
