/*
 * Answers the lookups of the source commands without holding state. Two work at once on what they
 * are given; the third turns a callback read into an awaited one and reduces errors to an empty
 * list, so callers cannot tell a failure from no sources.
 */
#include "app/assist/AssistSourceLookup.h"

#include "app/engine/ExtensionReply.h"
#include "app/knowledge/core/KnowledgeExtension.h"
#include "common/ResumeOnMainThread.h"

namespace quenmar {

const ExtensionDescription* findExtension(const QList<ExtensionDescription>& catalogue,
                                          const QString& command) {
    const auto found =
        std::find_if(catalogue.cbegin(), catalogue.cend(),
                     [&](const ExtensionDescription& entry) { return entry.command == command; });
    // Points into the caller's list: valid only while that list lives unchanged.
    return found == catalogue.cend() ? nullptr : &*found;
}

QString connectionOf(const QString& name) {
    // Empty pieces are skipped, so "/prod/app" also gives "prod", while "/" comes back as it is.
    const QStringList pieces = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? name : pieces.first();
}

QCoro::Task<QList<KnowledgeSource>> configuredKnowledgeSources(std::shared_ptr<ExtensionRuns> runner) {
    using Read = Result<QList<KnowledgeSource>, ExtensionRunError>;
    auto reading = resumeOnMainThread(
        [runner](std::function<void(Read)> completion) {
            if (runner) KnowledgeExtension::sources(runner, std::move(completion));
        },
        Read(undecodableReply({})));
    const Read read = co_await reading;
    co_return read ? read.value() : QList<KnowledgeSource>();
}

}  // namespace quenmar
