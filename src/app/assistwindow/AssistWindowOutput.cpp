// The transcript leaving the window: the record a saved conversation keeps, the plain text that Copy puts
// on the clipboard, and the Markdown or plain text that Save Transcript… hands to the owner. All three
// read the transcript as it stands, top to bottom, and change nothing in it.

#include "app/assistwindow/AssistWindowController.h"

#include "app/conversations/MarkdownTranscript.h"
#include "platform/Pasteboard.h"

namespace quenmar {

namespace {

TranscriptPart::Kind partKind(MessageRole role) {
    switch (role) {
        case MessageRole::you:
            return TranscriptPart::Kind::question;
        case MessageRole::quenmar:
            return TranscriptPart::Kind::answer;
        case MessageRole::note:
        case MessageRole::output:
            return TranscriptPart::Kind::note;
    }
    return TranscriptPart::Kind::note;
}

}  // namespace

QList<SavedTranscriptEntry> AssistWindowController::transcriptRecord() const {
    QList<SavedTranscriptEntry> record;
    for (const TranscriptEntry& entry : transcript_) {
        switch (entry.kind) {
            case TranscriptEntry::Kind::bubble:
                // Reopening adds its notes anew; a refusal held only while its cause did.
                if (!entry.reopenNote && !entry.refusalNote)
                    record.append(
                        {QStringLiteral("message"), rawValue(entry.role), entry.text, std::nullopt});
                break;
            case TranscriptEntry::Kind::activity:
                record.append({QStringLiteral("activity"), std::nullopt, std::nullopt,
                               SavedActivity::from(entry.activity, entry.showingReasoning)});
                break;
            case TranscriptEntry::Kind::evidence:
                if (!entry.text.isEmpty())
                    record.append({QStringLiteral("evidence"), std::nullopt, entry.text, std::nullopt});
                break;
            case TranscriptEntry::Kind::draft:
            case TranscriptEntry::Kind::webApproval:
            case TranscriptEntry::Kind::logo:
                break;
        }
    }
    return record;
}

QString AssistWindowController::transcriptText() const {
    QStringList pieces;
    for (const TranscriptEntry& entry : transcript_) {
        QString piece;
        switch (entry.kind) {
            case TranscriptEntry::Kind::bubble:
                piece = window_->bubbleText(entry.item);
                break;
            case TranscriptEntry::Kind::activity:
                piece = entry.activity.transcript(entry.showingReasoning);
                break;
            case TranscriptEntry::Kind::evidence:
                piece = entry.text;
                break;
            case TranscriptEntry::Kind::draft:
            case TranscriptEntry::Kind::webApproval:
            case TranscriptEntry::Kind::logo:
                break;
        }
        // Blanks stay: only a piece with nothing in it is left out.
        if (!piece.isEmpty()) pieces.append(piece);
    }
    if (pieces.isEmpty()) return {};
    return pieces.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n") + footerText;
}

QString AssistWindowController::markdownTranscript(const QDateTime& when, const QTimeZone& timeZone) const {
    QList<TranscriptPart> parts;
    for (const TranscriptEntry& entry : transcript_) {
        switch (entry.kind) {
            case TranscriptEntry::Kind::bubble:
                parts.append({partKind(entry.role), entry.text, std::nullopt, true});
                break;
            case TranscriptEntry::Kind::activity:
                parts.append(
                    {TranscriptPart::Kind::activity, QString(), entry.activity, entry.showingReasoning});
                break;
            case TranscriptEntry::Kind::evidence:
                if (!entry.text.isEmpty())
                    parts.append({TranscriptPart::Kind::evidence, entry.text, std::nullopt, true});
                break;
            case TranscriptEntry::Kind::draft:
            case TranscriptEntry::Kind::webApproval:
            case TranscriptEntry::Kind::logo:
                break;
        }
    }
    if (parts.isEmpty()) return {};
    return MarkdownTranscript::build(parts, when, timeZone, footerText);
}

void AssistWindowController::copyTranscript() {
    if (!pasteboard_) return;
    const QString text = transcriptText();
    pasteboard_->clearContents();
    // A clipboard that refused the text is not reported as holding it.
    if (!pasteboard_->writeItems({{{{platform::pasteboard::StringType, text.toUtf8()}}, {}, {}}})) return;
    setStatus(QStringLiteral("Copied to the clipboard."));
    push();
}

void AssistWindowController::saveTranscript() {
    if (!exportHandler) return;
    const QString text = MarkdownTranscript::enabled()
                             ? markdownTranscript(QDateTime::currentDateTime(), QTimeZone::systemTimeZone())
                             : transcriptText();
    exportHandler(text);
}

}  // namespace quenmar
