// Engines that misbehave never keep a request, the runner or the queue waiting: a cancel ends any request
// within 5 s whatever the engine does; runs that nobody can stop end at their time limit; output is
// bounded; only the end of standard error makes a message.

#include "EngineTestSupport.h"
#include "app/engine/AssistSession.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <signal.h>

#include <optional>
#include <thread>

namespace quenmar::test {
namespace {

using Holder = FakeEngineScript::Holder;
using SingleShotResult = Result<QByteArray, RewriteRunnerError>;
using ExtensionResult = Result<QString, ExtensionRunError>;

// Runs a single-shot request whose result is the raw standard output.
void runRaw(const std::shared_ptr<RewriteRunner>& runner, const QStringList& arguments,
            std::function<void(SingleShotResult)> completion, bool unattended = false) {
    // Skips the decoding that real requests do: the decoder passes the bytes on, so tests compare
    // exactly what the engine wrote.
    RewriteRunner::SingleShotRequest request;
    request.arguments = arguments;
    request.input = [] { return QByteArray("{}"); };
    // Marks a request that nobody is there to cancel, which puts it under the unattended time
    // limit.
    request.unattended = unattended;
    runner->runSingleShot<QByteArray>(
        std::move(request), [](const QByteArray& out) { return SingleShotResult(out); },
        std::move(completion));
}

// Kills the descendants a test's engines left behind (escaped ones are beyond the runner's reach).
struct Leftovers {
    QList<qint64> pids;
    // Runs in the destructor so that the processes are killed even when a failed ASSERT leaves the
    // test early.
    ~Leftovers() {
        for (qint64 pid : pids) {
            // The check matters because kill treats 0 as the caller's own process group and -1 as
            // all processes it may signal. A pid that could not be read must not become either.
            if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
};

// Each case blocks the end of a request in its own way: an engine that will not exit, or a
// descendant that keeps the output pipes open so that end of file never comes.
TEST(HostileEngineTest, ACancelEndsAnyRequestWithinFiveSecondsAndFreesTheRunner) {
    FakeEngineRunner fake;
    // A plain child ends on SIGTERM, a stubborn one ignores it, and an escaped one has left the
    // engine's process group, so a signal to the group misses it.
    enum class Child { none, plain, stubborn, escaped };
    struct Case {
        const char* name;
        bool ignoresTerm;
        bool closesOutputs;
        Child child;  // a descendant holding the output pipes
    };
    const Case cases[] = {
        {"hangs", false, false, Child::none},
        {"ignores SIGTERM", true, false, Child::none},
        {"closes its outputs and hangs ignoring SIGTERM", true, true, Child::none},
        {"a child holds the pipes", false, false, Child::plain},
        {"ignores SIGTERM and so does the child holding the pipes", true, false, Child::stubborn},
        {"a child out of the engine's process group holds the pipes", false, false, Child::escaped},
    };
    // Every case at once, each on a runner of its own.
    FakeEngineScript script;
    // One script serves all the cases. Each request's single word, "case-0" to "case-5", picks its
    // behaviour.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString word = QStringLiteral("case-%1").arg(i);
        script.when({word}).readInput();
        // Set up before the started file is written, so a cancel that waits for that file cannot
        // arrive while SIGTERM would still work.
        if (cases[i].ignoresTerm) script.ignoreTerm();
        if (cases[i].child != Child::none) {
            script.holdPipes(fake.engine.path(word + "-holder"),
                             cases[i].child == Child::plain      ? Holder::plain
                             : cases[i].child == Child::stubborn ? Holder::stubborn
                                                                 : Holder::escaped);
        }
        if (cases[i].closesOutputs) script.closeOutputs();
        // The last step before hanging: once this file exists, the misbehaviour of the case is in
        // place.
        script.touch(fake.engine.path(word + "-started")).hang();
    }
    fake.engine.setScript(script);

    // Declared after the fake engine and so destroyed before it, which ends the remaining
    // processes before the engine's files go.
    Leftovers leftovers;
    std::vector<std::shared_ptr<RewriteRunner>> runners;
    // The completion handlers keep plain pointers to these objects. Holding each by unique_ptr
    // keeps its address fixed while the vectors grow.
    std::vector<std::unique_ptr<Collected<SingleShotResult>>> results;
    std::vector<std::unique_ptr<QElapsedTimer>> sinceCancel;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A cancel acts on a runner's own requests, so separate siblings let each case be
        // cancelled and checked alone.
        runners.push_back(fake.runner->makeSibling());
        results.push_back(std::make_unique<Collected<SingleShotResult>>());
        sinceCancel.push_back(std::make_unique<QElapsedTimer>());
        Collected<SingleShotResult>* collected = results.back().get();
        QElapsedTimer* timer = sinceCancel.back().get();
        runRaw(runners.back(), {QStringLiteral("case-%1").arg(i)},
               [collected, timer](SingleShotResult result) {
                   // Adds the time since the cancel to the error text, so a failing check prints
                   // how long that case took.
                   result = result.has_value() ? result
                                               : SingleShotResult(RewriteRunnerError::failed(
                                                     result.error().message() +
                                                     QStringLiteral(" after %1 ms").arg(timer->elapsed())));
                   collected->add(std::move(result));
               });
    }
    // All engines have to be up and misbehaving before the first cancel. Otherwise a slow start
    // would be counted against the cancel, or the cancel would meet an engine not yet in the state
    // under test.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString word = QStringLiteral("case-%1").arg(i);
        ASSERT_TRUE(fake.engine.waitFor(word + "-started")) << cases[i].name;
        if (cases[i].child != Child::none) {
            ASSERT_TRUE(fake.engine.waitFor(word + "-holder")) << cases[i].name;
            leftovers.pids << writtenPid(fake.engine, word + "-holder");
        }
    }
    // All cancels go out together, so the waits for stubborn engines overlap instead of adding up.
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Started before the cancel because the completion reads this timer, perhaps before cancel
        // returns.
        sinceCancel[i]->start();
        runners[i]->cancel();
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(results[i]->waitFor(1, std::chrono::seconds(5)));
        // The timer still runs while earlier cases are checked, so the value is an upper bound on
        // how long this one took.
        EXPECT_LT(sinceCancel[i]->elapsed(), 5000);
        ASSERT_FALSE(results[i]->first().has_value());
        // Compared by its beginning because the handler appended the elapsed time.
        EXPECT_TRUE(
            results[i]->first().error().message().startsWith(RewriteRunnerError::cancelled().message()))
            << results[i]->first().error().message().toStdString();
        EXPECT_FALSE(runners[i]->isRunning());
    }
    // The engines were reaped and what they started ended with them, unless it left their group.
    for (const FakeEngineRun& run : fake.engine.runs()) EXPECT_TRUE(processEnded(run.pid));
    // The pids were stored just for cases with a child, so they need an index of their own: cases
    // 3, 4 and 5 use pids 0, 1 and 2.
    for (size_t i = 0, holder = 0; i < std::size(cases); ++i) {
        if (cases[i].child == Child::none) continue;
        const qint64 pid = leftovers.pids[static_cast<qsizetype>(holder++)];
        if (cases[i].child == Child::escaped) {
            // The escaped child is still alive and holding the pipes, which shows that the request
            // ended without waiting for them to close.
            EXPECT_FALSE(processEnded(pid)) << cases[i].name;
        } else {
            // These are the engine's children, not the test's, so their end cannot be waited for
            // directly and is polled for a short while.
            EXPECT_TRUE(waitUntilEnded(pid, std::chrono::seconds(2))) << cases[i].name;
        }
    }
}

// Once the engine has exited, its answer counts as complete even though the pipes never reach end
// of file. The single-shot and the extension path are both tried.
TEST(HostileEngineTest, AnAnswerIsNotHeldBackByAChildThatKeepsThePipesOpen) {
    FakeEngineRunner fake;
    fake.engine.setScript(FakeEngineScript()
                              .when({"rewrite-request"})
                              .readInput()
                              .out("{\"answer\":1}")
                              .holdPipes(fake.engine.path("holder-1"), Holder::stubborn)
                              .exit(0)
                              .when({"pg", "add", "a", "--json"})
                              .out("{\"answer\":1}")
                              .holdPipes(fake.engine.path("holder-2"), Holder::stubborn)
                              .exit(0));
    Leftovers leftovers;
    QElapsedTimer timer;
    timer.start();
    Collected<SingleShotResult> result;
    runRaw(fake.runner, {"rewrite-request"}, result.handler());
    Collected<ExtensionResult> extension;
    fake.runner->runExtension({"pg", "add", "a", "--json"}, std::nullopt, {}, false, extension.handler());
    ASSERT_TRUE(result.waitFor(1, std::chrono::seconds(5)));
    ASSERT_TRUE(extension.waitFor(1, std::chrono::seconds(5)));
    // The timer covers both requests, so neither may have waited for its holder.
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_TRUE(result.first().has_value());
    EXPECT_EQ(result.first().value(), "{\"answer\":1}");
    EXPECT_EQ(extension.first().value(), "{\"answer\":1}");
    EXPECT_FALSE(fake.runner->isRunning());
    // The engines answered and exited; what they left running is theirs, not stopped by the runner.
    for (const char* holder : {"holder-1", "holder-2"}) {
        ASSERT_TRUE(fake.engine.waitFor(holder));
        // Noted before the check, so the process is killed at the end even if the check fails.
        leftovers.pids << writtenPid(fake.engine, holder);
        // A living holder proves that the answers did not arrive because the pipes were closed.
        EXPECT_FALSE(processEnded(leftovers.pids.last()));
    }
}

// Each kind of request without a caller's stop meets an engine that hangs, some also ignoring
// SIGTERM or closing their outputs. All must end at the limit, each reporting it in its own form.
TEST(HostileEngineTest, RunsThatNobodyCanStopEndAtTheirTimeLimit) {
    FakeEngineRunner fake;
    EngineLimits limits;
    // One second keeps the test short and appears in the expected message as "1 second".
    limits.unattendedRun = std::chrono::milliseconds(1000);
    const auto runner = fake.makeRunner(limits);
    fake.engine.setScript(FakeEngineScript()
                              .when({"pg", "list", "--json"})
                              .hang()
                              .when({"plain-web-status", "..."})
                              .ignoreTerm()
                              .hang()
                              .when({"source-status", "..."})
                              .ignoreTerm()
                              .closeOutputs()
                              .hang()
                              .when({"ask-file", "..."})
                              .out("partial")
                              .hang()
                              .when({"unattended"})
                              .readInput()
                              .hang()
                              .when({"knowledge", "load", "docs"})
                              .touch(fake.engine.path("streaming"))
                              .hang()
                              .when({"conversations", "list"})
                              .hang());
    const QString limitText = "The Quenmar engine did not finish within 1 second, so it was stopped.";
    QElapsedTimer timer;
    timer.start();
    Collected<ExtensionResult> extension;
    runner->runExtension({"pg", "list", "--json"}, std::nullopt, {}, false, extension.handler());
    Collected<std::optional<PlainWebStatus>> web;
    runner->plainWebStatus(true, web.handler());
    Collected<std::optional<AssistSourceStatus>> source;
    runner->sourceStatus("pg", "main", source.handler());
    Collected<AskFileOutcome> file;
    runner->readAskFile("/tmp/notes/report.txt", file.handler());
    Collected<SingleShotResult> single;
    // The last argument marks the request as unattended; without it no limit would end the run.
    runRaw(runner, {"unattended"}, single.handler(), true);
    // A streamed run has its caller's Stop: no time limit.
    Collected<std::shared_ptr<RunningEngine>> engines;
    Collected<ExtensionResult> streamed;
    runner->runExtensionStreaming({"knowledge", "load", "docs"}, std::nullopt, {}, {}, engines.handler(),
                                  streamed.handler());
    // The saved conversations' store runs on its own queue's thread.
    std::optional<Result<QByteArray, ConversationsRunError>> stored;
    // This call blocks until the store's run ends, so it needs its own thread to overlap with the
    // others.
    std::thread store([&] { stored = runner->runConversations("list", std::nullopt, std::nullopt); });

    // The limit, the kill of those that ignore SIGTERM, and some room.
    const auto bound = std::chrono::milliseconds(1000) + kEngineKillDelay + std::chrono::seconds(2);
    ASSERT_TRUE(extension.waitFor(1, bound));
    ASSERT_TRUE(web.waitFor(1, bound));
    ASSERT_TRUE(source.waitFor(1, bound));
    ASSERT_TRUE(file.waitFor(1, bound));
    ASSERT_TRUE(single.waitFor(1, bound));
    // Joining first makes the result complete and visible here without a lock.
    store.join();
    // All these engines hang, so an end before 1000 ms would mean that something other than the
    // limit stopped them.
    EXPECT_GE(timer.elapsed(), 1000);
    ASSERT_TRUE(stored && !stored->has_value());
    EXPECT_EQ(stored->error().message(), "Conversations could not be used: " + limitText);
    EXPECT_EQ(extension.first().error().message(), limitText);
    // The two status requests have no place for an error text, so the limit shows as no status at
    // all.
    EXPECT_FALSE(web.first().has_value());
    EXPECT_FALSE(source.first().has_value());
    // The engine had already written "partial", but the cut-off text is not passed on as the
    // file's contents.
    ASSERT_TRUE(std::holds_alternative<AskFileFailure>(file.first()));
    // The message names the file without its folders, followed by the reason.
    EXPECT_EQ(std::get<AskFileFailure>(file.first()).message(), "report.txt could not be read: " + limitText);
    EXPECT_EQ(single.first().error(), RewriteRunnerError::failed(limitText));
    EXPECT_FALSE(runner->isRunning());

    // Well past the limit the streamed run is still going, so the limit does not apply to it; its
    // own handle ends it below.
    EXPECT_EQ(streamed.size(), 0u);
    ASSERT_TRUE(engines.waitFor());
    engines.first()->terminate();
    ASSERT_TRUE(streamed.waitFor(1, std::chrono::seconds(5)));
    EXPECT_FALSE(streamed.first().has_value());
    for (const FakeEngineRun& run : fake.engine.runs()) EXPECT_TRUE(processEnded(run.pid));
}

// The limit applies to all output of a single-shot or a plain extension run, but to each line of a
// streamed one. In the streamed extension run it is the endless line of "x" that crosses it, not
// the progress line before.
TEST(HostileEngineTest, OutputPastTheLimitFailsTheRequestAndEndsTheEngine) {
    FakeEngineRunner fake;
    EngineLimits limits;
    // 1 << 20 is 1048576 bytes, which the message gives as 1 MB.
    limits.standardOutputBytes = 1 << 20;
    const auto runner = fake.makeRunner(limits);
    const QString limitText = "The Quenmar engine's answer was larger than 1 MB, so it was stopped.";
    // The chat writes 32768 progress lines of 39 bytes, 1277952 bytes in all. That is more than
    // the limit of 1048576, so counting the whole stream would fail it, while no single line comes
    // near.
    fake.engine.setScript(
        FakeEngineScript()
            .when({"single"})
            .readInput()
            .ignoreTerm()
            .outForever("0123456789abcdef")
            .when({"pg", "list", "--json"})
            .outForever("{\"rows\":[]}\n")
            .when({"knowledge", "load", "docs"})
            .out("{\"type\":\"progress\"}\n")
            .outForever("x")
            .when({"assist-chat"})
            .readInput()
            .outRepeat(1 << 15, "{\"type\":\"progress\",\"status\":\"reading\"}\n")
            .out("{\"answer\":\"done\",\"status\":{},\"evidence\":{\"excerpted\":false,\"matchedTerms\":[],"
                 "\"totalLines\":1},\"turns\":[],\"compactedTurnCount\":0}"));
    Collected<SingleShotResult> single;
    runRaw(runner, {"single"}, single.handler());
    Collected<ExtensionResult> extension;
    runner->runExtension({"pg", "list", "--json"}, std::nullopt, {}, false, extension.handler());
    Collected<ExtensionResult> streamed;
    runner->runExtensionStreaming({"knowledge", "load", "docs"}, std::nullopt, {}, {}, {},
                                  streamed.handler());
    // A streamed reply is bounded line by line: many lines are fine.
    const auto chatRunner = runner->makeSibling();
    Collected<Result<AssistAnswer, RewriteRunnerError>> chat;
    // Must succeed on the same limits that stop the other three, on a sibling so that its run
    // stays apart from theirs.
    chatRunner->runAssistChat(AssistSession(), "q", AnswerDetail::normal, {}, chat.handler());

    // Generous: a loaded machine slows the four engines flooding at once.
    const auto bound = kEngineKillDelay + std::chrono::seconds(30);
    ASSERT_TRUE(single.waitFor(1, bound));
    ASSERT_TRUE(extension.waitFor(1, bound));
    ASSERT_TRUE(streamed.waitFor(1, bound));
    ASSERT_TRUE(chat.waitFor(1, bound));
    EXPECT_EQ(single.first().error(), RewriteRunnerError::failed(limitText));
    EXPECT_EQ(extension.first().error().message(), limitText);
    EXPECT_EQ(streamed.first().error().message(), limitText);
    // The answer line comes after more than the limit in progress lines, so reaching it shows that
    // the count starts again with each line.
    ASSERT_TRUE(chat.first().has_value()) << chat.first().error().message().toStdString();
    EXPECT_EQ(chat.first().value().text, "done");
    EXPECT_FALSE(runner->isRunning());
    // Includes the engine that ignores SIGTERM while flooding, which therefore has to be killed.
    for (const FakeEngineRun& run : fake.engine.runs()) EXPECT_TRUE(processEnded(run.pid));

    // The real limit is far above any answer, and it holds.
    fake.engine.setScript(FakeEngineScript().whenAny().readInput().outForever("0123456789abcdef"));
    // Uses the fixture's default runner, so the limit met here is the built-in one, and the
    // expected text is made from the same default value.
    Collected<SingleShotResult> unbounded;
    runRaw(fake.runner, {"single"}, unbounded.handler());
    ASSERT_TRUE(unbounded.waitFor(1, std::chrono::seconds(60)));
    EXPECT_EQ(unbounded.first().error(),
              RewriteRunnerError::failed(engineOutputLimitMessage(EngineLimits().standardOutputBytes)));
}

// Standard error is kept as a tail of bounded size, so the last words survive however much comes
// before them. Both kinds of run have to cut it alike.
TEST(HostileEngineTest, OnlyTheEndOfAHugeStandardErrorMakesTheMessage) {
    FakeEngineRunner fake;
    // 1 MiB of two-byte characters, so that a cut by bytes alone would fall inside one.
    fake.engine.setScript(FakeEngineScript()
                              .whenAny()
                              .readInput()
                              .errRepeat(1 << 19, "\xc3\xa9")
                              .err("\nThe last words.\n")
                              .exit(1));
    Collected<SingleShotResult> single;
    runRaw(fake.runner, {"single"}, single.handler());
    Collected<ExtensionResult> extension;
    fake.runner->runExtension({"pg", "add", "a", "--json"}, std::nullopt, {}, false, extension.handler());
    ASSERT_TRUE(single.waitFor());
    ASSERT_TRUE(extension.waitFor());
    const QString message = single.first().error().payload();
    EXPECT_TRUE(message.endsWith("\nThe last words.")) << message.size();
    // Starting with a whole character shows that a cut inside a pair of bytes drops the stray half
    // instead of turning it into a replacement character.
    EXPECT_TRUE(message.startsWith(QString::fromUtf8("\xc3\xa9")));
    EXPECT_LE(message.toUtf8().size(), kEngineErrorTailBytes);
    // Trimming the final newline takes one byte and dropping half a character at the cut at most
    // one more, so the text stays within 3 bytes of the bound. A larger gap would mean that more
    // was thrown away than needed.
    EXPECT_GE(message.toUtf8().size(), kEngineErrorTailBytes - 3);
    EXPECT_EQ(extension.first().error().message(), message);
}

}  // namespace
}  // namespace quenmar::test
