/*
 * Runs the default-embedding and rebuild commands through the shared gateway and turns each raw
 * reply into what the caller asked for. Commands with a structured answer go through runAndParse,
 * which sets a reading function between the gateway and the caller's completion. Saving, rolling
 * back and finishing call runEmbedding directly: a save still has the key to store after the
 * reply, and the other two hand the text on unread. The save, the stored-key check and the test
 * all name the key through embeddingKeyAccount, so a change to that name reaches all three
 * together.
 */
#include "app/knowledge/core/KnowledgeEmbeddingExtension.h"

#include "app/config/ConnectionSecretStoring.h"
#include "app/knowledge/core/KnowledgeEmbeddingCommands.h"

namespace quenmar::KnowledgeExtension {

namespace {

// Every embedding and rebuild command goes through here; unlike `run`, a run may carry a secret of its own.
void runEmbedding(const QStringList& arguments, ConnectionSecrets secrets, bool keepOutputOnFailure,
                  const std::shared_ptr<ExtensionRuns>& runner, Completion<QString> completion) {
    runner->runExtension(arguments, std::nullopt, std::move(secrets), keepOutputOnFailure,
                         std::move(completion));
}

// Runs the command and hands on its reply read by `parse`.
template <class T, class Parse>
void runAndParse(const QStringList& arguments, ConnectionSecrets secrets, bool keepOutputOnFailure,
                 const std::shared_ptr<ExtensionRuns>& runner, Completion<T> completion, Parse parse) {
    // T is named at each call and `parse` must return a result of that T with the same error type
    // as the run. The caller therefore meets one kind of failure, whether the engine failed or its
    // answer could not be read.
    runEmbedding(arguments, std::move(secrets), keepOutputOnFailure, runner,
                 [completion = std::move(completion), parse](Result<QString, ExtensionRunError> reply) {
                     // A failed run skips `parse`, so the reading functions only see the text of a
                     // successful reply; the return keeps the completion from being called a
                     // second time.
                     if (!reply) {
                         completion(reply.error());
                         return;
                     }
                     completion(parse(reply.value()));
                 });
}

}  // namespace

// The credential "default" gives the account "kbe/default". Changing the prefix would leave keys
// already stored under the old account unfound.
QString embeddingKeyAccount(const QString& credential) {
    return QStringLiteral("kbe/") + credential;
}

void embeddingState(const std::shared_ptr<ExtensionRuns>& runner,
                    Completion<KnowledgeEmbeddingState> completion) {
    runAndParse<KnowledgeEmbeddingState>({QStringLiteral("knowledge"), QStringLiteral("embedding"),
                                          QStringLiteral("show"), QStringLiteral("--json")},
                                         {}, false, runner, std::move(completion),
                                         KnowledgeEmbeddingCommands::parseState);
}

void saveEmbedding(const KnowledgeEmbeddingForm& form, const QStringList& locked, const QString& credential,
                   const std::shared_ptr<ExtensionRuns>& runner, Completion<void> completion) {
    // The arguments, the trimmed key and the account are all worked out now and held by value,
    // because `form` and `credential` are references that may be gone when the reply arrives.
    runEmbedding(KnowledgeEmbeddingCommands::setArguments(form, locked), {}, false, runner,
                 // The store, not the runner: a runner that keeps its completions must not keep itself.
                 [secrets = runner->connectionSecrets(), key = form.key.trimmed(),
                  account = embeddingKeyAccount(credential),
                  completion = std::move(completion)](Result<QString, ExtensionRunError> reply) {
                     // Leaving before the store is touched keeps the old key together with the old
                     // settings when the engine refuses the new ones.
                     if (!reply) {
                         completion(reply.error());
                         return;
                     }
                     // A blank key leaves the stored one alone: saving without typing never removes it.
                     if (!key.isEmpty() && secrets) {
                         if (const Result<void, APIKeyStoreError> saved = secrets->save(key, account);
                             !saved) {
                             // The store's error is wrapped so that a save reports one error type;
                             // the return keeps the success below from following it.
                             completion(ExtensionRunError(saved.error()));
                             return;
                         }
                     }
                     completion({});
                 });
}

bool hasEmbeddingKey(const QString& credential, const std::shared_ptr<ExtensionRuns>& runner) {
    const std::shared_ptr<ConnectionSecretStoring>& secrets = runner->connectionSecrets();
    if (!secrets) return false;
    const Result<std::optional<QString>, APIKeyStoreError> key =
        secrets->load(embeddingKeyAccount(credential));
    // Three questions in this order: did the load succeed, is there an entry, and does it hold
    // text. The later ones read the value, so they may only run after the earlier ones pass.
    return key && key.value() && !key.value()->isEmpty();
}

void testEmbedding(const QString& typedKey, const QString& credential,
                   const std::shared_ptr<ExtensionRuns>& runner,
                   Completion<KnowledgeEmbeddingTestResult> completion) {
    ConnectionSecrets secrets;
    // A typed " abc " travels as "abc" under the same account a save would use; blank text leaves
    // the secrets empty, so the run gets no key from here.
    if (const QString key = typedKey.trimmed(); !key.isEmpty())
        secrets.insert(embeddingKeyAccount(credential), key);
    // The true is keepOutputOnFailure, set by no other command here: it lets the report of a
    // failed test reach parseTest as a reply.
    runAndParse<KnowledgeEmbeddingTestResult>({QStringLiteral("knowledge"), QStringLiteral("embedding"),
                                               QStringLiteral("test"), QStringLiteral("--json")},
                                              std::move(secrets), true, runner, std::move(completion),
                                              KnowledgeEmbeddingCommands::parseTest);
}

void rebuildPlan(const QString& name, const std::optional<QString>& copyAs,
                 const std::shared_ptr<ExtensionRuns>& runner,
                 Completion<std::optional<KnowledgeRebuildPlan>> completion) {
    // T is itself optional, so a success without a plan is a normal answer; callers check for
    // failure first and for a plan second.
    runAndParse<std::optional<KnowledgeRebuildPlan>>(KnowledgeEmbeddingCommands::planArguments(name, copyAs),
                                                     {}, false, runner, std::move(completion),
                                                     KnowledgeEmbeddingCommands::parsePlan);
}

void rollbackRebuild(const QString& name, const std::shared_ptr<ExtensionRuns>& runner,
                     Completion<QString> completion) {
    runEmbedding(KnowledgeEmbeddingCommands::rollbackArguments(name), {}, false, runner,
                 std::move(completion));
}

void finishRebuild(const QString& name, const std::shared_ptr<ExtensionRuns>& runner,
                   Completion<QString> completion) {
    runEmbedding(KnowledgeEmbeddingCommands::finishArguments(name), {}, false, runner, std::move(completion));
}

}  // namespace quenmar::KnowledgeExtension
