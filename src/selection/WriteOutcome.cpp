/*
 * Turns the result of a replacement into a verdict and a sentence for the user. A WriteCheck
 * describes the write itself and goes through writeOutcome and writeSentence; a LatePaste
 * describes what was found afterwards and goes through the two late functions. Applied is given
 * only when the rewrite was found in place of the selection. The functions keep no state, so the
 * verdict and sentence for one result must be kept in agreement by hand.
 */
#include "selection/WriteOutcome.h"

namespace quenmar {

WriteOutcome writeOutcome(WriteCheck check) {
    // There is no default label, so a compiler with switch warnings on can point out a check added
    // to the enum but not judged here.
    switch (check) {
        case WriteCheck::seenInPlace:
            return WriteOutcome::applied;
        // Unapplied is for checks whose sentences say that the document was left unchanged or
        // nothing was typed, along with notWritten, which has no sentence.
        case WriteCheck::notWritten:
        case WriteCheck::pasteNotTaken:
        case WriteCheck::refused:
        case WriteCheck::terminal:
        case WriteCheck::pastesBeside:
            return WriteOutcome::unapplied;
        // In these cases the rewrite may be in the document or may still arrive. seenAbsent
        // belongs here although the rewrite was seen, because it was not where the selection
        // stood.
        case WriteCheck::seenAbsent:
        case WriteCheck::noText:
        case WriteCheck::readFailed:
        case WriteCheck::unconfirmed:
        case WriteCheck::elsewhere:
        case WriteCheck::pasteNotYetTaken:
        case WriteCheck::pasteOverwritten:
        case WriteCheck::readNotSeen:
        case WriteCheck::pasteSuperseded:
            return WriteOutcome::unverified;
    }
    // Reached only by a value that is none of the enumerators; unverified is the answer that
    // claims least.
    return WriteOutcome::unverified;
}

QString writeSentence(WriteCheck check) {
    switch (check) {
        // The one check with an empty sentence, so a caller must be ready for no text even though
        // writeOutcome gives unapplied.
        case WriteCheck::notWritten:
            return {};
        case WriteCheck::seenInPlace:
            return QStringLiteral("The rewrite replaced your selection.");
        case WriteCheck::seenAbsent:
            return QStringLiteral(
                "The rewrite arrived in the application's text, but not where your selection was, so your "
                "document may hold it elsewhere.");
        case WriteCheck::pasteNotTaken:
        case WriteCheck::refused:
            return QStringLiteral(
                "The application did not take the rewrite, so your document was left unchanged.");
        case WriteCheck::terminal:
            return QStringLiteral(
                "A terminal's selection is its output, which no rewrite can replace: typed in, it would go "
                "to the program running there. Nothing was typed into the terminal.");
        case WriteCheck::pastesBeside:
            return QStringLiteral(
                "This application pastes beside the selected text rather than over it (Emacs unless Delete "
                "Selection mode is on, which cannot be seen from outside; Tk's text and classic entry "
                "fields), so the rewrite would stand next to your text. Nothing was typed into the "
                "application.");
        case WriteCheck::noText:
            // This sentence, like those for pasteNotYetTaken and readNotSeen, promises that the
            // rewrite stays on the clipboard for a few seconds and the user's own content then
            // returns. All three must change if that hold changes.
            return QStringLiteral(
                "The application read the rewrite from the clipboard, but it shows no text to check whether "
                "it pasted it. The clipboard keeps the rewrite a few seconds more; then your own clipboard "
                "comes back.");
        case WriteCheck::readFailed:
            return QStringLiteral(
                "The rewrite went to the application, but it did not answer when its text was read back, so "
                "where it went could not be checked.");
        case WriteCheck::unconfirmed:
            return QStringLiteral(
                "The application's text where your selection was is now neither your text nor the rewrite, "
                "and "
                "could not be put back exactly, so it was left as it is.");
        case WriteCheck::elsewhere:
            return QStringLiteral(
                "The application's text changed, but not where your selection was, so your document may hold "
                "the rewrite elsewhere.");
        case WriteCheck::pasteNotYetTaken:
            return QStringLiteral(
                "The application has not read the rewrite from the clipboard yet. The clipboard keeps it a "
                "few seconds more, so a busy application may still paste it; then your own clipboard comes "
                "back.");
        // No return of the user's earlier clipboard is promised here, because the newer copy is
        // what stays.
        case WriteCheck::pasteOverwritten:
            return QStringLiteral(
                "Something else was copied before the rewrite was seen in your document, so the application "
                "may paste that copy instead of the rewrite. That copy stays on the clipboard.");
        case WriteCheck::readNotSeen:
            return QStringLiteral(
                "The application read the clipboard, but the rewrite has not appeared in your document. The "
                "clipboard keeps it a few seconds more, so a busy application may still paste it; then your "
                "own clipboard comes back.");
        case WriteCheck::pasteSuperseded:
            return QStringLiteral(
                "Quenmar started something else before this rewrite was seen in your document, so your "
                "document may not hold it. What started keeps your clipboard and brings it back.");
    }
    return {};
}

WriteOutcome latePasteOutcome(const LatePaste& late) {
    // copyInPlace is unverified too: the selection was replaced, but by another copy and not by
    // the rewrite.
    return late.found == LatePaste::Found::inPlace ? WriteOutcome::applied : WriteOutcome::unverified;
}

QString latePasteSentence(const LatePaste& late) {
    using Found = LatePaste::Found;
    // What the document shows comes first: it is what the person needs to know, however the hold ended.
    switch (late.found) {
        // These three findings settle the message alone, without a look at the ending or
        // targetRead. For example, beside with newerCopyKept gives the beside sentence and does
        // not mention the newer copy.
        case Found::inPlace:
            return QStringLiteral(
                "The application pasted the rewrite after a delay, and it replaced your selection.");
        case Found::beside:
            return QStringLiteral(
                "The application pasted the rewrite after a delay, but beside your text rather than over it, "
                "so your document now holds both. Ctrl+Z in the application takes the rewrite back.");
        case Found::copyInPlace:
            return QStringLiteral(
                "Something else was copied before the rewrite was seen in your document, and the application "
                "pasted that copy in place of your selection instead of the rewrite. Ctrl+Z in the "
                "application takes it back; that copy stays on the clipboard.");
        // These findings do not settle the message, so the way the hold ended chooses the sentence
        // below.
        case Found::unseen:
        case Found::absent:
        case Found::unread:
        case Found::changed:
            break;
    }
    switch (late.ending) {
        case LatePaste::Ending::restored: {
            // Tested before the finding: when the application never read the rewrite, the same
            // sentence is given for unseen, absent, unread and changed.
            if (!late.targetRead) {
                return QStringLiteral(
                    "The application did not read the rewrite in time, and your own clipboard is back: "
                    "should the application paste only now, it pastes that.");
            }
            // Begins with a space because it is appended to a finished sentence. The default case
            // below words the same notice within its own sentence instead.
            const QString back = QStringLiteral(
                " Your own clipboard is back: should the application paste only now, it pastes that.");
            switch (late.found) {
                case Found::unseen:
                    return QStringLiteral(
                               "The application read the clipboard, but it does not show the text around "
                               "your selection, so whether it pasted the rewrite cannot be seen.") +
                           back;
                case Found::unread:
                    return QStringLiteral(
                               "The application read the clipboard, but its text could not be read again, so "
                               "whether it pasted the rewrite could not be checked.") +
                           back;
                case Found::changed:
                    return QStringLiteral(
                               "The application read the clipboard, but the text where your selection was "
                               "has changed otherwise: it holds neither your text as it was nor the "
                               "rewrite.") +
                           back;
                // Only absent gets here, as the other findings have their own case or returned
                // earlier. A finding added to the enum would also land here and be told that the
                // text still stands, so it needs its own case.
                default:
                    return QStringLiteral(
                        "The application read the clipboard, but your text still stands as it was, without "
                        "the rewrite, and your own clipboard is back: should the application paste only now, "
                        "it pastes that.");
            }
        }
        // targetRead plays no part in this ending; the wording depends on the finding alone.
        case LatePaste::Ending::newerCopyKept: {
            // Told by what the document shows: the program may have pasted that copy already.
            const QString copied =
                QStringLiteral("Something else was copied before the rewrite was seen in your document");
            const QString stays = QStringLiteral(" That copy stays on the clipboard.");
            // Each answer is built from three pieces: copied has no full stop, the middle begins
            // with a comma and closes the sentence, and stays adds a second one. Changing the
            // punctuation of one piece affects all four results.
            switch (late.found) {
                case Found::unseen:
                    return copied +
                           QStringLiteral(
                               ", and the application does not show the text around your selection, so "
                               "whether it pasted that copy instead cannot be seen.") +
                           stays;
                case Found::unread:
                    return copied +
                           QStringLiteral(
                               ", and the application's text could not be read again, so whether it pasted "
                               "that copy instead could not be checked.") +
                           stays;
                case Found::changed:
                    return copied +
                           QStringLiteral(
                               ", and the text where your selection was has changed otherwise since: it "
                               "holds "
                               "neither your text as it was nor the rewrite.") +
                           stays;
                // Stands for absent, as in the restored ending, so the same care is needed when a
                // finding is added.
                default:
                    return copied +
                           QStringLiteral(
                               ", and your text still stands as it was: should the application paste only "
                               "now, it pastes that copy.") +
                           stays;
            }
        }
        // The finding is not reported here, and the sentence leaves the clipboard to whatever was
        // started since, rather than saying it is already back.
        case LatePaste::Ending::handedOn:
            return QStringLiteral(
                "The rewrite was not seen in your document in time, and Quenmar has started something else "
                "since, which keeps your clipboard and brings it back.");
    }
    // Every path through the endings above returns, so none runs into the next. Only an ending
    // without a case of its own gets here and yields an empty sentence.
    return {};
}

}  // namespace quenmar
