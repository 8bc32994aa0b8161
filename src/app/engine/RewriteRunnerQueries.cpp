// Small engine queries that change nothing: the endpoint check, web-search and source status, and the
// text of a file added to a conversation. They run beside any other request (no one-request rule, no
// cancel), send no input, and never use the engine's standard error.

#include "app/engine/EngineProcess.h"
#include "app/engine/EngineText.h"
#include "app/engine/RewriteRunner.h"

#include <QFileInfo>

namespace quenmar {

RewriteRunner::QueryOutput RewriteRunner::runQuery(const QStringList& arguments) {
    auto command = engineCommand(arguments);
    if (!command) return QueryOutput{QueryOutput::Kind::notStarted, {}, command.error().message()};
    EngineLaunch launch;
    launch.program = command.value().executableURL;
    launch.arguments = command.value().arguments;
    launch.workingDirectory = command.value().workingDirectoryURL;
    auto environment = configuredEnvironment(false, {});
    if (!environment) return QueryOutput{QueryOutput::Kind::notStarted, {}, environment.error().message()};
    launch.environment = std::move(*environment);
    QString launchError;
    const auto process = EngineProcess::launch(launch, &launchError);
    if (!process) return QueryOutput{QueryOutput::Kind::notStarted, {}, launchError};
    EngineProcess::Output output = process->finish();
    if (output.exitStatus != 0) return QueryOutput{QueryOutput::Kind::failed, {}, {}};
    return QueryOutput{QueryOutput::Kind::answered, std::move(output.standardOutput), {}};
}

void RewriteRunner::checkEndpoint(const QString& endpoint, qint64 timeoutMilliseconds,
                                  std::function<void(std::optional<EndpointReachability>)> completion) {
    const QStringList arguments{QStringLiteral("check-endpoint"), QStringLiteral("--endpoint"), endpoint,
                                QStringLiteral("--timeout-ms"), QString::number(timeoutMilliseconds)};
    runOnQueue([self = shared_from_this(), arguments, completion = std::move(completion)] {
        const QueryOutput output = self->runQuery(arguments);
        completion(output.kind == QueryOutput::Kind::answered
                       ? EndpointReachability::parse(output.standardOutput)
                       : std::nullopt);
    });
}

void RewriteRunner::plainWebStatus(bool sourceUsed,
                                   std::function<void(std::optional<PlainWebStatus>)> completion) {
    const QStringList arguments{QStringLiteral("plain-web-status"),
                                sourceUsed ? QStringLiteral("used") : QStringLiteral("unused")};
    runOnQueue([self = shared_from_this(), arguments, completion = std::move(completion)] {
        const QueryOutput output = self->runQuery(arguments);
        completion(output.kind == QueryOutput::Kind::answered
                       ? decodeJsonDocument<PlainWebStatus>(output.standardOutput)
                       : std::nullopt);
    });
}

void RewriteRunner::sourceStatus(const QString& command, const QString& name,
                                 std::function<void(std::optional<AssistSourceStatus>)> completion) {
    const QStringList arguments{QStringLiteral("source-status"), command, name};
    runOnQueue([self = shared_from_this(), arguments, completion = std::move(completion)] {
        const QueryOutput output = self->runQuery(arguments);
        completion(output.kind == QueryOutput::Kind::answered
                       ? decodeJsonDocument<AssistSourceStatus>(output.standardOutput)
                       : std::nullopt);
    });
}

void RewriteRunner::readAskFile(const QString& path, std::function<void(AskFileOutcome)> completion) {
    const QStringList arguments{QStringLiteral("ask-file"), path};
    runOnQueue([self = shared_from_this(), arguments, path, completion = std::move(completion)] {
        const QueryOutput output = self->runQuery(arguments);
        const QString name = QFileInfo(path).fileName();
        switch (output.kind) {
            case QueryOutput::Kind::answered: {
                const QByteArray& bytes = output.standardOutput;
                completion(AskFileResult::parse(bytes.isValidUtf8() ? QString::fromUtf8(bytes) : QString()));
                return;
            }
            case QueryOutput::Kind::failed:
                completion(AskFileFailure{name + QStringLiteral(" could not be read: the engine stopped.")});
                return;
            case QueryOutput::Kind::notStarted:
                completion(AskFileFailure{name + QStringLiteral(" could not be read: ") + output.error});
                return;
        }
    });
}

}  // namespace quenmar
