#pragma once

// The words of the Assist window: titles and running phrases of the selection tasks, the notes it adds to
// a transcript, and the status and context lines it makes from results, errors and context reports.

#include "app/assistwindow/AssistKeeping.h"
#include "app/assistwindow/AssistWindowControls.h"
#include "app/conversations/core/AssistTask.h"
#include "app/engine/AssistContext.h"
#include "app/engine/AssistResult.h"
#include "app/ui/StatusText.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar::AssistWindowTexts {

// "Explanation", "Suggested Reply", "Translation".
QString taskTitle(AssistTask task);
// "Explaining the selection…", "Drafting a reply…", "Translating the selection…".
QString runningStatus(AssistTask task);

// The note that opens a chat, and the one after an explanation.
QString chatIntroduction(AssistKeeping keeping);
QString followUpNote(AssistKeeping keeping);
inline QString chatIntroduction(bool keeping) {
    return chatIntroduction(keeping ? AssistKeeping::kept : AssistKeeping::notKept);
}
inline QString followUpNote(bool keeping) {
    return followUpNote(keeping ? AssistKeeping::kept : AssistKeeping::notKept);
}
// `note` said as for `keeping`, when it is one of the notes above; none for any other text.
std::optional<QString> keepingNote(const QString& note, AssistKeeping keeping);
inline const QString stoppedNote =
    QStringLiteral("Stopped. The conversation and your selection are still here.");
inline const QString clearedNote = QStringLiteral(
    "Questions cleared. The selection is still loaded, so you can carry on asking about it with the window's "
    "full length again.");
inline const QString thinking = QStringLiteral("Thinking…");
inline const QString compacting = QStringLiteral("Making room in the conversation…");
inline const QString waitingForDecision = QStringLiteral("Waiting for your decision.");
// Escape, where closing would lose something: the window stays and says how to go on. `tab`: the window
// is a tab (Ctrl+W asks before a close loses the question).
QString escapeKeepsQuestion(bool tab);
inline const QString escapeKeepsConversation =
    QStringLiteral("Closing this tab deletes its conversation: Ctrl+W asks first.");
inline const QString errorHeading = QStringLiteral("Could not complete that action");
// The status line while a bubble holds a failure's message: where to read it, under the failure's heading
// or, in a conversation, saying the failure too.
inline const QString reasonBelowStatus = QStringLiteral("The reason is below.");
inline const QString failedReasonBelowStatus =
    QStringLiteral("Could not complete that action. The reason is below.");
inline const QString replacedStatus = QStringLiteral("Replaced the selection with this translation.");
inline const QString unappliedStatus = QStringLiteral(
    "The original selection changed, so your document was left untouched. Copy the completed result if you "
    "still want it.");
// A rewrite that went to the application but was not seen where the selection was: what was checked, then
// what to do.
inline QString uncheckedStatus(const QString& checked) {
    return checked.trimmed() +
           QStringLiteral(
               " Look at your document, and copy the completed result from here if it is not there.");
}
// A rewrite offered here for another reason: that reason's sentence first (for a write that did not land,
// the sentence of what it found, selection/WriteOutcome.h).
inline QString unwrittenStatus(const QString& reason) {
    return reason.trimmed() + QStringLiteral(" Copy the completed result if you still want it.");
}

QString chatStatus(const QString& model);
// What a redaction replaced, or that nothing needed it; the document and clipboard stay as they were.
QString sanitizedStatus(const QStringList& placeholders);
// The line under a finished selection task: its warnings in orange, else what made it and what was left
// out; a translation names its language instead when the language is known.
ui::StatusText resultStatus(const AssistResult& result, const QLocale& locale = QLocale());
// An error message on one line, cut after its last full stop within 160 characters (grapheme clusters)
// when it is longer than 140, else at 140.
QString errorStatus(const QString& message);
// Whether the status line shows `message` whole: one line, not cut.
bool statusHoldsWhole(const QString& message);

// The line under the context meter and its tool tip (none without a window description).
ui::StatusText contextLine(const AssistContext& context, const QLocale& locale = QLocale());
std::optional<QString> contextToolTip(const AssistContext& context, const QLocale& locale = QLocale());

// The engine's reasoning as the activity block keeps it: the lines trimmed of spaces and tabs, empty ones
// dropped, at most 12, then a line counting the rest; joined with line feeds.
QString reasoningLines(const QString& reasoning);

// The notes that reopening a saved conversation makes again, and that a restored transcript leaves out.
bool isReopenNote(const QString& text);

}  // namespace quenmar::AssistWindowTexts
