#pragma once

// One engine process with its three pipes. Both output pipes are drained while the process runs and the
// input is written in the same loop, so neither side can block the other whatever the volumes; the
// process is always reaped. The engine never takes our signals down: a closed input pipe is an error of
// the request, not SIGPIPE.

#include "app/engine/EngineEnvironment.h"
#include "app/engine/RunningEngine.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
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
};

class EngineProcess final : public RunningEngine {
public:
    struct Output {
        // The exit code, or the signal number when a signal ended the process.
        int exitStatus = 0;
        bool endedBySignal = false;
        QByteArray standardOutput;  // empty when a standard-output handler took the bytes
        QByteArray standardError;
        // Set when the input could not be written whole (the engine closed its input or exited first).
        std::optional<QString> inputError;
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

    // Asks the process to stop (SIGTERM). Safe from any thread; does nothing once the process was reaped.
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
    void signal(int number);
    // Makes finish() stop reading and reap at once.
    void abandon();
    void closeAll();

    pid_t pid_ = -1;
    int inputFd_ = -1;
    int outputFd_ = -1;
    int errorFd_ = -1;
    QByteArray input_;
    mutable std::mutex mutex_;
    bool reaped_ = false;  // guarded by mutex_; the pid may be reused once it is true
    int abandonFd_ = -1;   // guarded by mutex_ (finish() polls it); readable once abandoned
};

}  // namespace quenmar
