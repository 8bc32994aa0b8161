// Extension runs through real engine processes: joined reads, change generations, failure texts and
// streamed runs.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace extension_run_test {
namespace {

using Result = Result<QString, ExtensionRunError>;

// Each test gets a fresh fake engine and runner, so run counts and generations start at zero.
class ExtensionRunTest : public ::testing::Test {
protected:
    // Turns the asynchronous call into a blocking one for tests that need just the outcome. The
    // defaults describe a plain run: no input, no secrets, and output dropped when the run fails.
    Result runAndWait(const QStringList& arguments, std::optional<QByteArray> input = std::nullopt,
                      ConnectionSecrets secrets = {}, bool keepOutputOnFailure = false) {
        Collected<Result> results;
        fake.runner->runExtension(arguments, std::move(input), std::move(secrets), keepOutputOnFailure,
                                  results.handler());
        EXPECT_TRUE(results.waitFor());
        return results.first();
    }

    FakeEngineRunner fake;
};

TEST_F(ExtensionRunTest, IdenticalReadsInFlightShareOneProcessAndEveryWaiterGetsTheResultInOrder) {
    // The gate keeps the first process alive while the other two calls are made. Without it the
    // process could end early, and a later call would rightly start another one.
    fake.engine.setScript(FakeEngineScript()
                              .when({"pg", "list", "--json"})
                              .touch(fake.engine.path("started"))
                              .waitForFile(fake.engine.path("gate"))
                              .out("  {\"connections\":[]}\n"));
    // Completions may arrive on a thread other than the test's, so the order is recorded under a
    // lock.
    std::mutex orderMutex;
    std::vector<int> order;
    Collected<Result> results;
    for (int i = 0; i < 3; ++i) {
        fake.runner->runExtension({"pg", "list", "--json"}, std::nullopt, {}, false, [&, i](Result result) {
            {
                std::lock_guard guard(orderMutex);
                order.push_back(i);
            }
            // The result is added after the index is recorded, so once three results are counted
            // the order is complete and can be read without the lock.
            results.add(std::move(result));
        });
    }
    ASSERT_TRUE(fake.engine.waitFor("started"));
    fake.engine.open("gate");
    ASSERT_TRUE(results.waitFor(3));
    for (const Result& result : results.values()) {
        ASSERT_TRUE(result.has_value());
        // The engine wrote leading spaces and a final newline; callers get the text trimmed.
        EXPECT_EQ(result.value(), "{\"connections\":[]}");
    }
    // Waiters are answered in the order in which they asked.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(fake.engine.runCount(), 1);
    // Joined reads carry no stored secrets.
    EXPECT_FALSE(fake.engine.runs()[0].environment.contains("QUENMAR_CONNECTION_SECRETS"));

    // Once the run is over, the next read starts its own.
    EXPECT_TRUE(runAndWait({"pg", "list", "--json"}).has_value());
    // The gate file still exists from the first run, so this second process passes straight
    // through it.
    EXPECT_EQ(fake.engine.runCount(), 2);
}

// Each row makes two reads and counts the processes they cost, which tells sharing from not
// sharing even though both reads return the same text.
TEST_F(ExtensionRunTest, WhichReadsShareAProcess) {
    // A first read is held in flight; something happens; a second read is made. Reads and changes are told
    // apart by their second word.
    struct Case {
        const char* name;
        QStringList first;
        QStringList change;  // run to its end between the two reads, when given
        bool advanceEpoch;
        QStringList second;
        bool onSibling;
        // Processes used by the two reads alone: 1 when the second joined the first, 2 when it
        // started its own. A change run in between is added separately.
        int readProcesses;
    };
    const QStringList pgList{"pg", "list", "--json"};
    const QStringList catalogue{"extensions"};
    // A second read joins when its words, its system's generation and its runner all match those
    // of the read in flight. The catalogue lists all systems, so a change of "es" separates two
    // catalogue reads but not two "pg" reads. "influx" is not a counted system and separates
    // neither.
    const Case cases[] = {
        {"identical reads", pgList, {}, false, pgList, false, 1},
        {"other words", pgList, {}, false, {"pg", "list"}, false, 2},
        {"after a change of the system", pgList, {"pg", "remove", "a", "--json"}, false, pgList, false, 2},
        {"after a change of another system", pgList, {"es", "add", "a", "--json"}, false, pgList, false, 1},
        {"catalogue after any counted change", catalogue, {"es", "add", "a"}, false, catalogue, false, 2},
        {"catalogue after an InfluxDB change", catalogue, {"influx", "add", "a"}, false, catalogue, false, 1},
        {"after the read epoch moved", pgList, {}, true, pgList, false, 2},
        {"on a sibling runner", pgList, {}, false, pgList, true, 2},
    };
    // A sibling uses the same fake engine but shares no reads in flight with the runner it came
    // from.
    const auto sibling = fake.runner->makeSibling();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row left the gate open. If it stayed open, the first read could end before
        // the second is made and nothing would be in flight to join.
        QFile::remove(fake.engine.path("gate"));
        // Both kinds of read wait at the gate, while changes fall to the last rule and finish at
        // once. That lets a change run to its end while the first read is still held.
        fake.engine.setScript(FakeEngineScript()
                                  .when({"extensions"})
                                  .waitForFile(fake.engine.path("gate"))
                                  .out("{}")
                                  .when({"pg", "list", "..."})
                                  .waitForFile(fake.engine.path("gate"))
                                  .out("{}")
                                  .whenAny()
                                  .out("{}"));
        // The engine's run count goes on growing from row to row, so each row measures the
        // difference.
        const int before = fake.engine.runCount();
        Collected<Result> reads;
        fake.runner->runExtension(c.first, std::nullopt, {}, false, reads.handler());
        if (!c.change.isEmpty()) {
            // Waiting here makes the change complete, with both of its advances done, before the
            // second read is made.
            EXPECT_TRUE(runAndWait(c.change).has_value());
        }
        // Moving the epoch makes reads already in flight too old to join, without a change of any
        // system.
        if (c.advanceEpoch) fake.runner->advanceReadEpoch();
        (c.onSibling ? sibling : fake.runner)
            ->runExtension(c.second, std::nullopt, {}, false, reads.handler());
        // Opened after the second call, so both reads were made while the first was still held.
        fake.engine.open("gate");
        ASSERT_TRUE(reads.waitFor(2));
        for (const Result& result : reads.values()) {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(result.value(), "{}");
        }
        // For the row with "pg remove" this is 2 reads plus 1 change, so 3 processes; for the row
        // with "es add" it is 1 shared read plus 1 change, so 2.
        EXPECT_EQ(fake.engine.runCount() - before, c.readProcesses + (c.change.isEmpty() ? 0 : 1));
    }
}

// Joined callers share a failure just as they share an answer: one process ends with status 1, and
// each of the three gets its message.
TEST_F(ExtensionRunTest, AFailedJoinedReadFailsEveryCallerOnce) {
    // The engine fails only after the gate opens, so all three callers have joined by then.
    fake.engine.setScript(FakeEngineScript()
                              .whenAny()
                              .waitForFile(fake.engine.path("gate"))
                              .err("Quenmar: the server is down\n")
                              .exit(1));
    std::mutex mutex;
    std::vector<int> calls;
    Collected<Result> results;
    for (int i = 0; i < 3; ++i) {
        fake.runner->runExtension({"redis", "list", "--json"}, std::nullopt, {}, false,
                                  [&, i](Result result) {
                                      {
                                          std::lock_guard guard(mutex);
                                          calls.push_back(i);
                                      }
                                      results.add(std::move(result));
                                  });
    }
    fake.engine.open("gate");
    ASSERT_TRUE(results.waitFor(3));
    for (const Result& result : results.values()) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message(), "Quenmar: the server is down");
    }
    // The exact list shows both the order and that no caller was answered twice.
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(fake.engine.runCount(), 1);
}

TEST_F(ExtensionRunTest, ReadsWithInputOrSecretsAreNeverJoined) {
    // Each process holds at the gate, so the plain read is still in flight when the other two are
    // made and would be there to join.
    fake.engine.setScript(FakeEngineScript()
                              .whenAny()
                              .readInput()
                              .touch(fake.engine.path("started"))
                              .waitForFile(fake.engine.path("gate"))
                              .out("ok"));
    Collected<Result> results;
    fake.runner->runExtension({"pg", "list", "--json"}, std::nullopt, {}, false, results.handler());
    ASSERT_TRUE(fake.engine.waitFor("started"));
    // The words equal those of the read in flight; the input alone keeps this one apart, since the
    // answer may depend on it.
    fake.runner->runExtension({"pg", "list", "--json"}, QByteArray("{}"), {}, false, results.handler());
    // Secrets alone separate a read too. Joining it to the first would give its caller an answer
    // made without them.
    fake.runner->runExtension({"pg", "list", "--json"}, std::nullopt, {{"pg/main", "s3cret"}}, false,
                              results.handler());
    fake.engine.open("gate");
    ASSERT_TRUE(results.waitFor(3));
    EXPECT_EQ(fake.engine.runCount(), 3);
}

// A change advances its system's generation when it starts and again when it ends. A read made in
// between therefore matches neither the reads from before nor those from after, and no caller is
// handed a state older than its request.
TEST_F(ExtensionRunTest, AReadDuringAChangeDoesNotJoinAReadFromBeforeIt) {
    fake.engine.setScript(FakeEngineScript()
                              .when({"pg", "list", "--json"})
                              .touch(fake.engine.path("read-started"))
                              .waitForFile(fake.engine.path("read-gate"))
                              .out("[]")
                              .when({"pg", "add", "..."})
                              .touch(fake.engine.path("add-started"))
                              .waitForFile(fake.engine.path("add-gate"))
                              .out("{}"));
    Collected<Result> before;
    fake.runner->runExtension({"pg", "list", "--json"}, std::nullopt, {}, false, before.handler());
    ASSERT_TRUE(fake.engine.waitFor("read-started"));
    // The text is the read epoch, a dot, and the number of advances of the system named by the
    // first word.
    EXPECT_EQ(fake.runner->readGeneration({"pg", "list", "--json"}), "0.0");

    Collected<Result> change;
    fake.runner->runExtension({"pg", "add", "main", "--json"}, std::nullopt, {}, false, change.handler());
    ASSERT_TRUE(fake.engine.waitFor("add-started"));
    // The change has started but not ended, so one of its two advances has been counted.
    EXPECT_EQ(fake.runner->readGeneration({"pg", "list", "--json"}), "0.1");
    // Another system's reads are unaffected; the catalogue counts every system.
    EXPECT_EQ(fake.runner->readGeneration({"es", "list"}), "0.0");
    // The catalogue's number is moved by a change of any counted system, here by "pg".
    EXPECT_EQ(fake.runner->readGeneration({"extensions"}), "0.1");

    Collected<Result> during;
    // This read belongs to generation "0.1" while the one in flight began at "0.0", so it must not
    // join.
    fake.runner->runExtension({"pg", "list", "--json"}, std::nullopt, {}, false, during.handler());
    // The read during the change started an engine of its own.
    QDeadlineTimer deadline(10000);
    while (fake.engine.runCount() < 3 && !deadline.hasExpired()) QThread::msleep(1);
    // The three are the first read, the change and the read during it. The count is polled because
    // the "read-started" file already exists from the first read and cannot announce another.
    EXPECT_EQ(fake.engine.runCount(), 3);

    // The change is released alone; both reads stay held behind their own gate.
    fake.engine.open("add-gate");
    ASSERT_TRUE(change.waitFor());
    // The end of the change adds the second advance, so later reads will not join the one made
    // while it ran.
    EXPECT_EQ(fake.runner->readGeneration({"pg", "list", "--json"}), "0.2");
    fake.runner->advanceReadEpoch();
    // Moving the epoch changes the number before the dot and leaves the system's count at 2. The
    // system's word alone is enough to ask for its generation.
    EXPECT_EQ(fake.runner->readGeneration({"pg"}), "1.2");
    fake.engine.open("read-gate");
    ASSERT_TRUE(before.waitFor());
    ASSERT_TRUE(during.waitFor());
}

TEST_F(ExtensionRunTest, ChangeCompletionSeesTheSecondAdvance) {
    fake.engine.setScript(FakeEngineScript().whenAny().out("{}"));
    Collected<QString> generation;
    // The generation is read inside the completion itself. If the second advance came after it, a
    // caller that refreshes from its completion could join a read begun while the change was still
    // running.
    fake.runner->runExtension({"knowledge", "website", "settings", "--json"}, std::nullopt, {}, false,
                              [&](Result) { generation.add(fake.runner->readGeneration({"knowledge"})); });
    ASSERT_TRUE(generation.waitFor());
    EXPECT_EQ(generation.first(), "0.2");
    // "influx" is no counted system.
    EXPECT_TRUE(runAndWait({"influx", "remove", "x"}).has_value());
    // The finished run of "influx" moved nothing, so the catalogue still shows the two advances of
    // the knowledge change.
    EXPECT_EQ(fake.runner->readGeneration({"extensions"}), "0.2");
}

// How a finished run becomes a text. Status 0 gives the trimmed standard output. Otherwise the
// trimmed standard error is the message, unless keepOutputOnFailure is set and there is output,
// which then counts as the result.
TEST_F(ExtensionRunTest, FailureTexts) {
    struct Case {
        const char* name;
        QByteArray standardOutput;
        QByteArray standardError;
        int exitStatus;
        bool keepOutputOnFailure;
        // Whether the caller gets a value. This can be true for a failed process: a kept report
        // with status 2 arrives as a success.
        bool ok;
        QString text;
    };
    // The test for a report looks at the raw output before trimming: " \n " is not empty, so it is
    // kept and then trimmed to the empty text. A prefix with nothing after it, in either case of
    // letters, is treated like silence.
    const Case cases[] = {
        {"success is trimmed", "\n  {\"ok\":true} \n", "", 0, false, true, "{\"ok\":true}"},
        {"non-UTF-8 success is empty", "\xff\xfe", "", 0, false, true, ""},
        {"standard error is the message", "{}", "  connection refused\n", 1, false, false,
         "connection refused"},
        {"silent failure", "", "", 1, false, false, "The extension failed without saying why."},
        {"bare prefix counts as silent", "", "Quenmar:   \n", 1, false, false,
         "The extension failed without saying why."},
        {"prefix in other case too", "", "quenmar:\n", 1, false, false,
         "The extension failed without saying why."},
        {"prefix with text is kept", "", "Quenmar: no such connection\n", 1, false, false,
         "Quenmar: no such connection"},
        {"standard error that is not UTF-8 says nothing", "", "\xff\xfe", 1, false, false,
         "The extension failed without saying why."},
        {"report kept on failure", "{\"report\":1}\n", "failed", 2, true, true, "{\"report\":1}"},
        {"report not kept", "{\"report\":1}\n", "failed", 2, false, false, "failed"},
        {"white space counts as a report", " \n ", "failed", 2, true, true, ""},
        {"no report to keep", "", "failed", 2, true, false, "failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.engine.setScript(
            FakeEngineScript().whenAny().out(c.standardOutput).err(c.standardError).exit(c.exitStatus));
        const Result result =
            runAndWait({"pg", "test", "main", "--json"}, std::nullopt, {}, c.keepOutputOnFailure);
        ASSERT_EQ(result.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(result.value(), c.text);
        } else {
            // The error holds either an extension failure or a runner error; an engine that ran
            // and failed gives the former.
            ASSERT_TRUE(result.error().failure());
            EXPECT_EQ(*result.error().failure(), ExtensionFailure::failed(c.text));
            EXPECT_EQ(result.error().message(), c.text);
        }
    }
}

// Input reaches the engine byte for byte, and an engine that cannot be found is reported as the
// runner's own error instead of being reworded as an extension failure.
TEST_F(ExtensionRunTest, InputIsWrittenAndMissingEngineIsPassedOnAsItIs) {
    fake.engine.setScript(FakeEngineScript().whenAny().readInput().out("ok"));
    ASSERT_TRUE(runAndWait({"secrets", "forget"}, QByteArray("[\"pg/a\"]")).has_value());
    EXPECT_EQ(fake.engine.runs()[0].input, QByteArray("[\"pg/a\"]"));
    EXPECT_EQ(fake.engine.runs()[0].arguments, (QStringList{"secrets", "forget"}));

    RewriteRunner::Dependencies dependencies;
    // Nothing exists at this path, so the runner has no engine to start.
    dependencies.location.packagedEnginePath = fake.root.filePath("nothing-here");
    dependencies.location.projectRoot = fake.root.path();
    const auto runner = RewriteRunner::create(std::move(dependencies));
    Collected<Result> results;
    runner->runExtension({"extensions"}, std::nullopt, {}, false, results.handler());
    ASSERT_TRUE(results.waitFor());
    ASSERT_TRUE(results.first().error().runnerError());
    EXPECT_EQ(*results.first().error().runnerError(), RewriteRunnerError::invalidProjectRoot());
}

// Process arguments end at the first NUL, so "a", NUL, "b" would arrive as "a". The run is refused
// before a process starts.
TEST_F(ExtensionRunTest, ATextWithANulIsNeverCutShortOnItsWayToTheEngine) {
    // The engine would have received "a" and removed another connection.
    const QString name = QString("a") + QChar(u'\0') + QString("b");
    const Result removed = runAndWait({"pg", "remove", name, "--json"});
    ASSERT_FALSE(removed.has_value());
    EXPECT_EQ(removed.error().message(), "Could not start the Quenmar engine: Invalid argument.");

    AppConfiguration configuration = fake.runner->configuration();
    // The configuration also reaches the engine, so a NUL in the model has to stop a run whose own
    // words hold none.
    configuration.model = QString("gemma") + QChar(u'\0') + QString("3");
    fake.runner->setConfiguration(configuration);
    const Result listed = runAndWait({"pg", "test", "main", "--json"});
    ASSERT_FALSE(listed.has_value());
    EXPECT_EQ(listed.error().message(), "Could not start the Quenmar engine: Invalid argument.");
    // Neither attempt got as far as starting a process.
    EXPECT_EQ(fake.engine.runCount(), 0);
}

// Lines are put together from the output however it is cut into pieces: the last one arrives as
// "{"type":"prog" and then the rest. The empty line is dropped, and the final text is the result
// line although a progress line follows it.
TEST_F(ExtensionRunTest, StreamedRunHandsOverEveryLineAndEndsWithTheLastResultLine) {
    fake.engine.setScript(FakeEngineScript()
                              .whenAny()
                              .readInput()
                              .out("{\"type\":\"progress\",\"n\":1}\n\n")
                              .sleepMs(5)
                              .out("{\"type\":\"result\",\"ok\":true}\n{\"type\":\"prog")
                              .sleepMs(5)
                              .out("ress\",\"n\":2}\n"));
    Collected<QString> lines;
    Collected<Result> results;
    // Set from the callback that hands over the process. Checking it once the result is in
    // requires that callback to come before the completion.
    bool started = false;
    fake.runner->runExtensionStreaming(
        {"prom", "index-build", "--json"}, QByteArray("{}"), {}, lines.handler(),
        [&](std::shared_ptr<RunningEngine> process) { started = process != nullptr; }, results.handler());
    ASSERT_TRUE(results.waitFor());
    EXPECT_TRUE(started);
    ASSERT_TRUE(results.first().has_value());
    EXPECT_EQ(results.first().value(), "{\"type\":\"result\",\"ok\":true}");
    EXPECT_EQ(lines.values(),
              (std::vector<QString>{"{\"type\":\"progress\",\"n\":1}", "{\"type\":\"result\",\"ok\":true}",
                                    "{\"type\":\"progress\",\"n\":2}"}));
}

// Lines are handed over as they came, with their spaces, while the final text is trimmed: "
// {"ok":1} " gives the result "{"ok":1}". Progress lines never become the result, so a run with
// nothing else ends in the empty text.
TEST_F(ExtensionRunTest, StreamedRunResults) {
    struct Case {
        const char* name;
        QByteArray standardOutput;
        QByteArray standardError;
        int exitStatus;
        std::vector<QString> lines;
        bool ok;
        QString text;
    };
    const Case cases[] = {
        {"only progress: the empty text",
         "{\"type\":\"progress\"}\n",
         "",
         0,
         {"{\"type\":\"progress\"}"},
         true,
         ""},
        {"a line that is not UTF-8 is not handed over",
         "\xff\xfe\n {\"ok\":1} \n",
         "",
         0,
         {" {\"ok\":1} "},
         true,
         "{\"ok\":1}"},
        {"a result that is not UTF-8 is the empty text", "\xff\xfe", "", 0, {}, true, ""},
        {"failure with the engine's words",
         "{\"ok\":1}\n",
         " index busy \n",
         3,
         {"{\"ok\":1}"},
         false,
         "index busy"},
        {"a bare prefix says nothing",
         "",
         "QUENMAR:  ",
         1,
         {},
         false,
         "The engine stopped without saying why."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.engine.setScript(
            FakeEngineScript().whenAny().out(c.standardOutput).err(c.standardError).exit(c.exitStatus));
        Collected<QString> lines;
        Collected<Result> results;
        fake.runner->runExtensionStreaming({"prom", "index-build", "--json"}, std::nullopt, {},
                                           lines.handler(), {}, results.handler());
        ASSERT_TRUE(results.waitFor());
        // Lines are handed over for failed runs as well, in the order written.
        EXPECT_EQ(lines.values(), c.lines);
        ASSERT_EQ(results.first().has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(results.first().value(), c.text);
        } else {
            // A silent streamed run has its own wording, different from that of a plain extension
            // run.
            EXPECT_EQ(results.first().error().message(), c.text);
        }
    }
}

// The caller's handle on the process is its way to stop a streamed run. The stop shows up as an
// ordinary failure, through the same completion.
TEST_F(ExtensionRunTest, StreamedRunStoppedThroughItsProcessFails) {
    fake.engine.setScript(FakeEngineScript()
                              .whenAny()
                              .out("{\"type\":\"progress\"}\n")
                              .touch(fake.engine.path("started"))
                              .hang());
    Collected<std::shared_ptr<RunningEngine>> processes;
    Collected<Result> results;
    fake.runner->runExtensionStreaming({"knowledge", "rebuild", "docs"}, std::nullopt, {}, {},
                                       processes.handler(), results.handler());
    ASSERT_TRUE(processes.waitFor());
    // The engine has to be past its output and hanging before it is stopped, so that the stop is
    // what ends the run.
    ASSERT_TRUE(fake.engine.waitFor("started"));
    processes.first()->terminate();
    ASSERT_TRUE(results.waitFor());
    ASSERT_FALSE(results.first().has_value());
    EXPECT_EQ(results.first().error().message(), "The engine stopped without saying why.");
    // The change advanced its system at the start and at the end.
    EXPECT_EQ(fake.runner->readGeneration({"knowledge"}), "0.2");
}

}  // namespace
}  // namespace extension_run_test
}  // namespace quenmar::test
