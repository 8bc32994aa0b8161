// The single-shot kinds that turn a piece of text into another: the rewrite of a selection, the assist
// tasks on a selection, the document summary and the assist chat with its streamed reply.

#include "app/config/DiagnosticLog.h"
#include "app/config/PlainAgentStreamSettings.h"
#include "app/engine/AssistChatRequestPayload.h"
#include "app/engine/AssistEvidenceNote.h"
#include "app/engine/AssistOutputReader.h"
#include "app/engine/AssistRequestPayload.h"
#include "app/engine/AssistResponsePayload.h"
#include "app/engine/AssistSession.h"
#include "app/engine/DocumentSummaryRequestPayload.h"
#include "app/engine/DocumentSummaryResponsePayload.h"
#include "app/engine/RewriteRequestPayload.h"
#include "app/engine/RewriteResponsePayload.h"
#include "app/engine/RewriteRunner.h"
#include "selection/AppSelectionSession.h"

#include <QJsonDocument>

namespace quenmar {
namespace {

// Without indentation or line breaks; the payloads of the rewrite, the assist tasks, the summary
// and the chat all go out in this form.
QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace

// Only the mode travels as an argument. The selected text goes in the JSON input that run builds.
QStringList RewriteRunner::rewriteArguments(RewriteMode mode) {
    return {QStringLiteral("rewrite-request"), QStringLiteral("--mode"), rawValue(mode)};
}

void RewriteRunner::run(RewriteMode mode, std::shared_ptr<AppSelectionSession> selection,
                        bool applyToDocument,
                        std::function<void(Result<RewrittenText, RewriteRunnerError>)> completion) {
    using Result = Result<RewrittenText, RewriteRunnerError>;
    SingleShotRequest run;
    run.arguments = rewriteArguments(mode);
    // Written back, it is the rewrite road's, which offers no Stop; the other one has its window's Cancel.
    run.unattended = applyToDocument;
    // Builds the payload when it is called, not when the request is set up. The selection is
    // shared, so it stays alive until then; the runner is held weakly, so the request does not
    // extend its life.
    run.input = [self = weak_from_this(), selection] {
        const auto runner = self.lock();
        // With the runner gone or the setting off, both context fields are sent as empty strings.
        // The selected text and the application name are sent either way.
        const bool surrounding = runner && runner->configuration().sendsSurroundingText;
        const AppSelectionDetails& details = selection->details();
        const RewriteRequestPayload payload{
            details.selectedText, surrounding ? details.contextBefore : QString(),
            surrounding ? details.contextAfter : QString(), details.applicationName};
        return compact(payload.toJson());
    };
    runSingleShot<RewrittenText>(
        std::move(run),
        [selection, applyToDocument](const QByteArray& output) -> Result {
            // The checks run in a fixed order: decode, refuse an empty reply, write back if asked,
            // then build the result. An empty reply has to be refused before the write, or the
            // selection would be replaced with nothing.
            JsonDecodeError error;
            const auto reply = decodeJsonDocument<RewriteResponsePayload>(output, &error);
            if (!reply) return RewriteRunnerError::failed(error.message());
            // Only no character at all is empty; a reply of white space is written back as it is.
            if (reply->replacementText.isEmpty()) {
                return RewriteRunnerError::failed(QStringLiteral("The rewrite service returned empty text."));
            }
            if (applyToDocument) {
                // Whatever kept the rewrite out of the document (the guard, a refused or unseen write, a
                // terminal), it is offered for copying rather than lost; the session keeps what stopped it.
                const BridgeResult<void> written =
                    selection->replaceIfCurrentOnceAnswering(reply->replacementText);
                if (!written) return RewriteRunnerError::selectionChanged(reply->replacementText);
            }
            // Reached without write-back, or after the write was confirmed. A reply that names no
            // placeholders gives an empty list here, not a failure.
            return RewrittenText::from(*reply);
        },
        std::move(completion));
}

// Options are added only when they say something: no language means no "--language", and normal
// detail means no "--detail". A task with spanish and normal detail gives assist-request, --task,
// the task's raw value, --language, spanish.
QStringList RewriteRunner::assistArguments(AssistTask task, std::optional<TranslationLanguage> language,
                                           AnswerDetail detail) {
    QStringList arguments{QStringLiteral("assist-request"), QStringLiteral("--task"), rawValue(task)};
    if (language) arguments << QStringLiteral("--language") << rawValue(*language);
    if (detail != AnswerDetail::normal) arguments << QStringLiteral("--detail") << rawValue(detail);
    return arguments;
}

// The style goes on the command line; the document's text goes separately, in the JSON input.
QStringList RewriteRunner::documentSummaryArguments(DocumentSummaryStyle style) {
    return {QStringLiteral("document-summary-request"), QStringLiteral("--style"), rawValue(style)};
}

void RewriteRunner::runAssist(AssistTask task, const AssistRequest& request,
                              std::optional<TranslationLanguage> language, AnswerDetail detail,
                              std::function<void(Result<AssistResult, RewriteRunnerError>)> completion) {
    using Result = Result<AssistResult, RewriteRunnerError>;
    SingleShotRequest run;
    run.arguments = assistArguments(task, language, detail);
    // The payload is made from the request right here, so the callback does not refer to the
    // caller's object after this method returns.
    run.input = [payload = AssistRequestPayload::from(request)] { return compact(payload.toJson()); };
    runSingleShot<AssistResult>(
        std::move(run),
        [task](const QByteArray& output) -> Result {
            JsonDecodeError error;
            const std::optional<AssistResponsePayload> reply =
                decodeJsonDocument<AssistResponsePayload>(output, &error);
            if (!reply) return RewriteRunnerError::failed(error.message());
            // Recorded before the check for empty text, so a reply without text still leaves its
            // counts in the log. A count missing from the reply is logged as 0, so a 0 there may
            // also mean that none was reported.
            DiagnosticLog::record(QStringLiteral("assist.tokens"),
                                  {{QStringLiteral("prompt"), reply->promptTokens.value_or(0)},
                                   {QStringLiteral("completion"), reply->completionTokens.value_or(0)},
                                   {QStringLiteral("omitted"), reply->omittedCharacters.value_or(0)}});
            if (reply->text.isEmpty())
                return RewriteRunnerError::failed(QStringLiteral("The assistant returned no text."));
            // The task is captured from the call because the result is built from it together with
            // the reply.
            return AssistResult::from(task, *reply);
        },
        std::move(completion));
}

void RewriteRunner::runDocumentSummary(
    const ExtractedDocument& document, DocumentSummaryStyle style,
    std::function<void(Result<DocumentSummaryResult, RewriteRunnerError>)> completion) {
    using Result = Result<DocumentSummaryResult, RewriteRunnerError>;
    SingleShotRequest run;
    run.arguments = documentSummaryArguments(style);
    // Of the extracted document only the text is put into the payload, and it is captured by
    // value, so the callback does not need the caller's document later.
    run.input = [payload = DocumentSummaryRequestPayload{document.text}] {
        return compact(payload.toJson());
    };
    runSingleShot<DocumentSummaryResult>(
        std::move(run),
        [](const QByteArray& output) -> Result {
            JsonDecodeError error;
            const auto reply = decodeJsonDocument<DocumentSummaryResponsePayload>(output, &error);
            if (!reply) return RewriteRunnerError::failed(error.message());
            // An empty summary counts as a failure even when the reply decodes, so the caller
            // never receives a success without text.
            if (reply->summaryText.isEmpty()) {
                return RewriteRunnerError::failed(
                    QStringLiteral("The document summary service returned empty text."));
            }
            return DocumentSummaryResult{reply->summaryText, reply->sectionsProcessed, reply->durationMs,
                                         reply->model};
        },
        std::move(completion));
}

// Both switches are part of the request itself: one says whether somebody listens for progress,
// the other whether the answer is to be streamed.
QByteArray RewriteRunner::assistChatRequestData(const AssistSession& session, const QString& question,
                                                bool progress, bool streamAnswer, AnswerDetail detail) {
    return compact(
        AssistChatRequestPayload::make(session, question, progress, streamAnswer, detail).toJson());
}

// One reader serves both halves of the run. Each chunk of standard output is fed to it, which
// passes progress lines on during the run, and at the end its finish() supplies the JSON of the
// final answer. Two callbacks need it, hence the shared pointer.
void RewriteRunner::runAssistChat(const AssistSession& session, const QString& question, AnswerDetail detail,
                                  std::function<void(const AssistProgress&)> onProgress,
                                  std::function<void(Result<AssistAnswer, RewriteRunnerError>)> completion) {
    using Result = Result<AssistAnswer, RewriteRunnerError>;
    // Without preferences the answer is not streamed.
    const bool streamAnswer =
        dependencies_.preferences && PlainAgentStreamSettings::isOn(*dependencies_.preferences);

    // Standard output is read line by line while the engine works; progress lines go out as they come.
    auto reader = std::make_shared<AssistOutputReader>([onProgress](QByteArrayView line) {
        // With no listener the line is dropped before the cost of decoding it.
        if (!onProgress) return;
        // A line that does not decode, or decodes but is no progress, is skipped silently: it must
        // not end the run. Errors are reported only for the final reply.
        const std::optional<AssistProgress> progress = decodeJsonDocument<AssistProgress>(line.toByteArray());
        if (progress && progress->isProgress()) onProgress(*progress);
    });

    SingleShotRequest run;
    run.arguments = {QStringLiteral("assist-chat")};
    run.connectionSecrets = true;
    // Copies the sources and the contributions, so that working out the extra environment later
    // depends on neither the caller's session nor this runner.
    run.extraEnvironment = [sources = session.sources, contributions = dependencies_.contributions] {
        return contributions.forSources(sources);
    };
    // The session and the question are copied for the same reason. The progress switch is true
    // exactly when a handler was passed; onProgress is copied, not moved, into the reader above
    // because it is tested again here.
    run.input = [session, question, progress = bool(onProgress), streamAnswer, detail] {
        return assistChatRequestData(session, question, progress, streamAnswer, detail);
    };
    run.onStandardOutput = [reader](QByteArrayView chunk) { reader->feed(chunk); };
    runSingleShot<AssistAnswer>(
        std::move(run),
        [reader](const QByteArray&) -> Result {
            // The output passed in is ignored, since the reader has already taken the stream chunk
            // by chunk. Calling finish() belongs here, after the last feed, and not in the chunk
            // callback.
            JsonDecodeError error;
            const auto reply = decodeJsonDocument<AssistChatResponsePayload>(reader->finish(), &error);
            if (!reply) return RewriteRunnerError::failed(error.message());
            if (reply->answer.isEmpty()) {
                return RewriteRunnerError::failed(QStringLiteral("The assistant returned no answer."));
            }
            // The evidence note is worked out from the reply's evidence and handed over beside the
            // answer, not merged into the reply.
            return AssistAnswer::from(*reply, evidenceNote(reply->evidence));
        },
        std::move(completion));
}

}  // namespace quenmar
