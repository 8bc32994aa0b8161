#include "selection/WriteOutcome.h"

namespace quenmar {

WriteOutcome writeOutcome(WriteCheck check) {
    switch (check) {
        case WriteCheck::seenInPlace:
            return WriteOutcome::applied;
        case WriteCheck::notWritten:
        case WriteCheck::pasteNotTaken:
        case WriteCheck::refused:
        case WriteCheck::terminal:
        case WriteCheck::pastesBeside:
            return WriteOutcome::unapplied;
        case WriteCheck::seenAbsent:
        case WriteCheck::noText:
        case WriteCheck::readFailed:
        case WriteCheck::unconfirmed:
        case WriteCheck::elsewhere:
        case WriteCheck::pasteNotYetTaken:
        case WriteCheck::pasteOverwritten:
            return WriteOutcome::unverified;
    }
    return WriteOutcome::unverified;
}

QString writeSentence(WriteCheck check) {
    switch (check) {
        case WriteCheck::notWritten:
            return {};
        case WriteCheck::seenInPlace:
            return QStringLiteral("The rewrite replaced your selection.");
        case WriteCheck::seenAbsent:
            return QStringLiteral(
                "The application took the rewrite, but it does not stand where your selection was, so your "
                "document may hold it elsewhere.");
        case WriteCheck::pasteNotTaken:
        case WriteCheck::refused:
            return QStringLiteral(
                "The application did not take the rewrite, so your document was left unchanged.");
        case WriteCheck::terminal:
            return QStringLiteral(
                "A terminal's selection is its output, which no rewrite can replace: typed in, it would go "
                "to "
                "the program running there. Nothing was typed into the terminal.");
        case WriteCheck::pastesBeside:
            return QStringLiteral(
                "Emacs pastes beside the selected region rather than over it (unless Delete Selection mode "
                "is on, which cannot be seen from outside), so the rewrite would stand next to your text. "
                "Nothing was typed into Emacs.");
        case WriteCheck::noText:
            return QStringLiteral(
                "The application took the rewrite from the clipboard, but it shows no text to check where it "
                "went.");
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
                "The application has not taken the rewrite yet. The clipboard keeps it a few seconds more, "
                "so a busy application may still paste it; then your own clipboard comes back.");
        case WriteCheck::pasteOverwritten:
            return QStringLiteral(
                "Something else was copied before the application took the rewrite, so your document may "
                "hold that copy instead of the rewrite. Your copy is still on the clipboard.");
    }
    return {};
}

QString latePasteSentence(bool taken) {
    if (taken) {
        return QStringLiteral(
            "The application took the rewrite late, after Quenmar stopped looking, so your document may "
            "hold it now.");
    }
    return QStringLiteral(
        "The application did not take the rewrite in time, and your own clipboard is back: should the "
        "application paste only now, it pastes that.");
}

}  // namespace quenmar
