#include "app/engine/EngineProcess.h"

#include "app/engine/EngineLimits.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <set>
#include <vector>

namespace quenmar {
namespace {

constexpr qsizetype kReadChunk = 64 * 1024;
// How long quitting waits for killed engines to be reaped before it gives up on them.
constexpr std::chrono::milliseconds kReapAfterKill{2000};

// Every engine launched and not yet reaped, so that quitting can end them.
struct LiveEngines {
    std::mutex mutex;
    std::condition_variable reaped;
    std::set<EngineProcess*> processes;
    bool stopping = false;  // no engine starts any more
};

LiveEngines& liveEngines() {
    // Never destroyed: engines may still be reaped while the program's statics go.
    static LiveEngines* const engines = new LiveEngines();
    return *engines;
}

void forget(EngineProcess* process) {
    LiveEngines& engines = liveEngines();
    std::lock_guard lock(engines.mutex);
    if (engines.processes.erase(process) > 0) engines.reaped.notify_all();
}

// Writing to a pipe whose reader has gone raises SIGPIPE, which would end the whole application. Ignore
// it once for the process (unless someone installed a handler) and take EPIPE as the write's error. The
// engine gets the default disposition back through the spawn attributes.
void ignoreBrokenPipe() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            ::sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGPIPE, &ignore, nullptr);
        }
    });
}

QString errorText(int error) {
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not be in buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Pipe ends at 0, 1 or 2 would be clobbered by the child's own redirections; keep ours above them.
bool raiseAboveStandardStreams(int& fd) {
    if (fd > 2) return true;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = moved;
    return moved >= 0;
}

bool makePipe(int ends[2]) {
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    if (!raiseAboveStandardStreams(ends[0]) || !raiseAboveStandardStreams(ends[1])) {
        closeFd(ends[0]);
        closeFd(ends[1]);
        return false;
    }
    return true;
}

void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Holds the byte strings that argv and envp point into.
struct CStrings {
    std::vector<QByteArray> storage;
    std::vector<char*> pointers;

    void add(QByteArray bytes) { storage.push_back(std::move(bytes)); }
    char* const* finish() {
        pointers.clear();
        for (QByteArray& bytes : storage) pointers.push_back(bytes.data());
        pointers.push_back(nullptr);
        return pointers.data();
    }
};

// A NUL cannot travel in an argument or a variable: the engine would receive a shortened text, which
// may name something else (another connection, another file).
bool fitsTheCommandLine(const EngineLaunch& launch) {
    const auto clean = [](const QString& text) { return !text.contains(QChar(u'\0')); };
    if (!clean(launch.program) || !clean(launch.workingDirectory)) return false;
    for (const QString& argument : launch.arguments) {
        if (!clean(argument)) return false;
    }
    for (auto it = launch.environment.cbegin(); it != launch.environment.cend(); ++it) {
        if (it.key().isEmpty() || it.key().contains(QLatin1Char('=')) || !clean(it.key()) ||
            !clean(it.value()))
            return false;
    }
    return true;
}

// A descriptor that becomes readable when the process ends (before it is reaped), or -1 where the
// system has none; finish() then looks every little while.
int openEndDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) return static_cast<int>(fd);
#endif
    (void)pid;
    return -1;
}

// Keeps only the end of standard error, starting at a character boundary: a whole standard error can be
// any size, and only its last lines say why the engine failed.
void appendTail(QByteArray& tail, QByteArrayView bytes) {
    tail.append(bytes);
    if (tail.size() > 2 * kEngineErrorTailBytes) tail.remove(0, tail.size() - kEngineErrorTailBytes);
}

void trimTail(QByteArray& tail) {
    if (tail.size() <= kEngineErrorTailBytes) return;
    qsizetype start = tail.size() - kEngineErrorTailBytes;
    // Continuation bytes of UTF-8 (10xxxxxx) never start a character.
    for (int skipped = 0; skipped < 3 && start < tail.size() && (uchar(tail[start]) & 0xC0) == 0x80;
         ++skipped)
        ++start;
    tail.remove(0, start);
}

}  // namespace

std::shared_ptr<EngineProcess> EngineProcess::launch(const EngineLaunch& launch, QString* error) {
    ignoreBrokenPipe();
    auto fail = [&](int code) -> std::shared_ptr<EngineProcess> {
        if (error) *error = QStringLiteral("Could not start the Quenmar engine: %1.").arg(errorText(code));
        return nullptr;
    };
    if (!fitsTheCommandLine(launch)) return fail(EINVAL);
    {
        LiveEngines& engines = liveEngines();
        std::lock_guard lock(engines.mutex);
        if (engines.stopping) {
            if (error) *error = QStringLiteral("Could not start the Quenmar engine: Quenmar is quitting.");
            return nullptr;
        }
    }
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) return fail(errno);

    int inputPipe[2] = {-1, -1};
    int outputPipe[2] = {-1, -1};
    int errorPipe[2] = {-1, -1};
    auto closePipes = [&] {
        for (int* ends : {inputPipe, outputPipe, errorPipe}) {
            closeFd(ends[0]);
            closeFd(ends[1]);
        }
    };
    if ((launch.input && !makePipe(inputPipe)) || !makePipe(outputPipe) || !makePipe(errorPipe)) {
        const int code = errno;
        closePipes();
        ::close(wakeFd);
        return fail(code);
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    if (launch.input) {
        ::posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);
    } else {
        ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    ::posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 1);
    ::posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 2);
    // Nothing else of ours reaches the engine: a stray pipe end held open there would keep another
    // request from ever seeing the end of its output.
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const QByteArray workingDirectory = QFile::encodeName(launch.workingDirectory);
    if (!workingDirectory.isEmpty())
        ::posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.constData());

    // The engine starts with no blocked signals and every disposition at its default (SIGPIPE included),
    // as the leader of a process group of its own: a stop reaches whatever it started too.
    sigset_t noSignals;
    sigset_t allSignals;
    ::sigemptyset(&noSignals);
    ::sigfillset(&allSignals);
    ::posix_spawnattr_setsigmask(&attributes, &noSignals);
    ::posix_spawnattr_setsigdefault(&attributes, &allSignals);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(&attributes,
                               POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    const QByteArray program = QFile::encodeName(launch.program);
    CStrings argv;
    argv.add(program);
    for (const QString& argument : launch.arguments) argv.add(argument.toUtf8());
    CStrings envp;
    for (auto it = launch.environment.cbegin(); it != launch.environment.cend(); ++it) {
        envp.add(it.key().toUtf8() + '=' + it.value().toUtf8());
    }

    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv.finish(), envp.finish());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        closePipes();
        ::close(wakeFd);
        return fail(spawned);
    }

    std::shared_ptr<EngineProcess> process(new EngineProcess());
    process->pid_ = pid;
    process->wakeFd_ = wakeFd;
    // Unreaped, the pid cannot have been reused, so this is our engine.
    process->endFd_ = openEndDescriptor(pid);
    // The child's ends are its own now.
    closeFd(inputPipe[0]);
    closeFd(outputPipe[1]);
    closeFd(errorPipe[1]);
    process->inputFd_ = inputPipe[1];
    process->outputFd_ = outputPipe[0];
    process->errorFd_ = errorPipe[0];
    if (launch.input) process->input_ = *launch.input;
    process->timeLimit_ = launch.timeLimit;
    process->outputLimit_ = launch.standardOutputLimit;

    LiveEngines& engines = liveEngines();
    std::lock_guard lock(engines.mutex);
    engines.processes.insert(process.get());
    // Quitting began while this one was being started: it goes the way of the others.
    if (engines.stopping) {
        process->signal(SIGKILL);
        process->abandon();
    }
    return process;
}

EngineProcess::~EngineProcess() {
    closeAll();
    closeFd(endFd_);
    {
        // finish() always reaps; this only guards against a process that was launched and then abandoned.
        std::lock_guard lock(mutex_);
        if (!reaped_ && pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            reaped_ = true;
        }
        closeFd(wakeFd_);
    }
    forget(this);
}

void EngineProcess::closeAll() {
    closeFd(inputFd_);
    closeFd(outputFd_);
    closeFd(errorFd_);
}

void EngineProcess::signal(int number) {
    std::lock_guard lock(mutex_);
    // The group bears the engine's id; while the engine is unreaped (also as a zombie) that id is still
    // ours, so the signal cannot reach anyone else's processes.
    if (!reaped_ && pid_ > 0) ::kill(-pid_, number);
}

void EngineProcess::abandon() {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    if (wakeFd_ >= 0) ::eventfd_write(wakeFd_, 1);
}

void EngineProcess::terminate() {
    std::lock_guard lock(mutex_);
    if (reaped_ || pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    stopAsked_ = true;
    if (wakeFd_ >= 0) ::eventfd_write(wakeFd_, 1);
}

bool EngineProcess::hasEnded() const {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno != EINTR;
    return info.si_pid != 0;
}

void EngineProcess::stopAll(std::chrono::milliseconds grace) {
    LiveEngines& engines = liveEngines();
    std::unique_lock lock(engines.mutex);
    engines.stopping = true;
    for (EngineProcess* process : engines.processes) process->signal(SIGTERM);
    if (engines.reaped.wait_for(lock, grace, [&] { return engines.processes.empty(); })) return;
    for (EngineProcess* process : engines.processes) {
        process->signal(SIGKILL);
        process->abandon();
    }
    engines.reaped.wait_for(lock, kReapAfterKill, [&] { return engines.processes.empty(); });
}

EngineProcess::Output EngineProcess::finish(const Handlers& handlers) {
    using Clock = std::chrono::steady_clock;
    Output output;
    qsizetype written = 0;
    auto inputDone = [&] {
        closeFd(inputFd_);
        if (handlers.inputWritten) handlers.inputWritten();
    };
    if (inputFd_ >= 0) {
        setNonBlocking(inputFd_);
        if (input_.isEmpty()) inputDone();
    } else if (handlers.inputWritten) {
        handlers.inputWritten();
    }
    setNonBlocking(outputFd_);
    setNonBlocking(errorFd_);

    // Deadlines: the time limit (until a stop is under way), the kill of an engine asked to stop, and the
    // end of reading once the engine has ended.
    const Clock::time_point started = Clock::now();
    std::optional<Clock::time_point> limitAt;
    if (timeLimit_) limitAt = started + *timeLimit_;
    std::optional<Clock::time_point> killAt;
    bool killed = false;
    std::optional<Clock::time_point> readUntil;
    auto stop = [&](QString why) {
        if (!output.limitExceeded) output.limitExceeded = std::move(why);
        if (!killAt) {
            signal(SIGTERM);
            killAt = Clock::now() + kEngineKillDelay;
        }
    };

    qsizetype lineBytes = 0;  // of the line in progress, when a handler takes standard output
    QByteArray chunk(kReadChunk, Qt::Uninitialized);
    // Reads what is there now; returns false at the end of the stream (or when it is no longer wanted).
    auto drain = [&](int fd, bool isOutput) {
        for (;;) {
            const ssize_t n = ::read(fd, chunk.data(), static_cast<size_t>(chunk.size()));
            if (n > 0) {
                const QByteArrayView bytes(chunk.constData(), n);
                if (!isOutput) {
                    appendTail(output.standardError, bytes);
                } else if (handlers.standardOutput) {
                    const qsizetype lastBreak = bytes.lastIndexOf('\n');
                    lineBytes = lastBreak >= 0 ? n - lastBreak - 1 : lineBytes + n;
                    if (outputLimit_ && lineBytes > *outputLimit_) {
                        stop(engineOutputLimitMessage(*outputLimit_));
                        return false;
                    }
                    handlers.standardOutput(bytes);
                } else {
                    if (outputLimit_ && output.standardOutput.size() + n > *outputLimit_) {
                        stop(engineOutputLimitMessage(*outputLimit_));
                        return false;
                    }
                    output.standardOutput.append(bytes);
                }
                if (n < chunk.size()) return true;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            return false;  // end of stream, or an error that ends it
        }
    };

    // Until both outputs reached their end and the engine has ended (an engine may close its outputs
    // and go on running: the time limit and a stop still reach it).
    bool ended = false;
    while (outputFd_ >= 0 || errorFd_ >= 0 || inputFd_ >= 0 || !ended) {
        bool abandoned = false;
        {
            std::lock_guard lock(mutex_);
            abandoned = abandoned_;
            if (stopAsked_ && !killAt) killAt = Clock::now() + kEngineKillDelay;
        }
        // Quitting killed the engine; whatever still holds its pipes open is not waited for.
        if (abandoned) break;
        if (!ended && endFd_ < 0) ended = hasEnded();
        Clock::time_point now = Clock::now();
        if (ended && !readUntil) readUntil = now + kEngineReadAfterExit;
        if (ended && outputFd_ < 0 && errorFd_ < 0 && inputFd_ < 0) break;
        if (readUntil && now >= *readUntil) break;
        if (limitAt && !killAt && !ended && now >= *limitAt) stop(engineTimeLimitMessage(*timeLimit_));
        if (killAt && !killed && !ended && Clock::now() >= *killAt) {
            signal(SIGKILL);
            killed = true;
        }

        std::optional<Clock::time_point> next = readUntil;
        auto sooner = [&](Clock::time_point at) {
            if (!next || at < *next) next = at;
        };
        if (limitAt && !killAt && !ended) sooner(*limitAt);
        if (killAt && !killed && !ended) sooner(*killAt);
        int timeout = -1;
        if (next) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(wait, 0, 60000));
        }
        // Without an end descriptor the engine's end is seen by looking every little while.
        if (!ended && endFd_ < 0 && (timeout < 0 || timeout > 50)) timeout = 50;

        pollfd fds[5];
        nfds_t count = 0;
        int outputIndex = -1, errorIndex = -1, inputIndex = -1, wakeIndex = -1, endIndex = -1;
        if (outputFd_ >= 0) {
            outputIndex = static_cast<int>(count);
            fds[count++] = {outputFd_, POLLIN, 0};
        }
        if (errorFd_ >= 0) {
            errorIndex = static_cast<int>(count);
            fds[count++] = {errorFd_, POLLIN, 0};
        }
        if (inputFd_ >= 0) {
            inputIndex = static_cast<int>(count);
            fds[count++] = {inputFd_, POLLOUT, 0};
        }
        if (wakeFd_ >= 0) {
            wakeIndex = static_cast<int>(count);
            fds[count++] = {wakeFd_, POLLIN, 0};
        }
        if (!ended && endFd_ >= 0) {
            endIndex = static_cast<int>(count);
            fds[count++] = {endFd_, POLLIN, 0};
        }
        const int ready = ::poll(fds, count, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0) continue;
        if (wakeIndex >= 0 && fds[wakeIndex].revents != 0) {
            eventfd_t value = 0;
            ::eventfd_read(wakeFd_, &value);
        }
        if (endIndex >= 0 && fds[endIndex].revents != 0) ended = true;
        if (outputIndex >= 0 && fds[outputIndex].revents != 0 && !drain(outputFd_, true)) closeFd(outputFd_);
        if (errorIndex >= 0 && fds[errorIndex].revents != 0 && !drain(errorFd_, false)) closeFd(errorFd_);
        if (inputIndex >= 0 && fds[inputIndex].revents != 0) {
            for (;;) {
                const ssize_t n = ::write(inputFd_, input_.constData() + written,
                                          static_cast<size_t>(input_.size() - written));
                if (n > 0) {
                    written += n;
                    if (written == input_.size()) {
                        inputDone();
                        break;
                    }
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                // EPIPE: the engine closed its input or exited before reading all of it.
                output.inputError = QStringLiteral("The Quenmar engine stopped reading its input: %1.")
                                        .arg(errorText(n < 0 ? errno : EPIPE));
                closeFd(inputFd_);
                break;
            }
        }
    }
    // Whatever the engine left holding its output after a stop goes with it, before the reap gives its id
    // away. After a plain exit its descendants are left alone.
    const bool stopped = killAt.has_value() || output.limitExceeded.has_value();
    if (stopped && (outputFd_ >= 0 || errorFd_ >= 0)) signal(SIGKILL);
    closeAll();
    trimTail(output.standardError);
    reap(output);
    closeFd(endFd_);
    input_.clear();
    return output;
}

void EngineProcess::reap(Output& output) {
    // Wait without reaping first, so that terminate() never signals a pid that was already reused.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    int status = 0;
    pid_t result;
    {
        std::lock_guard lock(mutex_);
        while ((result = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        closeFd(wakeFd_);
        output.stopAsked = stopAsked_ || abandoned_;
    }
    {
        LiveEngines& engines = liveEngines();
        std::lock_guard lock(engines.mutex);
        if (engines.stopping) output.stopAsked = true;
    }
    forget(this);
    if (result < 0) {
        output.exitStatus = -1;
    } else if (WIFEXITED(status)) {
        output.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        output.exitStatus = WTERMSIG(status);
        output.endedBySignal = true;
    }
}

bool EngineProcess::isRunning() const {
    std::lock_guard lock(mutex_);
    return !reaped_;
}

}  // namespace quenmar
