// The small queries: their argument lists, their results, and that every failure gives none (or, for an
// added file, a message naming the file).

#include "EngineTestSupport.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

class RewriteRunnerQueriesTest : public ::testing::Test {
protected:
    FakeEngineRunner fake;
};

TEST_F(RewriteRunnerQueriesTest, CheckEndpointSendsThePlainMillisecondsAndParsesTheReply) {
    fake.engine.setScript(FakeEngineScript().whenAny().out("{\"reachable\":true,\"status\":200}\n"));
    Collected<std::optional<EndpointReachability>> results;
    fake.runner->checkEndpoint("http://127.0.0.1:11434/api/chat", 4500, results.handler());
    ASSERT_TRUE(results.waitFor());
    ASSERT_TRUE(results.first());
    EXPECT_TRUE(results.first()->reachable);
    EXPECT_EQ(results.first()->status, 200);
    const auto runs = fake.engine.runs();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].arguments, (QStringList{"check-endpoint", "--endpoint",
                                              "http://127.0.0.1:11434/api/chat", "--timeout-ms", "4500"}));
    // Standard input is not ours: the engine finds it empty.
    EXPECT_FALSE(runs[0].input.has_value());
}

TEST_F(RewriteRunnerQueriesTest, CheckEndpointPutsNoLoginOnTheCommandLine) {
    // An administrator's or the environment's address may carry a login; the command line is readable by
    // every local user, and whether the endpoint answers needs none.
    fake.engine.setScript(FakeEngineScript().whenAny().out("{\"reachable\":true,\"status\":200}\n"));
    const std::pair<QString, QString> cases[] = {
        {"http://admin:s3cret@127.0.0.1:11434/api/chat", "http://127.0.0.1:11434/api/chat"},
        {"https://token@llm.example/v1/models", "https://llm.example/v1/models"},
    };
    for (const auto& [endpoint, sent] : cases) {
        Collected<std::optional<EndpointReachability>> results;
        fake.runner->checkEndpoint(endpoint, 1000, results.handler());
        ASSERT_TRUE(results.waitFor());
        EXPECT_TRUE(results.first().has_value()) << endpoint.toStdString();
        const auto runs = fake.engine.runs();
        ASSERT_FALSE(runs.isEmpty());
        EXPECT_EQ(runs.last().arguments.value(2), sent);
        EXPECT_FALSE(runs.last().arguments.join(' ').contains("s3cret"));
    }
    // An address whose login cannot be taken out is not checked at all.
    const int before = fake.engine.runs().size();
    Collected<std::optional<EndpointReachability>> refused;
    fake.runner->checkEndpoint("http://u:p@x@[bad", 1000, refused.handler());
    ASSERT_TRUE(refused.waitFor());
    EXPECT_FALSE(refused.first().has_value());
    EXPECT_EQ(fake.engine.runs().size(), before);
}

TEST_F(RewriteRunnerQueriesTest, EveryFailureGivesNone) {
    struct Case {
        const char* name;
        QByteArray standardOutput;
        int exitStatus;
    };
    const Case cases[] = {
        {"valid JSON but a failed exit",
         "{\"available\":true,\"command\":\"pg\",\"name\":\"main\",\"title\":\"t\","
         "\"tooltip\":\"t\",\"reachable\":true}",
         1},
        {"undecodable reply", "not json", 0},
        {"empty reply", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.engine.setScript(
            FakeEngineScript().whenAny().out(c.standardOutput).err("boom").exit(c.exitStatus));
        Collected<std::optional<EndpointReachability>> endpoint;
        Collected<std::optional<PlainWebStatus>> web;
        Collected<std::optional<AssistSourceStatus>> source;
        fake.runner->checkEndpoint("http://x", 1000, endpoint.handler());
        fake.runner->plainWebStatus(true, web.handler());
        fake.runner->sourceStatus("pg", "main", source.handler());
        ASSERT_TRUE(endpoint.waitFor() && web.waitFor() && source.waitFor());
        EXPECT_FALSE(endpoint.first());
        EXPECT_FALSE(web.first());
        EXPECT_FALSE(source.first());
    }
}

TEST_F(RewriteRunnerQueriesTest, StatusQueriesDecodeTheirRecordsAndRunBesideABusyRunner) {
    fake.engine.setScript(
        FakeEngineScript()
            .when({"rewrite-request"})
            .readInput()
            .waitForFile(fake.engine.path("gate"))
            .when({"plain-web-status", "unused"})
            .out("{\"available\":false,\"reason\":\"policy\"}")
            .when({"source-status", "es", "logs prod"})
            .out("{\"command\":\"es\",\"name\":\"logs prod\",\"title\":\"Ready\",\"tooltip\":"
                 "\"All good\"}"));
    Collected<Result<QByteArray, RewriteRunnerError>> busy;
    RewriteRunner::SingleShotRequest request;
    request.arguments = {"rewrite-request"};
    fake.runner->runSingleShot<QByteArray>(
        request, [](const QByteArray& out) { return Result<QByteArray, RewriteRunnerError>(out); },
        busy.handler());
    ASSERT_TRUE(fake.runner->isRunning());

    Collected<std::optional<PlainWebStatus>> web;
    Collected<std::optional<AssistSourceStatus>> source;
    fake.runner->plainWebStatus(false, web.handler());
    fake.runner->sourceStatus("es", "logs prod", source.handler());
    ASSERT_TRUE(web.waitFor() && source.waitFor());
    EXPECT_EQ(web.first(), (PlainWebStatus{false, QString("policy"), std::nullopt, std::nullopt}));
    ASSERT_TRUE(source.first());
    EXPECT_EQ(source.first()->title, "Ready");
    EXPECT_TRUE(source.first()->ok);

    fake.engine.open("gate");
    ASSERT_TRUE(busy.waitFor());
}

TEST_F(RewriteRunnerQueriesTest, ReadAskFileNamesTheFileInEveryFailure) {
    fake.engine.setScript(FakeEngineScript()
                              .when({"ask-file", "/home/me/docs/notes.txt"})
                              .out("  {\"ok\":true,\"name\":\"notes.txt\",\"text\":\"hello\"}\n")
                              .when({"ask-file", "/home/me/docs/broken.pdf"})
                              .out("{\"ok\":true}")
                              .err("crash")
                              .exit(1));
    Collected<AskFileOutcome> outcomes;
    fake.runner->readAskFile("/home/me/docs/notes.txt", outcomes.handler());
    ASSERT_TRUE(outcomes.waitFor());
    EXPECT_EQ(outcomes.first(), AskFileOutcome(AskFileContent{"notes.txt", "hello"}));

    Collected<AskFileOutcome> failed;
    fake.runner->readAskFile("/home/me/docs/broken.pdf", failed.handler());
    ASSERT_TRUE(failed.waitFor());
    EXPECT_EQ(failed.first(),
              AskFileOutcome(AskFileFailure{"broken.pdf could not be read: the engine stopped."}));

    RewriteRunner::Dependencies dependencies;
    dependencies.location.packagedEnginePath = fake.root.filePath("none");
    dependencies.location.projectRoot = fake.root.path();
    const auto noEngine = RewriteRunner::create(std::move(dependencies));
    Collected<AskFileOutcome> notStarted;
    noEngine->readAskFile("/tmp/a b/report.docx", notStarted.handler());
    ASSERT_TRUE(notStarted.waitFor());
    EXPECT_EQ(notStarted.first(),
              AskFileOutcome(AskFileFailure{"report.docx could not be read: " +
                                            RewriteRunnerError::invalidProjectRoot().message()}));
}

}  // namespace
}  // namespace quenmar::test
