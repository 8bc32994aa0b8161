#include "app/engine/RewriteRunner.h"

#include "app/engine/EngineCrash.h"
#include "app/engine/EngineProcess.h"
#include "app/engine/EngineQueue.h"
#include "app/engine/EngineText.h"

namespace quenmar {

std::shared_ptr<RewriteRunner> RewriteRunner::create(Dependencies dependencies) {
    return std::shared_ptr<RewriteRunner>(new RewriteRunner(std::move(dependencies)));
}

RewriteRunner::RewriteRunner(Dependencies dependencies)
    : dependencies_(std::move(dependencies)), configuration_(dependencies_.configuration) {}

std::shared_ptr<RewriteRunner> RewriteRunner::makeSibling() {
    Dependencies shared = dependencies_;
    shared.configuration = configuration();
    return create(std::move(shared));
}

AppConfiguration RewriteRunner::configuration() const {
    std::lock_guard guard(lock_);
    return configuration_;
}

void RewriteRunner::setConfiguration(AppConfiguration configuration) {
    std::lock_guard guard(lock_);
    configuration_ = std::move(configuration);
}

bool RewriteRunner::beginRun() {
    std::lock_guard guard(lock_);
    if (running_) return false;
    running_ = true;
    cancelRequested_ = false;
    currentProcess_.reset();
    return true;
}

void RewriteRunner::attach(const std::shared_ptr<EngineProcess>& process) {
    bool cancelled = false;
    {
        std::lock_guard guard(lock_);
        currentProcess_ = process;
        cancelled = cancelRequested_;
    }
    if (cancelled && process && process->isRunning()) process->terminate();
}

void RewriteRunner::cancel() {
    std::shared_ptr<EngineProcess> process;
    {
        std::lock_guard guard(lock_);
        cancelRequested_ = true;
        process = currentProcess_;
    }
    if (process && process->isRunning()) process->terminate();
}

bool RewriteRunner::isRunning() const {
    std::lock_guard guard(lock_);
    return running_;
}

void RewriteRunner::endRun() {
    std::lock_guard guard(lock_);
    running_ = false;
    currentProcess_.reset();
    cancelRequested_ = false;
}

EngineLaunch RewriteRunner::launchFor(const RewriteCommand& command, EnvironmentVariables environment,
                                      std::optional<QByteArray> input, bool unattended) const {
    EngineLaunch launch;
    launch.program = command.executableURL;
    launch.arguments = command.arguments;
    launch.workingDirectory = command.workingDirectoryURL;
    launch.environment = std::move(environment);
    launch.input = std::move(input);
    if (unattended) launch.timeLimit = dependencies_.limits.unattendedRun;
    launch.standardOutputLimit = dependencies_.limits.standardOutputBytes;
    return launch;
}

Result<QByteArray, RewriteRunnerError> RewriteRunner::singleShotBody(const SingleShotRequest& request) {
    auto command = engineCommand(request.arguments);
    if (!command) return command.error();

    auto environment = configuredEnvironment(request.connectionSecrets, {});
    if (!environment) return RewriteRunnerError::failed(environment.error().message());
    if (request.extraEnvironment) environment->insert(request.extraEnvironment());
    const EngineLaunch launch = launchFor(command.value(), std::move(*environment),
                                          request.input ? request.input() : QByteArray(), request.unattended);

    QString launchError;
    const std::shared_ptr<EngineProcess> process = EngineProcess::launch(launch, &launchError);
    if (!process) return RewriteRunnerError::failed(launchError);
    attach(process);

    EngineProcess::Handlers handlers;
    handlers.standardOutput = request.onStandardOutput;
    const EngineProcess::Output output = process->finish(handlers);

    bool cancelled = false;
    {
        std::lock_guard guard(lock_);
        cancelled = cancelRequested_;
    }
    if (cancelled) return RewriteRunnerError::cancelled();
    if (output.limitExceeded) return RewriteRunnerError::failed(*output.limitExceeded);
    if (output.exitStatus != 0) {
        if (const std::optional<EngineCrash> crash = EngineCrash::of(
                output.exitStatus, output.endedBySignal, output.standardError, output.stopAsked)) {
            crash->log();
            return RewriteRunnerError::failed(crash->message());
        }
        return RewriteRunnerError::failed(decodedEngineText(output.standardError));
    }
    // The engine exited cleanly without taking the whole request: it cannot have answered it.
    if (output.inputError) return RewriteRunnerError::failed(*output.inputError);
    return output.standardOutput;
}

}  // namespace quenmar
