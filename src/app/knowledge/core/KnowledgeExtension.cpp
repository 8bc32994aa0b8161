/*
 * Runs the engine's knowledge commands and turns their replies into typed values. The list, status
 * and test calls go through read, which decodes the reply into an envelope or record and lets a
 * small function pick the caller's value from it. read in turn uses run, the one place here that
 * starts a single-shot command. load takes a separate, streaming path and leaves its final reply
 * undecoded.
 */
#include "app/knowledge/core/KnowledgeExtension.h"

#include "app/knowledge/core/KnowledgeCommandWords.h"

namespace quenmar::KnowledgeExtension {
namespace {

using knowledge_words::jsonFlag;
using knowledge_words::knowledgeWord;

// Runs a read command and hands on its reply decoded as Reply, then turned into the caller's value.
template <class Reply, class T, class Pick>
void read(const QStringList& arguments, bool keepOutputOnFailure,
          const std::shared_ptr<ExtensionRuns>& runner, Completion<T> completion, Pick pick) {
    // These commands take no input. The completion and the pick function are moved into the
    // decoding step, which stands between the runner's raw text and the caller's typed result.
    run(arguments, std::nullopt, keepOutputOnFailure, runner,
        decodingReply<Reply>(std::move(completion), std::move(pick)));
}

}  // namespace

void run(const QStringList& arguments, std::optional<QByteArray> input, bool keepOutputOnFailure,
         const std::shared_ptr<ExtensionRuns>& runner, Completion<QString> completion) {
    runner->runExtension(arguments, std::move(input), {}, keepOutputOnFailure, std::move(completion));
}

void sources(const std::shared_ptr<ExtensionRuns>& runner, Completion<QList<KnowledgeSource>> completion) {
    // The false means that output is not kept when the command fails, unlike in test below.
    read<ListResponse>({knowledgeWord, QStringLiteral("list"), jsonFlag}, false, runner,
                       std::move(completion),
                       [](ListResponse response) { return std::move(response.sources); });
}

void statuses(const std::shared_ptr<ExtensionRuns>& runner, Completion<QList<KnowledgeStatus>> completion) {
    read<StatusResponse>({knowledgeWord, QStringLiteral("status"), jsonFlag}, false, runner,
                         std::move(completion),
                         [](StatusResponse response) { return std::move(response.sources); });
}

void status(const QString& name, const std::shared_ptr<ExtensionRuns>& runner,
            Completion<std::optional<KnowledgeStatus>> completion) {
    read<StatusResponse>({knowledgeWord, QStringLiteral("status"), name, jsonFlag}, false, runner,
                         std::move(completion), [](StatusResponse response) {
                             // An answer that lists no source is a success with no value, not an
                             // error. The check must come before first(), which may not be called
                             // on an empty list.
                             return response.sources.isEmpty()
                                        ? std::optional<KnowledgeStatus>()
                                        : std::optional<KnowledgeStatus>(std::move(response.sources.first()));
                         });
}

void test(const QString& name, const std::shared_ptr<ExtensionRuns>& runner,
          Completion<KnowledgeTestResult> completion) {
    // The true keeps the output of a run that failed, so that its checks can still be decoded.
    read<KnowledgeTestResult>({knowledgeWord, QStringLiteral("test"), name, jsonFlag}, true, runner,
                              std::move(completion), [](KnowledgeTestResult result) { return result; });
}

void load(const QStringList& arguments, const std::shared_ptr<ExtensionRuns>& runner,
          std::function<void(const KnowledgeProgress&)> onProgress,
          std::function<void(std::shared_ptr<RunningEngine>)> onStart, Completion<QString> completion) {
    runner->runExtensionStreaming(
        arguments, std::nullopt, {},
        [onProgress = std::move(onProgress)](const QString& line) {
            // A caller may pass no progress handler; calling an empty std::function would throw.
            if (!onProgress) return;
            // Lines that do not decode as progress are passed over here without ending the load.
            if (const std::optional<KnowledgeProgress> progress = KnowledgeProgress::decode(line)) {
                onProgress(*progress);
            }
        },
        std::move(onStart), std::move(completion));
}

}  // namespace quenmar::KnowledgeExtension
