#pragma once

// One engine process with its three pipes. Both output pipes are drained while the process runs and the
// input is written in the same loop, so neither side can block the other whatever the volumes; the
// process is always reaped. The engine never takes our signals down: a closed input pipe is an error of
// the request, not SIGPIPE.
//
// Each engine leads a process group of its own, and every signal goes to the whole group, so that what
// the engine started ends with it. Nothing the engine does keeps finish() waiting for ever: once the
// engine has ended, descendants holding its output open are read only briefly; an engine asked to stop is
// killed a little later when it does not; a launch may carry a time limit and an output limit.

#include "app/engine/EngineEnvironment.h"
#include "app/engine/RunningEngine.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quenmar {

struct EngineLaunch {
    QString program;  // absolute path
    QStringList arguments;
    QString workingDirectory;
    EnvironmentVariables environment;  // the whole environment of the process
    // Written to standard input, which is then closed. Absent: the process reads an empty input
    // (/dev/null) rather than ours.
    std::optional<QByteArray> input;
    // When set, the engine is stopped once it has run this long.
    std::optional<std::chrono::milliseconds> timeLimit;
    // When set, the engine is stopped once its standard output passes this many bytes (with a
    // standard-output handler: once a single line does).
    std::optional<qsizetype> standardOutputLimit;
};

class EngineProcess final : public RunningEngine {
public:
    struct Output {
        // The exit code, or the signal number when a signal ended the process.
        int exitStatus = 0;
        bool endedBySignal = false;
        QByteArray standardOutput;  // empty when a standard-output handler took the bytes
        // The last bytes of standard error only (kEngineErrorTailBytes), starting at a character boundary.
        QByteArray standardError;
        // Set when the input could not be written whole (the engine closed its input or exited first).
        std::optional<QString> inputError;
        // Set when the engine was stopped for passing the launch's time or output limit: why.
        std::optional<QString> limitExceeded;
        // Whether we asked the engine to stop (terminate(), or quitting): a signal that ended it then was
        // ours, not someone else's.
        bool stopAsked = false;
    };

    struct Handlers {
        // When set, standard output goes here chunk by chunk, in order, instead of being collected.
        std::function<void(QByteArrayView)> standardOutput;
        // Called once the input has been written and closed (at once when there is none).
        std::function<void()> inputWritten;
    };

    // Starts the process. On failure returns null and sets the error's description.
    static std::shared_ptr<EngineProcess> launch(const EngineLaunch& launch, QString* error);

    ~EngineProcess() override;
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // Writes the input, drains both outputs to their ends and reaps the process. Call once, on one thread.
    Output finish(const Handlers& handlers = {});

    // Asks the engine's process group to stop (SIGTERM); finish() kills it (SIGKILL) when the engine is
    // still there kEngineKillDelay later. Safe from any thread; does nothing once the process was reaped.
    void terminate() override;

    // At quit: from now on no engine starts (launch fails); every engine still running is asked to stop,
    // killed when it has not ended after `grace`, and given up by the request reading it (so that a
    // descendant holding its pipes open cannot keep that request waiting). Returns once every engine was
    // reaped, or a little after the kill when one cannot be (a process that was launched and never
    // finished).
    static void stopAll(std::chrono::milliseconds grace);

    bool isRunning() const override;
    pid_t processId() const { return pid_; }

private:
    EngineProcess() = default;
    void reap(Output& output);
    // Signals the engine's process group, unless the engine was reaped (its id may be reused then).
    void signal(int number);
    // Makes finish() stop reading and reap at once.
    void abandon();
    void closeAll();
    bool hasEnded() const;

    pid_t pid_ = -1;
    int inputFd_ = -1;
    int outputFd_ = -1;
    int errorFd_ = -1;
    int endFd_ = -1;  // readable once the engine has ended (a pidfd); -1 where the system has none
    QByteArray input_;
    std::optional<std::chrono::milliseconds> timeLimit_;
    std::optional<qsizetype> outputLimit_;
    mutable std::mutex mutex_;
    // Guarded by mutex_:
    bool reaped_ = false;  // the pid may be reused once it is true
    int wakeFd_ = -1;      // finish() polls it; written when a stop is asked or the request abandoned
    bool stopAsked_ = false;
    bool abandoned_ = false;
};

}  // namespace quenmar
