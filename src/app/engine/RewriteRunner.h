#pragma once

// The only way into the engine: one quenmar-engine process per request, the request kind in its
// arguments, settings and secrets in QUENMAR_ environment variables, one JSON document on standard input,
// JSON (or JSON lines) back on standard output, the trimmed standard error as the failure message.
//
// Single-shot requests (rewrite, assist, document summary, assist chat) run one at a time per runner; a
// second is refused with alreadyRunning. Extension runs and the small queries run at any time beside them.
// Completions and progress handlers are called on the background thread where the request ran; callers
// move to the main thread themselves.

#include "app/config/AppConfiguration.h"
#include "app/conversations/core/AssistSource.h"
#include "app/conversations/core/ConversationsEngine.h"
#include "app/engine/ChatRuns.h"
#include "app/engine/EngineEnvironment.h"
#include "app/engine/EngineEnvironmentContributions.h"
#include "app/engine/EngineLimits.h"
#include "app/engine/EngineLocation.h"
#include "app/engine/EngineQueries.h"
#include "app/engine/EngineQueue.h"
#include "app/engine/EngineSettings.h"
#include "app/engine/ExtensionRuns.h"
#include "app/engine/RewriteCommand.h"
#include "app/engine/RewriteRunnerError.h"
#include "app/engine/SingleShotRequests.h"
#include "common/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quenmar {

class APIKeyStoring;
class ConnectionSecretStoring;
class EmbeddingKeyStoring;
class EngineProcess;
struct EngineLaunch;
namespace platform {
class Preferences;
}

// Controllers reach it through the narrow interfaces it implements (ChatRuns, SingleShotRequests,
// ExtensionRuns, EngineQueries, EngineSettings, ConversationsEngine); the wiring holds the runner itself.
class RewriteRunner final : public ChatRuns,
                            public SingleShotRequests,
                            public ExtensionRuns,
                            public EngineQueries,
                            public EngineSettings,
                            public ConversationsEngine,
                            public std::enable_shared_from_this<RewriteRunner> {
public:
    struct Dependencies {
        EngineLocation location;
        // The loaded settings; the runner keeps its own copy under its lock.
        AppConfiguration configuration;
        // The application's preferences (user defaults); not owned, outlives every runner. May be null in
        // tests, which then read every preference as unset.
        platform::Preferences* preferences = nullptr;
        // The secret stores, shared with every sibling; safe for concurrent use. A missing store reads as
        // empty.
        std::shared_ptr<APIKeyStoring> apiKeyStore;
        std::shared_ptr<ConnectionSecretStoring> connectionSecrets;
        std::shared_ptr<EmbeddingKeyStoring> embeddingKeys;
        // What the areas above the gateway add to every engine's environment.
        EngineEnvironmentContributions contributions;
        // The bounds of every engine process; tests make them small.
        EngineLimits limits;
    };

    static std::shared_ptr<RewriteRunner> create(Dependencies dependencies);

    // A runner sharing this one's engine location, settings (copied now) and stores, with its own lock
    // and run state, so that its requests do not wait for this runner's.
    std::shared_ptr<RewriteRunner> makeSibling();

    // Working directory of every engine process.
    const QString& projectRoot() const { return dependencies_.location.projectRoot; }
    const EngineLocation& location() const { return dependencies_.location; }

    // The command of one request from its own argument list.
    Result<RewriteCommand, RewriteRunnerError> engineCommand(const QStringList& arguments) const {
        return dependencies_.location.command(arguments);
    }

    // --- One-request-at-a-time rule -------------------------------------------------------------------

    // Claims the runner for a single-shot request; false when one is already running.
    bool beginRun();
    // Records the launched process; terminates it at once when a cancel came first.
    void attach(const std::shared_ptr<EngineProcess>& process);
    // The owner's stop: sets the cancel flag and terminates the current process, if any.
    void cancel() override;
    // Whether a single-shot request is in progress.
    bool isRunning() const override;

    // --- Settings copy ---------------------------------------------------------------------------------

    AppConfiguration configuration() const override;
    // Replaces the settings copy; requests that start later use it.
    void setConfiguration(AppConfiguration configuration) override;

    // --- Environment ---------------------------------------------------------------------------------

    // The engine's environment, built just before each launch from this process's environment, the
    // settings copy, the stores and two preferences. The stored connection secrets (with the extra ones)
    // travel only when asked for and extensions are on. Fails when the settings require an API key that
    // cannot be had.
    Result<EnvironmentVariables, APIKeyStoreError> configuredEnvironment(
        bool connectionSecrets, const ConnectionSecrets& extraSecrets);
    // The key of the organisation's metric-embedding service, or none.
    std::optional<QString> embeddingKey(const AppConfiguration& configuration);

    const std::shared_ptr<ConnectionSecretStoring>& connectionSecrets() const override {
        return dependencies_.connectionSecrets;
    }

    // Read from this process's environment each time.
    static bool usesMonitoringAgent();
    static bool usesMySQLMeasurements();

    // --- Single-shot frame -----------------------------------------------------------------------------

    struct SingleShotRequest {
        QStringList arguments;
        // Encodes the JSON document written to standard input; called on the background thread.
        std::function<QByteArray()> input;
        bool connectionSecrets = false;  // whether the stored connection secrets travel with it
        // Variables added to the built environment (replacing any of the same name); called on the
        // background thread.
        std::function<EnvironmentVariables()> extraEnvironment;
        // When set, standard output is handed over chunk by chunk while the engine runs.
        std::function<void(QByteArrayView)> onStandardOutput;
        // No Stop is offered for it in the user interface: it is bounded in time (limits.unattendedRun).
        bool unattended = false;
    };

    // Runs a request in the single-shot frame: refused at once (on the caller's thread) with
    // alreadyRunning while another runs; otherwise on the background queue. `decode` turns standard output
    // into the result while the runner is still busy; then the run state is reset and the completion called.
    template <typename T>
    void runSingleShot(SingleShotRequest request,
                       std::function<Result<T, RewriteRunnerError>(const QByteArray& standardOutput)> decode,
                       std::function<void(Result<T, RewriteRunnerError>)> completion);

    // --- Rewrite, assist, document summary and chat -----------------------------------------------------

    // Rewrites the captured selection; with write-back the guarded replacement runs while the runner is
    // still busy (see SingleShotRequests).
    using SingleShotRequests::run;
    void run(RewriteMode mode, std::shared_ptr<AppSelectionSession> selection, bool applyToDocument,
             std::function<void(Result<RewrittenText, RewriteRunnerError>)> completion) override;

    // An explain, draft-reply or translate task on a selection.
    void runAssist(AssistTask task, const AssistRequest& request, std::optional<TranslationLanguage> language,
                   AnswerDetail detail,
                   std::function<void(Result<AssistResult, RewriteRunnerError>)> completion) override;

    void runDocumentSummary(
        const ExtractedDocument& document, DocumentSummaryStyle style,
        std::function<void(Result<DocumentSummaryResult, RewriteRunnerError>)> completion) override;

    // One question of an Assist conversation. Progress lines go to onProgress (when given) while the engine
    // works, on the background thread, before the completion.
    void runAssistChat(const AssistSession& session, const QString& question, AnswerDetail detail,
                       std::function<void(const AssistProgress&)> onProgress,
                       std::function<void(Result<AssistAnswer, RewriteRunnerError>)> completion) override;

    // The chat request's standard input.
    static QByteArray assistChatRequestData(const AssistSession& session, const QString& question,
                                            bool progress, bool streamAnswer, AnswerDetail detail);

    // The argument lists of the single-shot kinds.
    static QStringList rewriteArguments(RewriteMode mode);
    static QStringList assistArguments(AssistTask task, std::optional<TranslationLanguage> language,
                                       AnswerDetail detail);
    static QStringList documentSummaryArguments(DocumentSummaryStyle style);

    // --- Extension runs --------------------------------------------------------------------------------

    // See ExtensionRuns.
    void runExtension(const QStringList& arguments, std::optional<QByteArray> input,
                      ConnectionSecrets secrets, bool keepOutputOnFailure,
                      ExtensionCompletion completion) override;
    void runExtensionStreaming(const QStringList& arguments, std::optional<QByteArray> input,
                               ConnectionSecrets secrets, std::function<void(const QString& line)> onLine,
                               std::function<void(std::shared_ptr<RunningEngine>)> onStart,
                               ExtensionCompletion completion) override;
    ExtensionCompletion noteChange(const QStringList& arguments, ExtensionCompletion completion) override;
    QString readGeneration(const QStringList& arguments) override;
    void advanceReadEpoch() override;

    // --- Saved conversations ----------------------------------------------------------------------------

    // One "conversations" operation, on the caller's thread (see ConversationsEngine). It never claims the
    // runner: it runs beside any request, is not refused while one runs and is not stopped by cancel().
    // It has no time limit; quitting ends it (EngineQueue::shutdown).
    Result<QByteArray, ConversationsRunError> runConversations(const QString& operation,
                                                               const std::optional<QByteArray>& input,
                                                               const std::optional<QString>& key) override;

    // --- Small queries -------------------------------------------------------------------------------
    // They never take part in the one-request rule and send no input. The first three give none on every
    // failure; readAskFile names the file in its failure message.

    void checkEndpoint(const QString& endpoint, qint64 timeoutMilliseconds,
                       std::function<void(std::optional<EndpointReachability>)> completion) override;
    void plainWebStatus(bool sourceUsed,
                        std::function<void(std::optional<PlainWebStatus>)> completion) override;
    void sourceStatus(const QString& command, const QString& name,
                      std::function<void(std::optional<AssistSourceStatus>)> completion) override;
    void readAskFile(const QString& path, std::function<void(AskFileOutcome)> completion) override;

private:
    explicit RewriteRunner(Dependencies dependencies);

    struct QueryOutput {
        enum class Kind { answered, failed, broken };
        Kind kind;
        QByteArray standardOutput;  // answered
        QString error;              // broken (not started, or stopped): why
    };
    QueryOutput runQuery(const QStringList& arguments);
    // A query whose every failure gives none.
    template <typename T>
    void runOptionalQuery(const QStringList& arguments,
                          std::function<std::optional<T>(const QByteArray&)> parse,
                          std::function<void(std::optional<T>)> completion);

    Result<QByteArray, RewriteRunnerError> singleShotBody(const SingleShotRequest& request);
    void endRun();
    Result<QString, ExtensionRunError> startExtension(const QStringList& arguments,
                                                      const std::optional<QByteArray>& input,
                                                      const ConnectionSecrets& secrets,
                                                      bool keepOutputOnFailure, bool includeSecrets);
    Result<QString, ExtensionRunError> streamExtension(
        const QStringList& arguments, const std::optional<QByteArray>& input,
        const ConnectionSecrets& secrets, const std::function<void(const QString&)>& onLine,
        const std::function<void(std::shared_ptr<RunningEngine>)>& onStart);
    QString readGenerationLocked(const QStringList& arguments) const;
    // The launch of one command, with the limits of this runner; `unattended` runs are bounded in time.
    EngineLaunch launchFor(const RewriteCommand& command, EnvironmentVariables environment,
                           std::optional<QByteArray> input, bool unattended) const;

    const Dependencies dependencies_;  // its configuration is only the value at creation; see configuration_

    mutable std::mutex lock_;
    // Guarded by lock_:
    bool running_ = false;
    std::shared_ptr<EngineProcess> currentProcess_;
    QHash<QString, qint64> dataGenerations_;
    qint64 readEpoch_ = 0;
    QHash<QString, QList<ExtensionCompletion>> joinedReads_;
    bool cancelRequested_ = false;
    AppConfiguration configuration_;
};

template <typename T>
void RewriteRunner::runSingleShot(
    SingleShotRequest request,
    std::function<Result<T, RewriteRunnerError>(const QByteArray& standardOutput)> decode,
    std::function<void(Result<T, RewriteRunnerError>)> completion) {
    if (!beginRun()) {
        completion(RewriteRunnerError::alreadyRunning());
        return;
    }
    EngineQueue::run(
        [self = shared_from_this(), request = std::move(request), decode = std::move(decode),
         completion = std::move(completion)] {
            Result<QByteArray, RewriteRunnerError> output = self->singleShotBody(request);
            Result<T, RewriteRunnerError> result =
                output.has_value() ? decode(output.value()) : Result<T, RewriteRunnerError>(output.error());
            self->endRun();
            completion(std::move(result));
        },
        EngineQueue::Lane::singleShot);
}

}  // namespace quenmar
