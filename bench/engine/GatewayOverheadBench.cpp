// The gateway's own cost per request: the median time from starting a request to holding its decoded
// result, against a fake engine that answers at once, minus the median bare start of the same executable
// (spawn, read its output to the end, reap).

#include "app/engine/RewriteRunner.h"
#include "fake-engine/FakeEngine.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

extern char** environ;

using namespace quenmar;
using Clock = std::chrono::steady_clock;

namespace {

// Sorts its own copy, so the caller's samples keep their order. For an even count it takes the
// upper of the two middle values: of 400 samples, the one at index 200.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The baseline: starts the program with plain system calls, drains its output and reaps it, with
// nothing of the gateway in between.
double bareStart(const QByteArray& program) {
    const auto start = Clock::now();
    int pipeEnds[2];
    // Close-on-exec keeps the original pipe ends out of the child. The copy that dup2 puts on
    // descriptor 1 does not inherit the flag and stays open as its output.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return 0;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    // The same argument as in gatewayRequest(), so that both ways start the executable alike.
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("rewrite-request"), nullptr};
    pid_t pid = -1;
    ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    char buffer[4096];
    // Ends when the last write end is closed. The parent has closed its own by now; had it kept
    // it, read() would wait for ever after the child's exit.
    while (::read(pipeEnds[0], buffer, sizeof buffer) > 0) {
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Turns the asynchronous request into a blocking one. The caller waits without running an event
// loop, so the completion has to arrive on another thread. The handlers use these locals by
// reference, which holds because the function does not return before `finished` is set.
double gatewayRequest(const std::shared_ptr<RewriteRunner>& runner) {
    using Result = Result<QString, RewriteRunnerError>;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    const auto start = Clock::now();
    RewriteRunner::SingleShotRequest request;
    request.arguments = {QStringLiteral("rewrite-request")};
    request.input = [] {
        return QJsonDocument(QJsonObject{{QStringLiteral("selectedText"), QStringLiteral("Hello there")}})
            .toJson(QJsonDocument::Compact);
    };
    runner->runSingleShot<QString>(
        std::move(request),
        [](const QByteArray& out) -> Result {
            // Decoding happens inside the measured time, as the figure runs up to the decoded
            // result.
            const QJsonDocument document = QJsonDocument::fromJson(out);
            if (!document.isObject()) return RewriteRunnerError::failed(QStringLiteral("undecodable"));
            return document.object().value(QStringLiteral("replacementText")).toString();
        },
        [&](Result result) {
            // A failed request is reported but still sets `finished`, or the wait below would
            // never end.
            if (!result.has_value())
                std::fprintf(stderr, "request failed: %s\n", qPrintable(result.error().message()));
            std::lock_guard guard(mutex);
            finished = true;
            // Notified with the mutex held: the waiter cannot return and destroy `done` until this
            // call is over.
            done.notify_one();
        });
    std::unique_lock guard(mutex);
    // The condition also covers a completion that came before the wait began.
    done.wait(guard, [&] { return finished; });
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 400;

    test::FakeEngine engine;
    qunsetenv("QUENMAR_FAKE_ENGINE_RECORD_DIR");  // recording would only add the fake's own file writes
    engine.setScript(
        test::FakeEngineScript().whenAny().readInput().out("{\"replacementText\":\"Hi there\"}\n"));
    // An empty directory serves as project root and is removed when main() ends.
    QTemporaryDir root;
    RewriteRunner::Dependencies dependencies;
    dependencies.location.packagedEnginePath = test::FakeEngine::executablePath();
    dependencies.location.projectRoot = root.path();
    const auto runner = RewriteRunner::create(std::move(dependencies));
    // The very executable the gateway starts, so that subtracting the bare start removes the
    // program's own cost.
    const QByteArray program = test::FakeEngine::executablePath().toLocal8Bit();

    // Unrecorded rounds first, so that costs of the first starts, such as loading the executable
    // from disk, stay out of the samples.
    for (int i = 0; i < 30; ++i) {
        bareStart(program);
        gatewayRequest(runner);
    }
    std::vector<double> bare;
    std::vector<double> gateway;
    // Interleaved, so that both see the same machine load.
    for (int i = 0; i < rounds; ++i) {
        bare.push_back(bareStart(program));
        gateway.push_back(gatewayRequest(runner));
    }
    const double bareMedian = median(bare);
    const double gatewayMedian = median(gateway);
    std::printf("rounds: %d\n", rounds);
    std::printf("bare process start (median):   %.3f ms\n", bareMedian);
    std::printf("gateway request (median):      %.3f ms\n", gatewayMedian);
    // A difference of two medians, not the median of paired differences: 2.7 ms against 1.2 ms
    // gives 1.5 ms.
    std::printf("gateway overhead per request:  %.3f ms (target < 2 ms)\n", gatewayMedian - bareMedian);
    return 0;
}
