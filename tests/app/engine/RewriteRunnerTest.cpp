// The single-shot frame through real engine processes: the one-request rule, cancellation, failures and
// large outputs on both pipes.

#include "EngineTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

namespace quenmar::test {
namespace {

using Result = Result<QByteArray, RewriteRunnerError>;

// Requests start real processes and the runner hands its result to a callback, so the tests block
// on a Collected until it arrives. The decoder passes standard output through unchanged, which
// lets a test compare exact bytes instead of a parsed payload.
class RewriteRunnerTest : public ::testing::Test {
protected:
    // Runs a single-shot request whose result is the raw standard output.
    void run(const std::shared_ptr<RewriteRunner>& runner, Collected<Result>& results,
             const QByteArray& input = "{}", const QStringList& arguments = {"rewrite-request"}) {
        RewriteRunner::SingleShotRequest request;
        request.arguments = arguments;
        // The input is captured by value because the request is moved into the runner, which may
        // ask for it after this function has returned.
        request.input = [input] { return input; };
        runner->runSingleShot<QByteArray>(
            std::move(request), [](const QByteArray& out) { return Result(out); }, results.handler());
    }

    Result runAndWait(const QByteArray& input = "{}") {
        Collected<Result> results;
        run(fake.runner, results, input);
        EXPECT_TRUE(results.waitFor());
        return results.first();
    }

    FakeEngineRunner fake;
};

TEST_F(RewriteRunnerTest, SendsArgumentsInputAndWorkingDirectoryAndReturnsOutput) {
    fake.engine.setScript(FakeEngineScript().whenAny().readInput().out("{\"replacementText\":\"hi\"}\n"));
    const Result result = runAndWait("{\"selectedText\":\"x\"}");
    ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
    // The final newline is kept: standard output is handed over untrimmed, unlike the standard
    // error used for failure messages.
    EXPECT_EQ(result.value(), "{\"replacementText\":\"hi\"}\n");

    const auto runs = fake.engine.runs();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].arguments, QStringList{"rewrite-request"});
    EXPECT_EQ(runs[0].input, QByteArray("{\"selectedText\":\"x\"}"));
    EXPECT_EQ(runs[0].workingDirectory, fake.root.path());
    EXPECT_EQ(runs[0].environment.value("QUENMAR_EMBEDDED"), "1");
}

TEST_F(RewriteRunnerTest, SecondRequestIsRefusedWhileASiblingRunsFreely) {
    // The branch is chosen by the arguments. The first request writes "started" once it has read
    // its input and then waits for "gate", so the test decides how long it stays in progress.
    fake.engine.setScript(FakeEngineScript()
                              .when({"rewrite-request"})
                              .readInput()
                              .touch(fake.engine.path("started"))
                              .waitForFile(fake.engine.path("gate"))
                              .out("first")
                              .when({"sibling"})
                              .readInput()
                              .out("sibling"));
    Collected<Result> first;
    run(fake.runner, first);
    ASSERT_TRUE(fake.engine.waitFor("started"));

    // Refused at once, on this thread.
    Collected<Result> second;
    run(fake.runner, second);
    // No waiting: the size is checked straight after run returns, so the refusal has to be
    // delivered before that.
    ASSERT_EQ(second.size(), 1u);
    ASSERT_FALSE(second.first().has_value());
    EXPECT_EQ(second.first().error(), RewriteRunnerError::alreadyRunning());
    EXPECT_EQ(second.first().error().message(),
              "Another Quenmar request is already in progress. Please wait for it to finish.");

    // The sibling keeps its own one-request state: it finishes while the first runner is still
    // held at the gate, and its end does not free that runner.
    const auto sibling = fake.runner->makeSibling();
    Collected<Result> siblingResult;
    run(sibling, siblingResult, "{}", {"sibling"});
    ASSERT_TRUE(siblingResult.waitFor());
    ASSERT_TRUE(siblingResult.first().has_value());
    EXPECT_EQ(siblingResult.first().value(), "sibling");
    EXPECT_TRUE(fake.runner->isRunning());

    fake.engine.open("gate");
    ASSERT_TRUE(first.waitFor());
    EXPECT_EQ(first.first().value(), "first");
    EXPECT_FALSE(fake.runner->isRunning());
}

TEST_F(RewriteRunnerTest, RunnerIsFreeWhenTheCompletionRuns) {
    fake.engine.setScript(FakeEngineScript().whenAny().readInput().err("no").exit(1));
    Collected<bool> freeInCompletion;
    RewriteRunner::SingleShotRequest request;
    request.arguments = {"rewrite-request"};
    // isRunning is read inside the completion itself, so the run must have been released before
    // the handler is called. The engine exits with 1, so it is the failure path that is checked.
    fake.runner->runSingleShot<QByteArray>(
        std::move(request), [](const QByteArray& out) { return Result(out); },
        [&](Result) { freeInCompletion.add(!fake.runner->isRunning()); });
    ASSERT_TRUE(freeInCompletion.waitFor());
    EXPECT_TRUE(freeInCompletion.first());
    // And a new request may start.
    EXPECT_TRUE(fake.runner->beginRun());
}

TEST_F(RewriteRunnerTest, CancelWhileTheEngineRunsEndsCancelled) {
    fake.engine.setScript(FakeEngineScript().whenAny().readInput().touch(fake.engine.path("started")).hang());
    Collected<Result> results;
    run(fake.runner, results);
    // Without this wait the cancel could land before the engine runs, which is the case of the
    // next test.
    ASSERT_TRUE(fake.engine.waitFor("started"));
    fake.runner->cancel();
    ASSERT_TRUE(results.waitFor());
    ASSERT_FALSE(results.first().has_value());
    EXPECT_EQ(results.first().error(), RewriteRunnerError::cancelled());
    EXPECT_EQ(results.first().error().message(), "Document summarization was cancelled.");

    // The cancel does not outlive its request.
    fake.engine.setScript(FakeEngineScript().whenAny().readInput().out("ok"));
    Collected<Result> next;
    // Nothing resets the runner between the two requests, so a cancel flag left over from the
    // first would end this one as cancelled.
    run(fake.runner, next);
    ASSERT_TRUE(next.waitFor());
    EXPECT_TRUE(next.first().has_value());
}

TEST_F(RewriteRunnerTest, CancelRightAfterStartEndsCancelledWhicheverComesFirst) {
    // The cancel lands before or after the process is attached; either way the hanging engine is stopped.
    fake.engine.setScript(FakeEngineScript().whenAny().readInput().hang());
    Collected<Result> results;
    run(fake.runner, results);
    fake.runner->cancel();
    ASSERT_TRUE(results.waitFor());
    EXPECT_EQ(results.first().error(), RewriteRunnerError::cancelled());
}

// Walks through the steps of a request by hand to fix their order: claim the runner, cancel, and
// only then launch and attach. The cancel finds no process to stop, so it has to be remembered and
// applied when one is attached.
TEST_F(RewriteRunnerTest, CancelBeforeAttachTerminatesTheProcessWhenAttached) {
    ASSERT_TRUE(fake.runner->beginRun());
    fake.runner->cancel();
    fake.engine.setScript(FakeEngineScript().whenAny().readInput().hang());
    EngineLaunch launch;
    launch.program = FakeEngine::executablePath();
    launch.workingDirectory = fake.root.path();
    launch.environment = fake.runner->configuredEnvironment(false, {}).value();
    launch.input = QByteArray("{}");
    QString error;
    const auto process = EngineProcess::launch(launch, &error);
    ASSERT_TRUE(process) << error.toStdString();
    // Has to come before finish: the engine hangs, so finish would not return unless attach had
    // stopped the process.
    fake.runner->attach(process);
    const EngineProcess::Output output = process->finish();
    EXPECT_TRUE(output.endedBySignal);
    // For a process ended by a signal, exitStatus holds the signal number rather than an exit
    // code.
    EXPECT_EQ(output.exitStatus, SIGTERM);
}

TEST_F(RewriteRunnerTest, CancelAfterTheEngineAnsweredStillEndsCancelled) {
    fake.engine.setScript(FakeEngineScript().whenAny().readInput().out("done"));
    Collected<Result> results;
    RewriteRunner::SingleShotRequest request;
    request.arguments = {"rewrite-request"};
    // Standard output ends (the engine has finished its work) before the cancel flag is checked.
    request.onStandardOutput = [&](QByteArrayView) { fake.runner->cancel(); };
    fake.runner->runSingleShot<QByteArray>(
        std::move(request), [](const QByteArray& out) { return Result(out); }, results.handler());
    ASSERT_TRUE(results.waitFor());
    // The engine answered properly with "done", yet the cancel wins and the answer is dropped.
    EXPECT_EQ(results.first().error(), RewriteRunnerError::cancelled());
}

TEST_F(RewriteRunnerTest, NonZeroExitFailsWithTrimmedStandardError) {
    struct Case {
        QByteArray standardError;
        // The payload carried by the error; when it is empty, message() falls back to the general
        // sentence in description.
        QString message;
        QString description;
    };
    // Blank, empty and undecodable standard error are treated alike. The bytes ff fe are not valid
    // UTF-8, and the readable word after them is not salvaged.
    const Case cases[] = {
        {"  \n\tThe model is not installed.\n\n", "The model is not installed.",
         "The model is not installed."},
        {" \n\t \n", "", "The rewrite failed."},
        {"", "", "The rewrite failed."},
        {"\xff\xfe broken", "", "The rewrite failed."},
    };
    for (const Case& c : cases) {
        // The engine also prints output, so it is the exit code that decides that the request
        // failed.
        fake.engine.setScript(
            FakeEngineScript().whenAny().readInput().out("{}").err(c.standardError).exit(1));
        const Result result = runAndWait();
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), RewriteRunnerError::failed(c.message));
        EXPECT_EQ(result.error().message(), c.description);
    }
}

TEST_F(RewriteRunnerTest, AMegabyteOnEveryPipeDoesNotBlock) {
    // 1 << 20 is 1,048,576 bytes, and 1 << 14 repeats of 64 bytes give the same amount. Standard
    // error gets that twice, before and after the input is read.
    const QByteArray input(1 << 20, 'i');
    // Standard error fills up before the engine reads its input: a runner that wrote first and drained
    // later would wait forever.
    fake.engine.setScript(FakeEngineScript()
                              .whenAny()
                              .errRepeat(1 << 14, QByteArray(64, 'e'))
                              .readInput()
                              .outRepeat(1 << 14, QByteArray(64, 'o'))
                              .errRepeat(1 << 14, QByteArray(64, 'e')));
    const Result result = runAndWait(input);
    ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
    EXPECT_EQ(result.value(), QByteArray(1 << 20, 'o'));
    ASSERT_EQ(fake.engine.runs().size(), 1);
    EXPECT_EQ(fake.engine.runs()[0].input, input);

    fake.engine.setScript(
        FakeEngineScript().whenAny().readInput().errRepeat(1 << 14, QByteArray(64, 'e')).exit(2));
    const Result failed = runAndWait(input);
    ASSERT_FALSE(failed.has_value());
    // Only the end of standard error makes the message.
    EXPECT_EQ(failed.error().payload(), QString(kEngineErrorTailBytes, 'e'));
}

TEST_F(RewriteRunnerTest, EngineThatExitsBeforeReadingItsInputFailsTheRequestOnly) {
    const QByteArray input(4 << 20, 'i');  // more than any pipe holds
    fake.engine.setScript(FakeEngineScript().whenAny().err("Quenmar: bad request\n").exit(3));
    // The engine is gone while part of the 4 MiB is still unwritten. Writing to a pipe without a
    // reader raises SIGPIPE, which by default ends the process, so the runner has to survive that
    // and still report the engine's own message rather than the failed write.
    Result result = runAndWait(input);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), RewriteRunnerError::failed("Quenmar: bad request"));

    // A clean exit that left the request unread is no answer either.
    fake.engine.setScript(FakeEngineScript().whenAny().closeInput().out("{}"));
    // The script sets no failing exit code and prints output, but the unread input makes it a
    // failure. The wording is left open: the kind and a non-empty payload are checked.
    result = runAndWait(input);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), RewriteRunnerError::Case::failed);
    EXPECT_FALSE(result.error().payload().isEmpty());
    EXPECT_FALSE(fake.runner->isRunning());
}

TEST_F(RewriteRunnerTest, NoDescriptorOrChildIsLeftBehindWhateverTheOutcome) {
    // Linux lists one entry per open descriptor in this directory. QDir::System is needed for
    // pipes and sockets, which QDir::Files alone would leave out.
    auto openDescriptors = [] {
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
    };
    struct Case {
        const char* name;
        FakeEngineScript script;
        bool cancel;
    };
    const Case cases[] = {
        {"answer", FakeEngineScript().whenAny().readInput().out("{}"), false},
        {"failure", FakeEngineScript().whenAny().readInput().err("no").exit(4), false},
        {"input left unread", FakeEngineScript().whenAny().closeInput().out("{}"), false},
        {"exit before reading", FakeEngineScript().whenAny().exit(0), false},
        {"killed by a signal",
         FakeEngineScript().whenAny().readInput().touch(fake.engine.path("started")).hang(), true},
    };
    ASSERT_TRUE(runAndWait().has_value());  // what the first request sets up once is not counted
    const qsizetype before = openDescriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.engine.setScript(c.script);
        Collected<Result> results;
        // 256 KiB is more than the 64 KiB a Linux pipe holds by default, so the cases that do not
        // read their input end with part of it unwritten.
        run(fake.runner, results, QByteArray(256 * 1024, 'x'));
        if (c.cancel) {
            // Only once the engine runs, so that it is a signal that ends it.
            ASSERT_TRUE(fake.engine.waitFor("started"));
            fake.runner->cancel();
        }
        ASSERT_TRUE(results.waitFor());
        // Counted as soon as the result is there, so the descriptors must be closed before the
        // completion runs.
        EXPECT_EQ(openDescriptors(), before);
        // Every engine was reaped: no child of ours is left, not even a zombie.
        int status = 0;
        // waitpid returns 0 while a child still runs and a process id for a zombie it collects; -1
        // with ECHILD means that there is no child at all.
        EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }

    // A launch that fails closes whatever it had opened.
    QTemporaryDir root;
    QFile notAProgram(root.filePath("quenmar-engine"));
    ASSERT_TRUE(notAProgram.open(QIODevice::WriteOnly));
    notAProgram.write("not a program");
    // Closed before the launch: Linux refuses to execute a file that is open for writing, and an
    // open descriptor would spoil the count below.
    notAProgram.close();
    notAProgram.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    RewriteRunner::Dependencies dependencies;
    dependencies.location.packagedEnginePath = notAProgram.fileName();
    dependencies.location.projectRoot = root.path();
    const auto unstartable = RewriteRunner::create(std::move(dependencies));
    Collected<Result> results;
    run(unstartable, results);
    ASSERT_TRUE(results.waitFor());
    EXPECT_FALSE(results.first().has_value());
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(RewriteRunnerTest, MissingEngineFailsBeforeAnyProcessStarts) {
    QTemporaryDir root;
    RewriteRunner::Dependencies dependencies;
    // The packaged path does not exist and the project root is a fresh, empty directory, so there
    // is no engine to find.
    dependencies.location.packagedEnginePath = root.filePath("missing/quenmar-engine");
    dependencies.location.projectRoot = root.path();
    const auto runner = RewriteRunner::create(std::move(dependencies));
    Collected<Result> results;
    run(runner, results);
    ASSERT_TRUE(results.waitFor());
    EXPECT_EQ(results.first().error(), RewriteRunnerError::invalidProjectRoot());
    EXPECT_EQ(
        results.first().error().message(),
        "Quenmar could not find its rewrite engine. Rebuild the development app or reinstall the packaged "
        "application.");
    EXPECT_EQ(fake.engine.runCount(), 0);
    EXPECT_FALSE(runner->isRunning());
}

TEST_F(RewriteRunnerTest, EngineThatCannotBeStartedFailsWithTheLaunchError) {
    QTemporaryDir root;
    const QString engine = root.filePath("quenmar-engine");
    QFile file(engine);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a program");
    file.close();
    // With the execute bit set the file passes as an engine, so the failure comes from starting it
    // and not from finding it, unlike in MissingEngineFailsBeforeAnyProcessStarts.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    RewriteRunner::Dependencies dependencies;
    dependencies.location.packagedEnginePath = engine;
    dependencies.location.projectRoot = root.path();
    const auto runner = RewriteRunner::create(std::move(dependencies));
    Collected<Result> results;
    run(runner, results);
    ASSERT_TRUE(results.waitFor());
    ASSERT_FALSE(results.first().has_value());
    EXPECT_EQ(results.first().error().kind(), RewriteRunnerError::Case::failed);
    // Only the prefix is compared; what follows is the reason for the failed launch.
    EXPECT_TRUE(results.first().error().payload().startsWith("Could not start the Quenmar engine: "));
    EXPECT_FALSE(runner->isRunning());
}

}  // namespace
}  // namespace quenmar::test
