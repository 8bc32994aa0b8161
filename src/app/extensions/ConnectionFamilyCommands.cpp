#include "app/extensions/ConnectionFamilyCommands.h"

#include "app/config/ConnectionSecretStoring.h"
#include "app/extensions/core/SplunkPasswordStoring.h"

#include <QThreadPool>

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
        // The gateway is held weakly: a gateway that keeps its runs' completions must not keep itself.
        [word, weakRunner = std::weak_ptr<ExtensionRuns>(runner), store = runner->connectionSecrets(),
         logins = runner->splunkPasswords(), changes = std::move(command.changes),
         then = std::move(command.then),
         completion = std::move(completion)](Result<QString, ExtensionRunError> output) {
            if (!output) {
                completion(std::move(output));
                return;
            }
            // The engine holds the change now; a store error is reported and nothing is undone.
            const Result<void, APIKeyStoreError> changed =
                applySecretChanges(changes, store.get(), logins.get());
            if (!changed) {
                completion(ExtensionRunError(changed.error()));
                return;
            }
            const std::shared_ptr<ExtensionRuns> runner = weakRunner.lock();
            if (then && runner) {
                perform(word, *then, runner, std::move(completion));
                return;
            }
            completion(std::move(output));
        });
}

void offCallingThread(std::function<void()> work) {
    QThreadPool::globalInstance()->start(std::move(work));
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
