/*
 * Builds the two engine calls of a website session on one runner. Both closures hold a shared
 * pointer to it, so the runner lives at least as long as either function or a copy of it.
 */
#include "app/knowledge/core/KnowledgeWebsiteEngine.h"

namespace quenmar::KnowledgeExtension {

KnowledgeWebsiteEngine websiteEngine(const std::shared_ptr<ExtensionRuns>& runner) {
    KnowledgeWebsiteEngine engine;
    engine.stream = [runner](const QStringList& arguments, KnowledgeWebsiteEngine::LineHandler onLine,
                             KnowledgeWebsiteEngine::StartHandler onStart,
                             KnowledgeWebsiteEngine::Completion completion) {
        // The handlers belong to this one call and are moved on, so the closure keeps nothing
        // between runs.
        runner->runExtensionStreaming(arguments, std::nullopt, {}, std::move(onLine), std::move(onStart),
                                      std::move(completion));
    };
    engine.once = [runner](const QStringList& arguments, KnowledgeWebsiteEngine::Completion completion) {
        runner->runExtension(arguments, std::nullopt, {}, false, std::move(completion));
    };
    return engine;
}

}  // namespace quenmar::KnowledgeExtension
