// Small engine queries that change nothing: the endpoint check, web-search and source status, and the
// text of a file added to a conversation. They run beside any other request (no one-request rule, no
// cancel, so bounded in time), send no input, and never use the engine's standard error.

#include "app/config/UrlUserInfo.h"
#include "app/engine/EngineProcess.h"
#include "app/engine/EngineText.h"
#include "app/engine/RewriteRunner.h"

#include <QFileInfo>

namespace quenmar {

RewriteRunner::QueryOutput RewriteRunner::runQuery(const QStringList& arguments) {
    auto command = engineCommand(arguments);
    if (!command) return QueryOutput{QueryOutput::Kind::broken, {}, command.error().message()};
    auto environment = configuredEnvironment(false, {});
    if (!environment) return QueryOutput{QueryOutput::Kind::broken, {}, environment.error().message()};
    QString launchError;
    const auto process = EngineProcess::launch(
        launchFor(command.value(), std::move(*environment), std::nullopt, true), &launchError);
    if (!process) return QueryOutput{QueryOutput::Kind::broken, {}, launchError};
    EngineProcess::Output output = process->finish();
    if (output.limitExceeded) return QueryOutput{QueryOutput::Kind::broken, {}, *output.limitExceeded};
    if (output.exitStatus != 0) return QueryOutput{QueryOutput::Kind::failed, {}, {}};
    return QueryOutput{QueryOutput::Kind::answered, std::move(output.standardOutput), {}};
}

template <typename T>
void RewriteRunner::runOptionalQuery(const QStringList& arguments,
                                     std::function<std::optional<T>(const QByteArray&)> parse,
                                     std::function<void(std::optional<T>)> completion) {
    EngineQueue::run(
        [self = shared_from_this(), arguments, parse = std::move(parse), completion = std::move(completion)] {
            const QueryOutput output = self->runQuery(arguments);
            completion(output.kind == QueryOutput::Kind::answered ? parse(output.standardOutput)
                                                                  : std::nullopt);
        },
        EngineQueue::Lane::background);
}

void RewriteRunner::checkEndpoint(const QString& endpoint, qint64 timeoutMilliseconds,
                                  std::function<void(std::optional<EndpointReachability>)> completion) {
    // Whether the endpoint answers needs no login, and a user name or password in the address would be
    // readable by every local user on the engine's command line (an administrator's or the environment's
    // address may carry one): it is checked without, or not at all when the login cannot be taken out.
    const auto address = urlWithoutUserInfo(endpoint);
    if (!address) {
        EngineQueue::run([completion = std::move(completion)] { completion(std::nullopt); },
                         EngineQueue::Lane::background);
        return;
    }
    runOptionalQuery<EndpointReachability>(
        {QStringLiteral("check-endpoint"), QStringLiteral("--endpoint"), *address,
         QStringLiteral("--timeout-ms"), QString::number(timeoutMilliseconds)},
        [](const QByteArray& output) { return EndpointReachability::parse(output); }, std::move(completion));
}

void RewriteRunner::plainWebStatus(bool sourceUsed,
                                   std::function<void(std::optional<PlainWebStatus>)> completion) {
    runOptionalQuery<PlainWebStatus>(
        {QStringLiteral("plain-web-status"), sourceUsed ? QStringLiteral("used") : QStringLiteral("unused")},
        [](const QByteArray& output) { return decodeJsonDocument<PlainWebStatus>(output); },
        std::move(completion));
}

void RewriteRunner::sourceStatus(const QString& command, const QString& name,
                                 std::function<void(std::optional<AssistSourceStatus>)> completion) {
    runOptionalQuery<AssistSourceStatus>(
        {QStringLiteral("source-status"), command, name},
        [](const QByteArray& output) { return decodeJsonDocument<AssistSourceStatus>(output); },
        std::move(completion));
}

void RewriteRunner::readAskFile(const QString& path, std::function<void(AskFileOutcome)> completion) {
    const QStringList arguments{QStringLiteral("ask-file"), path};
    EngineQueue::run(
        [self = shared_from_this(), arguments, path, completion = std::move(completion)] {
            const QueryOutput output = self->runQuery(arguments);
            const QString name = QFileInfo(path).fileName();
            switch (output.kind) {
                case QueryOutput::Kind::answered: {
                    const QByteArray& bytes = output.standardOutput;
                    completion(
                        AskFileResult::parse(bytes.isValidUtf8() ? QString::fromUtf8(bytes) : QString()));
                    return;
                }
                case QueryOutput::Kind::failed:
                    completion(
                        AskFileFailure{name + QStringLiteral(" could not be read: the engine stopped.")});
                    return;
                case QueryOutput::Kind::broken:
                    completion(AskFileFailure{name + QStringLiteral(" could not be read: ") + output.error});
                    return;
            }
        },
        EngineQueue::Lane::background);
}

}  // namespace quenmar
