// Extension runs: one engine command with its whole output, or with every line as it comes; identical
// metadata-only reads in flight together share one process; change commands advance their system's
// generation so that no read joins across a change.

#include "app/engine/AssistOutputReader.h"
#include "app/engine/EngineCrash.h"
#include "app/engine/EngineProcess.h"
#include "app/engine/EngineText.h"
#include "app/engine/ExtensionCommand.h"
#include "app/engine/RewriteRunner.h"

#include <QRegularExpression>

namespace quenmar {
namespace {

// The engine's failure text: its trimmed standard error, where a bare "Quenmar:" prefix counts as nothing;
// for a crash, a sentence (the report goes to the diagnostic log).
ExtensionFailure engineFailure(const EngineProcess::Output& output, const QString& whenSilent) {
    if (const std::optional<EngineCrash> crash = EngineCrash::of(output.exitStatus, output.endedBySignal,
                                                                 output.standardError, output.stopAsked)) {
        crash->log();
        return ExtensionFailure::failed(crash->message());
    }
    static const QRegularExpression barePrefix(QStringLiteral("^Quenmar:\\s*$"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString message = decodedEngineText(output.standardError);
    if (barePrefix.match(message).hasMatch()) message.clear();
    if (message.isEmpty()) message = whenSilent;
    return ExtensionFailure::failed(message);
}

}  // namespace

QString RewriteRunner::readGenerationLocked(const QStringList& arguments) const {
    qint64 generation = 0;
    if (arguments == QStringList{QStringLiteral("extensions")}) {
        for (qint64 counter : dataGenerations_) generation += counter;
    } else {
        generation = dataGenerations_.value(arguments.isEmpty() ? QString() : arguments.first(), 0);
    }
    return QString::number(readEpoch_) + QLatin1Char('.') + QString::number(generation);
}

QString RewriteRunner::readGeneration(const QStringList& arguments) {
    std::lock_guard guard(lock_);
    return readGenerationLocked(arguments);
}

void RewriteRunner::advanceReadEpoch() {
    std::lock_guard guard(lock_);
    ++readEpoch_;
}

RewriteRunner::ExtensionCompletion RewriteRunner::noteChange(const QStringList& arguments,
                                                             ExtensionCompletion completion) {
    const std::optional<QString> system = ExtensionCommand::changedSystem(arguments);
    if (!system) return completion;
    {
        std::lock_guard guard(lock_);
        ++dataGenerations_[*system];
    }
    return [self = shared_from_this(), system = *system,
            completion = std::move(completion)](Result<QString, ExtensionRunError> result) {
        {
            std::lock_guard guard(self->lock_);
            ++self->dataGenerations_[system];
        }
        completion(std::move(result));
    };
}

void RewriteRunner::runExtension(const QStringList& arguments, std::optional<QByteArray> input,
                                 ConnectionSecrets secrets, bool keepOutputOnFailure,
                                 ExtensionCompletion completion) {
    if (!input && secrets.isEmpty() && ExtensionCommand::isMetadataOnly(arguments)) {
        QString key;
        {
            std::lock_guard guard(lock_);
            key = arguments.join(QChar(0x1F)) + QLatin1Char('|') + readGenerationLocked(arguments);
            auto waiting = joinedReads_.find(key);
            if (waiting != joinedReads_.end()) {
                waiting->append(std::move(completion));
                return;
            }
            joinedReads_.insert(key, {std::move(completion)});
        }
        EngineQueue::run(
            [self = shared_from_this(), arguments, keepOutputOnFailure, key] {
                const Result<QString, ExtensionRunError> result =
                    self->startExtension(arguments, std::nullopt, {}, keepOutputOnFailure, false);
                QList<ExtensionCompletion> waiters;
                {
                    std::lock_guard guard(self->lock_);
                    waiters = self->joinedReads_.take(key);
                }
                for (const ExtensionCompletion& waiter : waiters) waiter(result);
            },
            EngineQueue::Lane::background);
        return;
    }
    ExtensionCompletion finish = noteChange(arguments, std::move(completion));
    EngineQueue::run(
        [self = shared_from_this(), arguments, input = std::move(input), secrets = std::move(secrets),
         keepOutputOnFailure, finish = std::move(finish)] {
            finish(self->startExtension(arguments, input, secrets, keepOutputOnFailure, true));
        },
        EngineQueue::Lane::background);
}

Result<QString, ExtensionRunError> RewriteRunner::startExtension(const QStringList& arguments,
                                                                 const std::optional<QByteArray>& input,
                                                                 const ConnectionSecrets& secrets,
                                                                 bool keepOutputOnFailure,
                                                                 bool includeSecrets) {
    auto command = engineCommand(arguments);
    if (!command) return ExtensionRunError(command.error());
    // Without stored secrets, extra secrets are not sent either; joined reads have none to send.
    auto environment = configuredEnvironment(includeSecrets, secrets);
    if (!environment) return ExtensionRunError(environment.error());

    QString launchError;
    // Nobody can stop it: bounded in time.
    const auto process =
        EngineProcess::launch(launchFor(command.value(), std::move(*environment), input, true), &launchError);
    if (!process) return ExtensionRunError(EngineProcessError{launchError});
    const EngineProcess::Output output = process->finish();
    if (output.limitExceeded) return ExtensionRunError(EngineProcessError{*output.limitExceeded});

    if (output.exitStatus == 0) {
        if (output.inputError) return ExtensionRunError(EngineProcessError{*output.inputError});
        return decodedEngineText(output.standardOutput);
    }
    // Tested on the bytes: output of only white space still counts as a report.
    if (keepOutputOnFailure && !output.standardOutput.isEmpty())
        return decodedEngineText(output.standardOutput);
    return ExtensionRunError(
        engineFailure(output, QStringLiteral("The extension failed without saying why.")));
}

void RewriteRunner::runExtensionStreaming(const QStringList& arguments, std::optional<QByteArray> input,
                                          ConnectionSecrets secrets,
                                          std::function<void(const QString&)> onLine,
                                          std::function<void(std::shared_ptr<RunningEngine>)> onStart,
                                          ExtensionCompletion completion) {
    ExtensionCompletion finish = noteChange(arguments, std::move(completion));
    EngineQueue::run(
        [self = shared_from_this(), arguments, input = std::move(input), secrets = std::move(secrets),
         onLine = std::move(onLine), onStart = std::move(onStart), finish = std::move(finish)] {
            finish(self->streamExtension(arguments, input, secrets, onLine, onStart));
        },
        EngineQueue::Lane::background);
}

Result<QString, ExtensionRunError> RewriteRunner::streamExtension(
    const QStringList& arguments, const std::optional<QByteArray>& input, const ConnectionSecrets& secrets,
    const std::function<void(const QString&)>& onLine,
    const std::function<void(std::shared_ptr<RunningEngine>)>& onStart) {
    auto command = engineCommand(arguments);
    if (!command) return ExtensionRunError(command.error());
    auto environment = configuredEnvironment(true, secrets);
    if (!environment) return ExtensionRunError(environment.error());

    QString launchError;
    // Its caller holds the engine and may stop it: bounded in output only.
    const auto process = EngineProcess::launch(
        launchFor(command.value(), std::move(*environment), input, false), &launchError);
    if (!process) return ExtensionRunError(EngineProcessError{launchError});

    AssistOutputReader reader([&onLine](QByteArrayView line) {
        if (onLine && line.isValidUtf8()) onLine(QString::fromUtf8(line));
    });
    EngineProcess::Handlers handlers;
    handlers.standardOutput = [&reader](QByteArrayView chunk) { reader.feed(chunk); };
    handlers.inputWritten = [&onStart, &process] {
        if (onStart) onStart(process);
    };
    const EngineProcess::Output output = process->finish(handlers);
    const QByteArray result = reader.finish();

    if (output.limitExceeded) return ExtensionRunError(EngineProcessError{*output.limitExceeded});
    if (output.exitStatus != 0) {
        return ExtensionRunError(
            engineFailure(output, QStringLiteral("The engine stopped without saying why.")));
    }
    if (output.inputError) return ExtensionRunError(EngineProcessError{*output.inputError});
    return decodedEngineText(result);
}

}  // namespace quenmar
