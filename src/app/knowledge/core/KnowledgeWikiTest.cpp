/*
 * Checks a wiki source by running the engine and passes either report lines or an error to the
 * completion. testWiki picks the sign-in kind and starts the run; testReport then turns the text
 * that came back into the result.
 */
#include "app/knowledge/core/KnowledgeWikiTest.h"

#include "app/engine/ExtensionFailure.h"
#include "app/knowledge/core/KnowledgeConfluenceForm.h"
#include "app/knowledge/core/KnowledgeConfluenceLines.h"
#include "app/knowledge/core/KnowledgeConfluenceText.h"

namespace quenmar::KnowledgeExtension {

namespace {

Result<QStringList, ExtensionRunError> testReport(const QString& output) {
    // Sorted as a streamed run's lines are, so the same answer counts whichever way it arrived.
    KnowledgeConfluenceLines lines;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) lines.take(line);
    if (const std::optional<QString> last = lines.last()) {
        // If there is no last line or it does not decode, control falls through to the error
        // below, which carries the whole output as its message.
        if (const auto test = decodeJsonDocument<KnowledgeConfluenceTest>(last->toUtf8())) {
            return KnowledgeConfluenceText::testLines(*test);
        }
    }
    return ExtensionRunError(
        ExtensionFailure::failed(output.isEmpty() ? QStringLiteral("The engine returned nothing.") : output));
}

}  // namespace

void testWiki(const QString& source, const std::optional<KnowledgeConfluenceInfo>& info,
              const std::shared_ptr<ExtensionRuns>& runner, Completion<QStringList> completion) {
    // Token sign-in is the default, also when no info is given.
    const auto auth = info && info->signsInWithPassword() ? KnowledgeConfluenceForm::Auth::password
                                                          : KnowledgeConfluenceForm::Auth::token;
    run(KnowledgeConfluenceForm::testArguments(source, auth), std::nullopt, false, runner,
        [completion = std::move(completion)](Result<QString, ExtensionRunError> reply) {
            if (!reply) {
                // A failed run is passed on as it is; the return keeps the completion from being
                // called twice.
                completion(reply.error());
                return;
            }
            completion(testReport(reply.value()));
        });
}

}  // namespace quenmar::KnowledgeExtension
