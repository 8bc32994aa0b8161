// The knowledge read commands and the streamed load through real engine processes (the scripted fake).

#include "app/knowledge/core/KnowledgeExtension.h"

#include "app/engine/EngineTestSupport.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// Runs the knowledge read commands and the streamed load against a scripted engine process and
// checks what reaches the handlers. Each read goes through one fixture method that starts the
// command, waits for its completion and turns the result into a line of text, so replies of
// different types fit one table of cases. The load tests log handler calls in order under a mutex,
// because the handlers and the test body share that log. The enumerators double as indexes into
// the table of expected arguments, so both must keep the same order.
enum class Read { sources, statuses, status, test };

// A name that a shell or an option parser would split or take for a flag.
const QString awkwardName = QStringLiteral("-n my docs");

// Keeps the order and any duplicates of the records, so a comparison also shows whether the
// engine's order survived.
QStringList names(const auto& records) {
    QStringList list;
    for (const auto& record : records) list << record.name;
    return list;
}

// Callers spell out T because it cannot be deduced through the std::function parameter when a
// lambda is passed. An error gets the prefix "error: ", which keeps it apart from a successful
// reply with the same text.
template <class T>
QString describe(const Result<T, ExtensionRunError>& result, const std::function<QString(const T&)>& value) {
    return result ? value(result.value()) : QStringLiteral("error: ") + result.error().message();
}

class KnowledgeExtensionTest : public ::testing::Test {
protected:
    // Runs one read command to its end and describes what its completion received.
    QString read(Read command) {
        const std::shared_ptr<ExtensionRuns> runner = fake.runner;
        switch (command) {
            case Read::sources: {
                Collected<Result<QList<KnowledgeSource>, ExtensionRunError>> done;
                KnowledgeExtension::sources(runner, done.handler());
                // The call returns before the engine has answered, so the wait must come before
                // first() reads the collected result.
                EXPECT_TRUE(done.waitFor());
                return describe<QList<KnowledgeSource>>(done.first(), [](const auto& list) {
                    return QStringLiteral("sources: ") + names(list).join(QStringLiteral(", "));
                });
            }
            case Read::statuses: {
                Collected<Result<QList<KnowledgeStatus>, ExtensionRunError>> done;
                KnowledgeExtension::statuses(runner, done.handler());
                EXPECT_TRUE(done.waitFor());
                return describe<QList<KnowledgeStatus>>(done.first(), [](const auto& list) {
                    return QStringLiteral("statuses: ") + names(list).join(QStringLiteral(", "));
                });
            }
            case Read::status: {
                Collected<Result<std::optional<KnowledgeStatus>, ExtensionRunError>> done;
                // The name is passed as one string with its leading dash and its spaces, and has
                // to reach the engine as a single argument.
                KnowledgeExtension::status(awkwardName, runner, done.handler());
                EXPECT_TRUE(done.waitFor());
                // The value inside a successful result is itself optional: an empty source list
                // gives "status: none", while a reply that can't be read gives an error.
                return describe<std::optional<KnowledgeStatus>>(done.first(), [](const auto& status) {
                    return QStringLiteral("status: ") + (status ? status->name : QStringLiteral("none"));
                });
            }
            case Read::test: {
                Collected<Result<KnowledgeTestResult, ExtensionRunError>> done;
                KnowledgeExtension::test(awkwardName, runner, done.handler());
                EXPECT_TRUE(done.waitFor());
                // A source that failed its checks is still a successful read here; the verdict is
                // in result.ok and not in the error branch.
                return describe<KnowledgeTestResult>(done.first(), [](const KnowledgeTestResult& result) {
                    return QStringLiteral("test: ") + result.source + (result.ok ? " ok, " : " failed, ") +
                           QString::number(result.checks.size()) + " checks";
                });
            }
        }
        // Each enumerator returns from its own case, so this only gives the function a value after
        // the switch.
        return {};
    }

    // GoogleTest builds a new fixture for every test, so runs and scripts from one test don't show
    // up in another.
    FakeEngineRunner fake;
};

TEST_F(KnowledgeExtensionTest, ReadCommands) {
    // The out, err and exit members script the engine for one run, and expected is the exact text
    // that read() must return for it.
    struct Case {
        const char* name;
        Read command;
        QByteArray out;
        QByteArray err;
        int exit;
        QString expected;
    };
    // The reply says ok is false and lists two checks. Paired with exit code 1 below, it must
    // still arrive as a result: "test: -n my docs failed, 2 checks".
    const QByteArray failedTest =
        R"({"source":"-n my docs","ok":false,"checks":[{"label":"reads","ok":true},{"label":"finds","ok":false}]})";
    // An empty sources list is a valid answer, but an object without that member is an error that
    // quotes the reply, trimmed. One bad record spoils the whole reply: a status with a name and
    // no store is refused, though a list entry needs only the name. Bytes that aren't valid UTF-8
    // count as an empty reply. With a nonzero exit a status reply is ignored and the error text
    // comes from stderr; the test command still accepts its reply at exit 1.
    const Case cases[] = {
        {"empty list", Read::sources, R"({"sources":[]})", "", 0, "sources: "},
        {"empty statuses", Read::statuses, R"({"sources":[]})", "", 0, "statuses: "},
        {"status of nothing", Read::status, R"({"sources":[]})", "", 0, "status: none"},
        {"list in the engine's order", Read::sources, R"({"sources":[{"name":"b"},{"name":"a"}]})", "", 0,
         "sources: b, a"},
        {"two statuses", Read::statuses,
         R"( {"sources":[{"name":"b","store":"sqlite"},{"name":"a","store":"postgres"}]} )", "", 0,
         "statuses: b, a"},
        {"status takes the first of two", Read::status,
         R"({"sources":[{"name":"b","store":"sqlite"},{"name":"a","store":"sqlite"}]})", "", 0, "status: b"},
        {"empty object", Read::sources, "{}", "", 0, "error: {}"},
        {"status without sources", Read::status, "{}\n", "", 0, "error: {}"},
        {"one record unreadable", Read::statuses, R"({"sources":[{"name":"a"}]})", "", 0,
         R"(error: {"sources":[{"name":"a"}]})"},
        {"plain notice", Read::status, "  Engine notice: nothing indexed yet\n", "", 0,
         "error: Engine notice: nothing indexed yet"},
        {"empty reply", Read::statuses, "", "", 0, "error: The extension returned nothing."},
        {"invalid UTF-8", Read::sources, "{\"sources\":[{\"name\":\"\xff\"}]}", "", 0,
         "error: The extension returned nothing."},
        {"failure", Read::status, "", "Quenmar: no source named -n my docs\n", 3,
         "error: Quenmar: no source named -n my docs"},
        {"failure with a reply is no reply", Read::statuses, R"({"sources":[]})", "", 2,
         "error: The extension failed without saying why."},
        {"failed test with its checks", Read::test, failedTest, "Quenmar: test failed\n", 1,
         "test: -n my docs failed, 2 checks"},
        {"failed test without a reply", Read::test, "", "", 1,
         "error: The extension failed without saying why."},
        {"passed test", Read::test, R"({"source":"-n my docs","ok":true,"checks":[]})", "", 0,
         "test: -n my docs ok, 0 checks"},
    };
    // With a secret in the store, the environment checks below can tell a command that passes it
    // on from one that doesn't.
    fake.secrets->values = {{"kb/central", "pw"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The script answers whatever arguments it gets, so a wrong command line shows up in the
        // argument comparison below.
        fake.engine.setScript(FakeEngineScript().whenAny().readInput().out(c.out).err(c.err).exit(c.exit));
        EXPECT_EQ(read(c.command), c.expected);

        // One fake serves all the cases and its runs add up, so the last one belongs to the
        // current case.
        const FakeEngineRun run = fake.engine.runs().last();
        // Ordered like the Read enumerators, since the cast of the command picks the row:
        // Read::status is 2 and selects the row with the name in it.
        const QStringList expectedArguments[] = {
            {"knowledge", "list", "--json"},
            {"knowledge", "status", "--json"},
            {"knowledge", "status", awkwardName, "--json"},
            {"knowledge", "test", awkwardName, "--json"},
        };
        EXPECT_EQ(run.arguments, expectedArguments[int(c.command)]);
        EXPECT_EQ(run.input, QByteArray());
        // The list is a read the gateway may join, so it carries no secrets; the others carry only the
        // stored ones.
        if (c.command == Read::sources) {
            EXPECT_FALSE(run.environment.contains("QUENMAR_CONNECTION_SECRETS"));
        } else {
            EXPECT_EQ(run.environment.value("QUENMAR_CONNECTION_SECRETS"), R"({"kb/central":"pw"})");
        }
    }
}

TEST_F(KnowledgeExtensionTest, OverlappingListsShareOneProcess) {
    // The first run reports that it has begun and then blocks until the gate opens, which keeps it
    // unfinished while the second list is requested.
    fake.engine.setScript(FakeEngineScript()
                              .when({"knowledge", "list", "--json"})
                              .touch(fake.engine.path("started"))
                              .waitForFile(fake.engine.path("gate"))
                              .out(R"({"sources":[{"name":"notes"}]})"));
    Collected<Result<QList<KnowledgeSource>, ExtensionRunError>> done;
    KnowledgeExtension::sources(fake.runner, done.handler());
    // Without this wait the second request could come before the process exists, and the test
    // would no longer prove that a running list can be joined.
    ASSERT_TRUE(fake.engine.waitFor("started"));
    KnowledgeExtension::sources(fake.runner, done.handler());
    fake.engine.open("gate");
    // Both calls share one collector, so two results are needed: joining a run must still complete
    // each caller.
    ASSERT_TRUE(done.waitFor(2));
    for (const auto& result : done.values()) {
        ASSERT_TRUE(result);
        EXPECT_EQ(names(result.value()), QStringList{"notes"});
    }
    // Two completions from a single process show that the second call started none of its own.
    EXPECT_EQ(fake.engine.runCount(), 1);
}

class KnowledgeExtensionLoadTest : public KnowledgeExtensionTest {
protected:
    // Everything the handlers received, in the order they received it.
    struct Events {
        // Guards log and engine. The two collectors below are filled without it and serve as the
        // signals the tests wait on.
        std::mutex mutex;
        QStringList log;
        std::shared_ptr<RunningEngine> engine;
        Collected<Result<QString, ExtensionRunError>> done;
        // Only the arrival counts; the number stored is always 0 and carries no meaning.
        Collected<int> progress;

        void add(const QString& event) {
            std::lock_guard guard(mutex);
            log << event;
        }
    };

    // The handlers capture events by reference, so it must outlive the load. A test therefore
    // waits for done before its Events goes out of scope.
    void start(Events& events, const QStringList& arguments) {
        KnowledgeExtension::load(
            arguments, fake.runner,
            [&events](const KnowledgeProgress& progress) {
                // The C locale fixes the number format, so the sentences don't depend on the
                // machine's settings. The entry is logged before the signal, so a test that wakes
                // on progress finds it there.
                events.add(QStringLiteral("progress ") + progress.sentence(QLocale::c()));
                events.progress.add(0);
            },
            [&events](std::shared_ptr<RunningEngine> engine) {
                {
                    // The inner block releases the mutex before add() locks it again. std::mutex
                    // isn't recursive, so holding it across that call would deadlock.
                    std::lock_guard guard(events.mutex);
                    events.engine = std::move(engine);
                }
                events.add(QStringLiteral("start"));
            },
            [&events](Result<QString, ExtensionRunError> result) {
                // The result is read for the log before it is moved into the collector, and the
                // collector comes last so that a waiting test sees a complete log.
                events.add(result ? QStringLiteral("done ") + result.value()
                                  : QStringLiteral("failed ") + result.error().message());
                events.done.add(std::move(result));
            });
    }
};

TEST_F(KnowledgeExtensionLoadTest, OnlyProgressRecordsArriveInOrderBeforeTheFinalLine) {
    // Two of the lines become progress: the embed records with 1 of 3 and 3 of 3. The scan record,
    // the plain text, the blank line and the earlier result record must leave no entry in the log.
    fake.engine.setScript(FakeEngineScript()
                              .when({"knowledge", "add", "notes", "..."})
                              .out(R"({"type":"progress","stage":"embed","done":1,"of":3})"
                                   "\n")
                              .out(R"({"type":"progress","stage":"scan","done":2})"
                                   "\n")
                              .out("Reading /home/u/notes\n\n")
                              .out(R"({"type":"result","chunks":5})"
                                   "\n")
                              .sleepMs(5)
                              .out(R"({"type":"progress","stage":"embed","done":3,"of":3,"rate":2.5})"
                                   "\n")
                              .out(R"(  {"chunks":12,"documents":3}  )"
                                   "\n"));
    Events events;
    start(events, {"knowledge", "add", "notes", "--folder", "/home/u/notes", "--json"});
    ASSERT_TRUE(events.done.waitFor());
    // The final line loses its surrounding spaces and is otherwise passed on unchanged. The rate
    // of 2.5 is shown as 3/s.
    EXPECT_EQ(events.log, (QStringList{
                              "start",
                              "progress Embedding sections: 1 of 3",
                              "progress Embedding sections: 3 of 3 (3/s)",
                              R"(done {"chunks":12,"documents":3})",
                          }));
    const FakeEngineRun run = fake.engine.runs().last();
    EXPECT_EQ(run.arguments,
              (QStringList{"knowledge", "add", "notes", "--folder", "/home/u/notes", "--json"}));
}

TEST_F(KnowledgeExtensionLoadTest, TerminatingTheStartedEngineFailsTheLoad) {
    // After one progress line the engine hangs, so the load can't end by itself and a completion
    // must come from terminate().
    fake.engine.setScript(FakeEngineScript()
                              .whenAny()
                              .out(R"({"type":"progress","stage":"pages","done":1,"of":9})"
                                   "\n")
                              .hang());
    Events events;
    start(events, {"knowledge", "import", "wiki", "--bundle", "/tmp/w.qnb", "--json"});
    // Progress follows start, so once it has arrived the engine pointer has been stored as well.
    ASSERT_TRUE(events.progress.waitFor());
    std::shared_ptr<RunningEngine> engine;
    {
        // The pointer is copied under the lock and used after it is released, so a handler set off
        // by terminate() can still take the mutex.
        std::lock_guard guard(events.mutex);
        engine = events.engine;
    }
    ASSERT_TRUE(engine);
    engine->terminate();
    ASSERT_TRUE(events.done.waitFor());
    EXPECT_FALSE(events.done.first().has_value());
    std::lock_guard guard(events.mutex);
    // Only the first two entries and the start of the last are pinned; the wording of the failure
    // is left open.
    EXPECT_EQ(events.log.mid(0, 2), (QStringList{"start", "progress Reading pages: 1 of 9"}));
    EXPECT_TRUE(events.log.last().startsWith("failed ")) << events.log.last().toStdString();
}

}  // namespace
}  // namespace quenmar::test
