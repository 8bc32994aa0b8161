// The default-embedding and rebuild commands: what each hands the gateway, when the service key reaches
// the secret store, and the test's report through real engine processes.

#include "app/knowledge/core/KnowledgeEmbeddingExtension.h"

#include "app/engine/EngineTestSupport.h"
#include "support/FakeExtensionRuns.h"
#include "support/GTestQtPrinters.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using testing::FakeExtensionRuns;
using namespace KnowledgeExtension;

// Checks the commands at two depths. Most tests use a fake gateway that records each run and lets
// the test finish it by index, which makes it possible to look at the secrets before and after the
// engine's answer; two others go through an engine runner with a scripted engine, to see output,
// exit code and environment. The rule running through them is that a typed key does not show up
// among the arguments: saving puts it in the secret store after the engine has agreed, and testing
// sends it along as a secret for that one run. This report is what the scripted engine prints for
// a failed test.
const char testReport[] = R"({"ok":false,"validated":false,"summary":"The key was refused.",
    "connectivity":{"ok":false,"detail":"401 from e.example"},"identity":{"detail":"unknown"},
    "inputContract":{"kind":"unverified","usableForIndexing":false,"detail":"not set"},
    "drift":{"detail":"no baseline"},"retrievalPolicy":{"decisions":[],"searchable":true}})";

// The store is held here as well as by the runs, so a test can fill it beforehand and read its log
// and values afterwards.
struct Fixture {
    std::shared_ptr<FakeExtensionRuns> runs = std::make_shared<FakeExtensionRuns>();
    std::shared_ptr<FakeConnectionSecretStore> secrets = std::make_shared<FakeConnectionSecretStore>();
    // Without this the commands would find no secret store at all, a case KeyPresence sets up on
    // its own.
    Fixture() { runs->secretStore = secrets; }
};

// Sets just the service, its address and the key. The remaining fields keep their defaults, which
// is where "plain" and "unverified" in the expected arguments of set come from.
KnowledgeEmbeddingForm serviceForm(const QString& key) {
    KnowledgeEmbeddingForm form;
    form.useService = true;
    form.address = "https://e.example/v1";
    form.key = key;
    return form;
}

// The runs are recorded and not finished, so this looks purely at what is handed over when a
// command starts.
TEST(KnowledgeEmbeddingExtension, EveryCommandHandsTheGatewayItsArgumentsAndNoInput) {
    struct Case {
        const char* name;
        // Held as a function so that the call can be made later, on the fresh fixture of its own
        // case.
        std::function<void(const std::shared_ptr<ExtensionRuns>&)> call;
        QStringList arguments;
        ConnectionSecrets secrets;
        bool keepOutput;
    };
    // A key typed for a test is trimmed and filed under "kbe/" and the name: " s3cret\n" for
    // default becomes kbe/default with s3cret. A key of blanks adds no secret. The set command
    // carries none either, though its form holds "k". Output is kept on failure for the test
    // command alone, because a failed test still prints its report.
    const Case cases[] = {
        {"show",
         [](auto runner) { embeddingState(runner, [](auto) {}); },
         {"knowledge", "embedding", "show", "--json"},
         {},
         false},
        {"set",
         [](auto runner) { saveEmbedding(serviceForm("k"), {"mode"}, "team", runner, [](auto) {}); },
         {"knowledge", "embedding", "set", "--endpoint", "https://e.example/v1", "--encoding", "plain",
          "--input-contract", "unverified", "--json"},
         {},
         false},
        {"test with a typed key",
         [](auto runner) { testEmbedding(" s3cret\n", "default", runner, [](auto) {}); },
         {"knowledge", "embedding", "test", "--json"},
         {{"kbe/default", "s3cret"}},
         true},
        {"test with a blank key",
         [](auto runner) { testEmbedding(" \n", "team", runner, [](auto) {}); },
         {"knowledge", "embedding", "test", "--json"},
         {},
         true},
        {"plan",
         [](auto runner) { rebuildPlan("docs", std::nullopt, runner, [](auto) {}); },
         {"knowledge", "rebuild", "docs", "--embedding", "default", "--json"},
         {},
         false},
        {"plan of a copy",
         [](auto runner) { rebuildPlan("docs", "docs-org", runner, [](auto) {}); },
         {"knowledge", "rebuild", "docs", "--embedding", "default", "--as", "docs-org", "--json"},
         {},
         false},
        {"roll back",
         [](auto runner) { rollbackRebuild("docs", runner, [](auto) {}); },
         {"knowledge", "rollback", "docs", "--json"},
         {},
         false},
        {"finish",
         [](auto runner) { finishRebuild("docs", runner, [](auto) {}); },
         {"knowledge", "rebuild", "docs", "--finish", "--json"},
         {},
         false},
    };
    for (const Case& c : cases) {
        Fixture fixture;
        c.call(fixture.runs);
        // Stops here if nothing was started, since front() on an empty list is undefined.
        ASSERT_EQ(fixture.runs->runs.size(), 1u) << c.name;
        const FakeExtensionRuns::Run& run = fixture.runs->runs.front();
        EXPECT_EQ(run.arguments, c.arguments) << c.name;
        EXPECT_EQ(run.input, std::nullopt) << c.name;
        EXPECT_EQ(run.secrets, c.secrets) << c.name;
        EXPECT_EQ(run.keepOutputOnFailure, c.keepOutput) << c.name;
        EXPECT_FALSE(run.streamed) << c.name;
        // No run was finished, so even set, with a key in its form, must not have touched the
        // store yet.
        EXPECT_TRUE(fixture.secrets->log.isEmpty()) << c.name;
    }
}

// The order is the point: the engine takes the settings first, and the key is stored after that. A
// refusal then leaves the old key in place beside the old settings.
TEST(KnowledgeEmbeddingExtension, SaveStoresTheKeyOnlyAfterTheEngineTookTheSettings) {
    const QString refused = "Quenmar: the endpoint is not allowed";
    const QString storeFailed = "The embedding key of team could not be kept: the keyring is locked.";
    struct Case {
        const char* name;
        QString key;
        std::optional<QString> engineError;
        // Names whose save the fake store is told to refuse.
        QStringList failingSaves;
        QString expected;  // "ok" or the error's message
        QStringList log;
        QMap<QString, QString> after;
    };
    // pg/x belongs to something else and must come through each case unchanged.
    const QMap<QString, QString> before{{"kbe/team", "old"}, {"pg/x", "p"}};
    // A key is trimmed before it is stored, and one of nothing but blanks counts as not typed, so
    // the old key stays. In the last row the log shows that the save was tried, yet the value is
    // still "old" and the error names the key's owner and the reason.
    const Case cases[] = {
        {"saved", "new", std::nullopt, {}, "ok", {"save kbe/team"}, {{"kbe/team", "new"}, {"pg/x", "p"}}},
        {"kept trimmed",
         " new\n",
         std::nullopt,
         {},
         "ok",
         {"save kbe/team"},
         {{"kbe/team", "new"}, {"pg/x", "p"}}},
        {"engine refused", "new", refused, {}, refused, {}, before},
        {"no key typed", "", std::nullopt, {}, "ok", {}, before},
        {"a blank key is none", " \t\n", std::nullopt, {}, "ok", {}, before},
        {"store failed", "new", std::nullopt, {"kbe/team"}, storeFailed, {"save kbe/team"}, before},
    };
    for (const Case& c : cases) {
        Fixture fixture;
        fixture.secrets->values = before;
        fixture.secrets->failingSaves = c.failingSaves;
        // Stays empty until the callback runs, which lets the test tell no answer yet from an
        // answer that is an error.
        std::optional<Result<void, ExtensionRunError>> result;
        saveEmbedding(serviceForm(c.key), {}, "team", fixture.runs, [&](auto done) { result = done; });
        ASSERT_EQ(fixture.runs->runs.size(), 1u);
        EXPECT_TRUE(fixture.secrets->log.isEmpty()) << c.name << ": nothing before the engine answered";
        // Ends the run by hand, either with the engine's refusal or with an empty JSON object as
        // its output.
        fixture.runs->finish(
            0, c.engineError ? Result<QString, ExtensionRunError>(ExtensionFailure::failed(*c.engineError))
                             : Result<QString, ExtensionRunError>(QString("{}")));
        ASSERT_TRUE(result) << c.name;
        // Flattens the result into one string, so that success and each error message fit the same
        // column of the table.
        EXPECT_EQ(*result ? QStringLiteral("ok") : result->error().message(), c.expected) << c.name;
        EXPECT_EQ(fixture.secrets->log, c.log) << c.name;
        EXPECT_EQ(fixture.secrets->values, c.after) << c.name;
        // Arguments can be seen by other processes, so the key must not be among them.
        EXPECT_FALSE(fixture.runs->runs.front().arguments.join(' ').contains("new")) << c.name;
    }
}

// The answer is a plain yes or no: an empty key and a store that fails to load both count as no
// key. The key of default does not stand in for that of team.
TEST(KnowledgeEmbeddingExtension, KeyPresence) {
    struct Case {
        const char* name;
        QMap<QString, QString> values;
        QStringList failingLoads;
        bool expected;
    };
    const Case cases[] = {
        {"stored", {{"kbe/team", "k"}}, {}, true},
        {"missing", {{"kbe/default", "k"}}, {}, false},
        {"empty", {{"kbe/team", ""}}, {}, false},
        {"store fails", {{"kbe/team", "k"}}, {"kbe/team"}, false},
    };
    for (const Case& c : cases) {
        Fixture fixture;
        fixture.secrets->values = c.values;
        fixture.secrets->failingLoads = c.failingLoads;
        EXPECT_EQ(hasEmbeddingKey("team", fixture.runs), c.expected) << c.name;
    }
    // No secret store is attached to these runs, and that too has to read as no key.
    auto withoutStore = std::make_shared<FakeExtensionRuns>();
    EXPECT_FALSE(hasEmbeddingKey("team", withoutStore));
}

// Goes through the engine runner, since what matters is how a non-zero exit with a full report on
// standard output is read.
TEST(KnowledgeEmbeddingExtension, TheTestReportSurvivesAFailedTestAndTheKeyOnlyTravelsAsASecret) {
    FakeEngineRunner fake;
    // A different key is stored under the same name, so the check on the environment shows that
    // the typed one wins for this run.
    fake.secrets->values = {{"kbe/default", "stored"}};
    // Exit code 1 together with a report: the run failed, but the report is what the user needs to
    // see.
    fake.engine.setScript(FakeEngineScript()
                              .when({"knowledge", "embedding", "test", "--json"})
                              .out(testReport)
                              .err("failed")
                              .exit(1));
    Collected<Result<KnowledgeEmbeddingTestResult, ExtensionRunError>> done;
    testEmbedding("typed-k3y\n", "default", fake.runner, done.handler());
    // The answer arrives asynchronously, so first() may be read only after this wait has
    // succeeded.
    ASSERT_TRUE(done.waitFor());
    const auto result = done.first();
    // Two levels are kept apart: the command succeeded in bringing back a report, and the report
    // itself says the test was not ok.
    ASSERT_TRUE(result) << result.error().message().toStdString();
    EXPECT_FALSE(result.value().ok);
    EXPECT_EQ(result.value().summary, "The key was refused.");

    const FakeEngineRun run = fake.engine.runs().last();
    EXPECT_EQ(run.arguments, (QStringList{"knowledge", "embedding", "test", "--json"}));
    // Secrets reach the engine as a JSON object in an environment variable, keyed as they are in
    // the store. The typed line break is gone by then.
    const QJsonObject secrets =
        QJsonDocument::fromJson(run.environment.value("QUENMAR_CONNECTION_SECRETS").toUtf8()).object();
    EXPECT_EQ(secrets.value("kbe/default").toString(), "typed-k3y");
    EXPECT_FALSE(run.arguments.join(' ').contains("typed"));
    // The stored key is untouched by a test.
    EXPECT_EQ(fake.secrets->values.value("kbe/default"), "stored");
}

// With nothing on standard output there is no report to read, so the engine's error text becomes
// the failure, without its trailing line break.
TEST(KnowledgeEmbeddingExtension, ATestThatPrintedNothingFailsWithTheEnginesError) {
    FakeEngineRunner fake;
    fake.engine.setScript(FakeEngineScript().whenAny().err("Quenmar: no service is configured\n").exit(2));
    Collected<Result<KnowledgeEmbeddingTestResult, ExtensionRunError>> done;
    testEmbedding("", "default", fake.runner, done.handler());
    ASSERT_TRUE(done.waitFor());
    ASSERT_FALSE(done.first());
    EXPECT_EQ(done.first().error().message(), "Quenmar: no service is configured");
    // The empty key adds no entry, so the engine is not handed a blank key under the name.
    EXPECT_FALSE(fake.engine.runs().last().environment.value("QUENMAR_CONNECTION_SECRETS").contains("kbe/"));
}

// One fixture serves three commands, so the index given to finish counts up from 0 in the order
// they were started.
TEST(KnowledgeEmbeddingExtension, AnswersAreReadAsTheirRecords) {
    Fixture fixture;
    std::optional<Result<KnowledgeEmbeddingState, ExtensionRunError>> state;
    embeddingState(fixture.runs, [&](auto done) { state = done; });
    fixture.runs->finish(0, QString(R"({"mode":"remote"})"));
    // The first test asks whether the callback ran, the second whether it brought a value; reading
    // value() needs both.
    ASSERT_TRUE(state && *state);
    EXPECT_TRUE(state->value().usesService());

    std::optional<Result<std::optional<KnowledgeRebuildPlan>, ExtensionRunError>> plan;
    rebuildPlan("docs", std::nullopt, fixture.runs, [&](auto done) { plan = done; });
    // The plan holds nothing but "from", which is not enough to make a record. The callback gets
    // an error whose message is the raw output, not a plan with blank fields.
    fixture.runs->finish(1, QString(R"({"plan":{"from":"a"}})"));
    ASSERT_TRUE(plan);
    ASSERT_FALSE(*plan);
    EXPECT_EQ(plan->error().message(), R"({"plan":{"from":"a"}})");

    std::optional<Result<QString, ExtensionRunError>> rolledBack;
    rollbackRebuild("docs", fixture.runs, [&](auto done) { rolledBack = done; });
    // An error from the gateway must come out with its message unchanged.
    fixture.runs->finish(2, ExtensionRunError(ExtensionFailure::failed("Quenmar: nothing to roll back")));
    ASSERT_TRUE(rolledBack && !*rolledBack);
    EXPECT_EQ(rolledBack->error().message(), "Quenmar: nothing to roll back");
}

}  // namespace
}  // namespace quenmar::test
