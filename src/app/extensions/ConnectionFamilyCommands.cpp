#include "app/extensions/ConnectionFamilyCommands.h"

#include "app/config/ConnectionSecretStoring.h"

namespace quenmar::ConnectionFamilyRuns {

void run(const QString& word, const QStringList& arguments, std::optional<QByteArray> input,
         ConnectionSecrets secrets, const std::shared_ptr<ExtensionRuns>& runner,
         Completion<QString> completion) {
    QStringList engineArguments{word};
    engineArguments << arguments << QStringLiteral("--json");
    runner->runExtension(engineArguments, std::move(input), std::move(secrets), false, std::move(completion));
}

void perform(const QString& word, ConnectionCommand command, const std::shared_ptr<ExtensionRuns>& runner,
             Completion<QString> completion) {
    run(word, command.arguments, std::move(command.input), std::move(command.secrets), runner,
        [store = runner->connectionSecrets(), changes = std::move(command.changes),
         completion = std::move(completion)](Result<QString, ExtensionRunError> output) {
            if (!output || changes.isEmpty()) {
                completion(std::move(output));
                return;
            }
            // The engine holds the change now; a store error is reported and nothing is undone.
            const Result<void, APIKeyStoreError> changed = applySecretChanges(changes, store.get());
            if (!changed) {
                completion(ExtensionRunError(changed.error()));
                return;
            }
            completion(std::move(output));
        });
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
