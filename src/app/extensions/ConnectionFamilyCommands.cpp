/*
 * Carries a family's command to the engine and its outcome back to the caller. perform() sends the
 * command through run(); once the engine accepts it, the secret changes are made, then a chained
 * command takes the same path, and only then is the completion called. The other functions turn
 * replies into results or errors, or move waiting work to a pool thread.
 */
#include "app/extensions/ConnectionFamilyCommands.h"

#include "app/config/ConnectionSecretStoring.h"
#include "app/config/DiagnosticLog.h"

#include <QThreadPool>

namespace quenmar::ConnectionFamilyRuns {

void run(const QString& word, const QStringList& arguments, std::optional<QByteArray> input,
         ConnectionSecrets secrets, const std::shared_ptr<ExtensionRuns>& runner,
         Completion<QString> completion) {
    // Word "redis" with arguments "remove", "prod" becomes: redis remove prod --json.
    QStringList engineArguments{word};
    engineArguments << arguments << QStringLiteral("--json");
    runner->runExtension(engineArguments, std::move(input), std::move(secrets), false, std::move(completion));
}

void perform(const QString& word, ConnectionCommand command, const std::shared_ptr<ExtensionRuns>& runner,
             const SecretStores& stores, Completion<QString> completion) {
    // The callback copies the arguments instead of moving them, since run() still reads the same
    // list by reference.
    run(word, command.arguments, std::move(command.input), std::move(command.secrets), runner,
        // The gateway is held weakly: a gateway that keeps its runs' completions must not keep itself.
        [word, arguments = command.arguments, weakRunner = std::weak_ptr<ExtensionRuns>(runner),
         store = runner->connectionSecrets(), stores, changes = std::move(command.changes),
         then = std::move(command.then),
         completion = std::move(completion)](Result<QString, ExtensionRunError> output) {
            if (!output) {
                completion(std::move(output));
                return;
            }
            // The engine holds the change now; a store error is reported as a half-made change, naming
            // the secret that did not follow it.
            const Result<void, APIKeyStoreError> changed = applySecretChanges(changes, store.get(), stores);
            if (!changed) {
                // halfMadeChange() words the error by this first argument; when it has no wording,
                // the store's own error goes on instead.
                const QString action = arguments.isEmpty() ? QString() : arguments.first();
                if (const std::optional<QString> told = halfMadeChange(action, changed.error())) {
                    completion(ExtensionRunError(ExtensionFailure::failed(*told)));
                } else {
                    completion(ExtensionRunError(changed.error()));
                }
                return;
            }
            const std::shared_ptr<ExtensionRuns> runner = weakRunner.lock();
            // The caller gets the last command's output: for an add followed by a login, the
            // login's. The chained command makes its own secret changes in turn.
            if (then && runner) {
                perform(word, *then, runner, stores, std::move(completion));
                return;
            }
            completion(std::move(output));
        });
}

void offCallingThread(std::function<void()> work) {
    // Returns without waiting, so the work must own or share whatever it uses after the caller's
    // frame is gone.
    QThreadPool::globalInstance()->start(std::move(work));
}

ExtensionRunError unreadableReply(const QString& word, const QString& reply) {
    // White space alone counts as nothing and is not logged.
    if (reply.trimmed().isEmpty())
        return ExtensionFailure::failed(QStringLiteral("The extension returned nothing."));
    DiagnosticLog::failure(QStringLiteral("extensions.") + word + QStringLiteral(".reply"),
                           QStringLiteral("UnreadableReply"), reply);
    return ExtensionFailure::failed(QStringLiteral(
        "The extension's reply could not be read. The whole reply is in the diagnostic log when "
        "diagnostics are on."));
}

Completion<QString> withoutOutput(Completion<void> completion) {
    return [completion = std::move(completion)](Result<QString, ExtensionRunError> done) {
        if (!done) {
            completion(done.error());
            return;
        }
        completion({});
    };
}

}  // namespace quenmar::ConnectionFamilyRuns
