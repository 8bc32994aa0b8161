// Runs of the saved conversations' store: one engine process per operation, on the caller's thread, with
// the store key only in the environment. Nobody can stop them from a window, so they carry the time and
// output bounds of every unattended run: a hung store holds neither quit nor the History window. The
// engine's standard error is never read; a failed run says only that the engine stopped, or which bound
// stopped it.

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

    // Without input the engine reads an input that ends at once.
    const EngineLaunch launch = launchFor(*command, std::move(*environment), input, true);
    QString launchError;
    const auto process = EngineProcess::launch(launch, &launchError);
    if (!process) return ConversationsRunError::notRun(launchError);
    EngineProcess::Output output = process->finish();
    // The engine could not have read the whole request; whatever it answered is not an answer to it.
    if (output.limitExceeded) {
        return ConversationsRunError::failure(ConversationsFailure(
            QStringLiteral("Conversations could not be used: ") + *output.limitExceeded));
    }
    if (output.inputError) return ConversationsRunError::notRun(*output.inputError);
    if (output.exitStatus != 0 || output.endedBySignal) {
        return ConversationsRunError::failure(
            ConversationsFailure(QStringLiteral("Conversations could not be used: the engine stopped.")));
    }
    return std::move(output.standardOutput);
}

}  // namespace quenmar
