// Runs of the saved conversations' store: one engine process per operation, on the caller's thread, with
// the store key only in the environment. The engine's standard error is never read; a failed run says only
// that the engine stopped.

#include "app/engine/EngineProcess.h"
#include "app/engine/RewriteRunner.h"

namespace quenmar {

Result<QByteArray, ConversationsRunError> RewriteRunner::runConversations(
    const QString& operation, const std::optional<QByteArray>& input, const std::optional<QString>& key) {
    const auto command = engineCommand({QStringLiteral("conversations"), operation});
    if (!command) return ConversationsRunError::notRun(command.error().message());
    auto environment = configuredEnvironment(false, {});
    if (!environment) return ConversationsRunError::notRun(environment.error().message());
    // A key inherited from our own environment never reaches an operation that was given none.
    environment->remove(QLatin1String(engine_variable::conversationsKey));
    if (key) environment->insert(QLatin1String(engine_variable::conversationsKey), *key);

    EngineLaunch launch;
    launch.program = command->executableURL;
    launch.arguments = command->arguments;
    launch.workingDirectory = command->workingDirectoryURL;
    launch.environment = std::move(*environment);
    // Without input the engine reads an input that ends at once.
    launch.input = input;
    QString launchError;
    const auto process = EngineProcess::launch(launch, &launchError);
    if (!process) return ConversationsRunError::notRun(launchError);
    EngineProcess::Output output = process->finish();
    // The engine could not have read the whole request; whatever it answered is not an answer to it.
    if (output.inputError) return ConversationsRunError::notRun(*output.inputError);
    if (output.exitStatus != 0 || output.endedBySignal) {
        return ConversationsRunError::failure(
            ConversationsFailure(QStringLiteral("Conversations could not be used: the engine stopped.")));
    }
    return std::move(output.standardOutput);
}

}  // namespace quenmar
