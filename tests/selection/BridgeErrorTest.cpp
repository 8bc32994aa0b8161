/*
 * Pins the exact sentence BridgeError gives through message(), and how a caller can tell an
 * unanswered copy from other failures. The first test builds one error per table row through the
 * static factories and compares the whole sentence, so a change of wording has to be made here as
 * well. The second sets the wording aside and checks kind(), isCopyNotAnswered() and text(), which
 * show that two different failures can share one case and still be told apart. The errors are
 * built from literal arguments and shared reason constants, so no clipboard or desktop is
 * involved.
 */
#include "selection/BridgeError.h"

#include <gtest/gtest.h>

using quenmar::BridgeError;
namespace text = quenmar::bridge_text;

// Each in this desktop's words: no accessibility code, no other desktop's key or settings.
TEST(BridgeError, EveryCaseHasItsSentence) {
    // The rows show which arguments reach the sentence. With "Mail" the focused-element message
    // ends "in Mail."; without a name that tail goes and the full stop stays. The numeric codes,
    // such as -25204, appear in no expected sentence. On the clipboard route a known reason
    // selects a full sentence, while "something else" matches none and is appended to a fixed
    // prefix.
    const struct {
        BridgeError error;
        // Adjacent literals join into one string, so a piece that runs on into the next must end
        // with its own space.
        const char* message;
    } cases[] = {
        {BridgeError::focusedApplicationUnavailable(-25212), "Could not tell which program is in front."},
        {BridgeError::focusedElementUnavailable(-25204, QStringLiteral("Mail")),
         "Could not access the focused text element in Mail."},
        {BridgeError::focusedElementUnavailable(0), "Could not access the focused text element."},
        {BridgeError::selectedTextUnavailable(-25205), "The focused element does not expose selected text."},
        {BridgeError::replacementFailed(-25200), "Could not replace the selected text."},
        // The clipboard route's reasons, each a sentence of its own; any other reason as given.
        {BridgeError::copyNotAnswered(3),
         "The program did not copy its selection when Quenmar asked it to, so nothing was read. Select the "
         "text "
         "and try again in a moment."},
        {BridgeError::clipboardFallbackFailed(text::couldNotSaveClipboard),
         "What the clipboard holds now could not be saved (its program did not hand it over in time, or it "
         "is "
         "too large), so Quenmar left the clipboard alone and did nothing. Try again in a moment."},
        {BridgeError::clipboardFallbackFailed(text::newerCopyUnsaved),
         "You copied something while Quenmar was reading the selection, so it stopped without reading it and "
         "left your copy on the clipboard. Your copy could not be saved: the program was still asked to "
         "copy, "
         "and if it does so late, copy yours again."},
        {BridgeError::clipboardFallbackFailed(text::heldElsewhereUnanswered),
         "Another Quenmar program holds your clipboard's contents and did not hand them over in time, so "
         "nothing "
         "was done and your clipboard was left alone. Try again in a moment."},
        {BridgeError::clipboardFallbackFailed(text::couldNotStage),
         "Quenmar could not put the rewrite on the clipboard to paste it, so your document was left as it "
         "is."},
        {BridgeError::clipboardFallbackFailed(text::couldNotCreateKeyEvents),
         "Quenmar could not send keys to this program, so nothing was copied or pasted."},
        {BridgeError::clipboardFallbackFailed(text::copyCommandUnavailable),
         "The program's Copy command could not be used, so nothing was read."},
        {BridgeError::clipboardFallbackFailed(QStringLiteral("something else")),
         "Keyboard/clipboard fallback failed: something else"},
        {BridgeError::movedOn(),
         "Another program came to the front while Quenmar was working, so your document was left as it is "
         "and nothing was written anywhere."},
        {BridgeError::invalidArguments(QStringLiteral("--delay requires a value.")),
         "--delay requires a value."},
        {BridgeError::invalidInput(text::invalidRequestJson), "Guarded replacement request is invalid JSON."},
        {BridgeError::accessibilityPermissionRequired(),
         "Accessibility is switched off on this desktop, or Quenmar cannot reach it. Switch it on in the "
         "desktop's settings (or run quenmar-macos-bridge permission-status --prompt), then try again."},
        {BridgeError::noTextSelected(), "Select some text first."},
        {BridgeError::directReplacementUnsupported(),
         "This text field does not support direct accessibility-based replacement."},
        {BridgeError::clipboardFallbackDisabled(),
         "This application requires keyboard/clipboard fallback, but it is disabled by Quenmar settings or "
         "administrator policy."},
        {BridgeError::keyboardEventPermissionRequired(),
         "Quenmar cannot send keys to this program: that needs an X11 display with the XTEST extension."},
        {BridgeError::selectionChanged(),
         "The original selection changed while Quenmar was working, so your document was left untouched. "
         "Select "
         "the text and try again."},
    };
    // EXPECT_EQ does not stop the loop, so one run reports every row whose sentence differs.
    for (const auto& c : cases) EXPECT_EQ(c.error.message(), QString::fromUtf8(c.message));
}

// A target that gave no copy is told apart by its case, not by the words of its sentence.
TEST(BridgeError, OnlyAnUnansweredCopyIsCopyNotAnswered) {
    EXPECT_TRUE(BridgeError::copyNotAnswered(2).isCopyNotAnswered());
    // An unanswered copy shares its case with the other clipboard failures, so code that branches
    // on kind() alone cannot single it out and must ask isCopyNotAnswered() as well.
    EXPECT_EQ(BridgeError::copyNotAnswered(2).kind(), BridgeError::Case::clipboardFallbackFailed);
    // Same factory family but another reason: the answer has to be false here, which a check of
    // the case alone would get wrong.
    EXPECT_FALSE(BridgeError::clipboardFallbackFailed(text::couldNotSaveClipboard).isCopyNotAnswered());
    EXPECT_FALSE(BridgeError::noTextSelected().isCopyNotAnswered());
    // The reason stays as the library gives it, for the log and the bridge.
    EXPECT_EQ(BridgeError::copyNotAnswered(2).text(), text::didNotRespondToCopy(2));
}
