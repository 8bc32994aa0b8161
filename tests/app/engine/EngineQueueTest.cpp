// Quitting: the queue's shutdown ends every running engine (asked first, killed when it will not stop,
// given up when a descendant holds its pipes), lets every request finish, and joins its threads; no engine
// starts afterwards. Shutdown is final for the whole program, so it runs in a child process of its own.

#include "EngineTestSupport.h"
#include "app/engine/EngineQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>

namespace quenmar::test {
namespace {

int openDescriptors() {
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Threads of the queue, which carry its name.
int queueThreads() {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "quenmar-engine") ++count;
    }
    return count;
}

bool processIsGone(qint64 pid) {
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::_Exit(1);
}

// Runs in the child process; exits 0 when everything held.
[[noreturn]] void quitWhileEnginesRun() {
    FakeEngineRunner fake;
    fake.engine.setScript(FakeEngineScript()
                              .when({"rewrite-request"})
                              .readInput()
                              .touch(fake.engine.path("hanging"))
                              .hang()
                              .when({"pg", "add", "main", "--json"})
                              .ignoreTerm()
                              .touch(fake.engine.path("stubborn"))
                              .hang()
                              .when({"pg", "list", "--json"})
                              .holdPipes(fake.engine.path("holder"))
                              .touch(fake.engine.path("held"))
                              .hang());
    // Warm up, so that what the first request sets up once is not counted as left behind.
    Collected<std::optional<PlainWebStatus>> warmUp;
    fake.runner->plainWebStatus(true, warmUp.handler());
    if (!warmUp.waitFor()) fail("the warm-up query did not finish");
    const int descriptorsBefore = openDescriptors();
    if (queueThreads() == 0) fail("the queue's threads cannot be told apart");

    Collected<Result<QByteArray, RewriteRunnerError>> single;
    RewriteRunner::SingleShotRequest request;
    request.arguments = {"rewrite-request"};
    request.input = [] { return QByteArray("{}"); };
    fake.runner->runSingleShot<QByteArray>(
        std::move(request), [](const QByteArray& out) { return Result<QByteArray, RewriteRunnerError>(out); },
        single.handler());
    Collected<Result<QString, ExtensionRunError>> extensions;
    fake.runner->runExtension({"pg", "add", "main", "--json"}, std::nullopt, {}, false, extensions.handler());
    fake.runner->runExtension({"pg", "list", "--json"}, std::nullopt, {}, false, extensions.handler());
    for (const char* name : {"hanging", "stubborn", "held", "holder"}) {
        if (!fake.engine.waitFor(name)) fail("an engine did not start");
    }
    QFile holderFile(fake.engine.path("holder"));
    if (!holderFile.open(QIODevice::ReadOnly)) fail("no holder pid");
    const qint64 holder = holderFile.readAll().toLongLong();
    holderFile.close();
    const QList<FakeEngineRun> runs = fake.engine.runs();
    if (runs.size() != 4) fail("not four engine runs");

    QElapsedTimer timer;
    timer.start();
    EngineQueue::shutdown(std::chrono::milliseconds(300));
    const qint64 elapsed = timer.elapsed();
    ::kill(static_cast<pid_t>(holder), SIGKILL);

    // The stubborn engine held out for the grace, then was killed; nothing waited for the holder.
    if (elapsed < 300) fail("shutdown did not give the engines their grace");
    if (elapsed > 10000) fail("shutdown did not return promptly");
    // Every request has finished, with a failure, and every engine is reaped.
    if (single.size() != 1 || single.first().has_value()) fail("the single-shot request did not fail");
    if (fake.runner->isRunning()) fail("the runner stayed busy");
    if (extensions.size() != 2) fail("an extension run did not finish");
    for (const auto& result : extensions.values()) {
        if (result.has_value()) fail("an extension run succeeded");
    }
    for (const FakeEngineRun& run : runs) {
        if (!processIsGone(run.pid)) fail("an engine process is still there");
    }
    if (openDescriptors() != descriptorsBefore) fail("descriptors were left open");
    if (queueThreads() != 0) fail("a thread of the queue is still there");

    // No engine starts any more; requests still complete, at once.
    Collected<Result<QString, ExtensionRunError>> late;
    fake.runner->runExtension({"extensions"}, std::nullopt, {}, false, late.handler());
    if (late.size() != 1 || late.first().has_value()) fail("a request after quitting did not fail at once");
    if (late.first().error().message() != "Could not start the Quenmar engine: Quenmar is quitting.")
        fail("a request after quitting has the wrong text");
    if (fake.engine.runCount() != 4) fail("an engine started after quitting");
    EngineQueue::shutdown();  // a second call returns at once
    fake.removeFiles();
    std::_Exit(0);
}

// The application's own quit is enough: its event loop ends, and with it every engine.
[[noreturn]] void quitTheApplicationWhileAnEngineRuns() {
    FakeEngineRunner fake;
    fake.engine.setScript(FakeEngineScript().whenAny().touch(fake.engine.path("hanging")).hang());
    Collected<Result<QString, ExtensionRunError>> results;
    fake.runner->runExtension({"pg", "remove", "main", "--json"}, std::nullopt, {}, false, results.handler());
    if (!fake.engine.waitFor("hanging")) fail("the engine did not start");
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    if (results.size() != 1 || results.first().has_value()) fail("the run did not end with a failure");
    if (!processIsGone(fake.engine.runs().first().pid)) fail("the engine process is still there");
    fake.removeFiles();
    std::_Exit(0);
}

TEST(EngineQueueDeathTest, QuittingEndsEveryEngineAndJoinsTheThreads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quitWhileEnginesRun(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quenmar::test

namespace quenmar::test {
namespace {

TEST(EngineQueueDeathTest, TheApplicationsQuitEndsTheEngines) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quitTheApplicationWhileAnEngineRuns(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quenmar::test

namespace quenmar::test {
namespace {

// The hooks run first, while the engines still run; a removed hook does not run.
[[noreturn]] void shutdownRunsItsHooksFirst() {
    FakeEngineRunner fake;
    fake.engine.setScript(FakeEngineScript().whenAny().touch(fake.engine.path("hanging")).hang());
    Collected<Result<QString, ExtensionRunError>> results;
    fake.runner->runExtension({"pg", "list", "--json"}, std::nullopt, {}, false, results.handler());
    if (!fake.engine.waitFor("hanging")) fail("the engine did not start");
    const qint64 pid = fake.engine.runs().value(0).pid;
    int ran = 0;
    bool engineRanMeanwhile = false;
    EngineQueue::addBeforeShutdown([&] {
        ++ran;
        engineRanMeanwhile = !processIsGone(pid) && results.size() == 0;
    });
    const int removed = EngineQueue::addBeforeShutdown([&] { ran += 10; });
    EngineQueue::removeBeforeShutdown(removed);
    EngineQueue::shutdown(std::chrono::milliseconds(300));
    if (ran != 1) fail("the hooks did not run exactly as added");
    if (!engineRanMeanwhile) fail("the hook ran after the engines were stopped");
    if (results.size() != 1 || !processIsGone(pid)) fail("the engine was not stopped after the hooks");
    fake.removeFiles();
    std::_Exit(0);
}

TEST(EngineQueueDeathTest, ShutdownRunsItsHooksBeforeStoppingEngines) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(shutdownRunsItsHooksFirst(), ::testing::ExitedWithCode(0), "");
}

TEST(EngineQueueTest, StuckBackgroundWorkLeavesRoomForSingleShotRequests) {
    // More stuck background work than the queue has threads.
    struct Stuck {
        std::mutex mutex;
        std::condition_variable changed;
        size_t started = 0;
        size_t finished = 0;
        bool released = false;
    };
    const auto stuck = std::make_shared<Stuck>();
    const size_t total = EngineQueue::kMaximumThreads + 8;
    for (size_t i = 0; i < total; ++i) {
        EngineQueue::run(
            [stuck] {
                std::unique_lock lock(stuck->mutex);
                ++stuck->started;
                stuck->changed.notify_all();
                stuck->changed.wait(lock, [&] { return stuck->released; });
                ++stuck->finished;
                stuck->changed.notify_all();
            },
            EngineQueue::Lane::background);
    }
    const auto ran = std::make_shared<Collected<bool>>();
    EngineQueue::run([ran] { ran->add(true); }, EngineQueue::Lane::singleShot);
    EXPECT_TRUE(ran->waitFor(1, std::chrono::seconds(5)));
    {
        std::unique_lock lock(stuck->mutex);
        // Background work took its share of the threads and no more.
        EXPECT_TRUE(stuck->changed.wait_for(lock, std::chrono::seconds(5), [&] {
            return stuck->started == EngineQueue::kBackgroundThreads;
        }));
        EXPECT_EQ(stuck->started, EngineQueue::kBackgroundThreads);
        stuck->released = true;
        stuck->changed.notify_all();
        // Once released, the rest runs too.
        EXPECT_TRUE(stuck->changed.wait_for(lock, std::chrono::seconds(10),
                                            [&] { return stuck->finished == total; }));
    }
}

}  // namespace
}  // namespace quenmar::test
