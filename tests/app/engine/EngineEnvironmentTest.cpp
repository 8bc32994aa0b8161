// The engine's environment, variable by variable, and what reaches a real engine process.

#include "EngineTestSupport.h"
#include "app/engine/AssistSession.h"
#include "app/engine/EngineEnvironmentContributions.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// Each test gets its own FakeEngineRunner, because gtest builds the fixture anew per test, so
// settings, secrets, keys and scripts changed in one test don't reach the next. Tests look at the
// environment in two ways: build() asks the runner for it without starting an engine, while the
// others script the fake engine, start a run and read the environment recorded with that run.
class EngineEnvironmentTest : public ::testing::Test {
protected:
    // Uses EXPECT because gtest's ASSERT macros need a void function. On an error the test is
    // marked failed and goes on with an empty set, where checks for absence would pass by
    // themselves. Tests that want the error call configuredEnvironment directly.
    EnvironmentVariables build(bool connectionSecrets = false, const ConnectionSecrets& extra = {}) {
        auto environment = fake.runner->configuredEnvironment(connectionSecrets, extra);
        EXPECT_TRUE(environment.has_value());
        return environment ? *environment : EnvironmentVariables();
    }

    // Reads the whole configuration, changes it and stores it back, so successive calls in one
    // test add up. A set returned by build() earlier doesn't follow the change; call build()
    // again.
    void configure(const std::function<void(AppConfiguration&)>& change) {
        AppConfiguration configuration = fake.runner->configuration();
        change(configuration);
        fake.runner->setConfiguration(configuration);
    }

    FakeEngineRunner fake;
};

TEST_F(EngineEnvironmentTest, SettingsBecomeVariables) {
    // Set before build() so that the runner finds them in our own environment. The first two must
    // be gone from the result, although the 4096 looks like a usable value; the unrelated third
    // one must pass through.
    ScopedVariable bridge("QUENMAR_MACOS_BRIDGE", "1");
    ScopedVariable contextTokens("QUENMAR_CONTEXT_TOKENS", "4096");
    ScopedVariable kept("SOME_OTHER_VARIABLE", "kept");
    EnvironmentVariables environment = build();
    EXPECT_EQ(environment.value("QUENMAR_EMBEDDED"), "1");
    EXPECT_EQ(environment.value("QUENMAR_PROVIDER"), "ollama");
    // Compared with a default AppConfiguration instead of a literal address, so the check follows
    // a change of that default.
    EXPECT_EQ(environment.value("QUENMAR_ENDPOINT_URL"), AppConfiguration().ollamaURL);
    EXPECT_EQ(environment.value("QUENMAR_MODEL"), "gemma3");
    EXPECT_EQ(environment.value("QUENMAR_ALLOW_REMOTE_OLLAMA"), "false");
    EXPECT_EQ(environment.value("QUENMAR_EXTENSIONS"), "on");
    EXPECT_EQ(environment.value("QUENMAR_ALLOW_EXTERNAL_CLOUD"), "false");
    EXPECT_EQ(environment.value("QUENMAR_TIMEOUT_MS"), "30000");
    EXPECT_EQ(environment.value("NODE_USE_SYSTEM_CA"), "1");
    // The state is sent even when there is no managed value. The three states tested in this file
    // are absent, failed (with an error text) and present (with the value).
    EXPECT_EQ(environment.value("QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED_STATE"), "absent");
    EXPECT_EQ(environment.value("SOME_OTHER_VARIABLE"), "kept");
    // Present and empty without a temperature; removed without a context window.
    ASSERT_TRUE(environment.contains("QUENMAR_TEMPERATURE"));
    EXPECT_EQ(environment.value("QUENMAR_TEMPERATURE"), "");
    EXPECT_FALSE(environment.contains("QUENMAR_CONTEXT_TOKENS"));
    EXPECT_FALSE(environment.contains("QUENMAR_MACOS_BRIDGE"));
    EXPECT_FALSE(environment.contains("QUENMAR_METRIC_EMBEDDING_PROVIDER"));

    // Consent for a cloud service is recorded as a provider and an endpoint. Here both equal the
    // provider and address in use, and QUENMAR_ALLOW_EXTERNAL_CLOUD turns from false to true.
    configure([](AppConfiguration& c) {
        c.provider = AIProvider::anthropic;
        c.ollamaURL = "https://api.example.com/v1/messages";
        c.cloudConsentProvider = AIProvider::anthropic;
        // Must follow the assignment of ollamaURL, which holds the address for Anthropic too.
        // Copied earlier, the consent would name the previous address and no longer match.
        c.cloudConsentEndpoint = c.ollamaURL;
        c.anthropicWorkspaceID = "wrkspc_1";
        c.temperature = 1.0;
        c.contextTokens = 8192;
        c.extensionsEnabled = false;
        c.allowRemoteOllama = true;
        c.knowledgeEmbeddingManaged = ManagedKnowledgeEmbedding::failed("the managed value is empty");
    });
    environment = build();
    EXPECT_EQ(environment.value("QUENMAR_PROVIDER"), "anthropic");
    EXPECT_EQ(environment.value("QUENMAR_ALLOW_EXTERNAL_CLOUD"), "true");
    EXPECT_EQ(environment.value("QUENMAR_ANTHROPIC_WORKSPACE_ID"), "wrkspc_1");
    // A whole number keeps its decimal: 1.0 is written as 1.0 and not as 1. The 0.7 further down
    // checks that a fraction comes out short, without binary rounding digits.
    EXPECT_EQ(environment.value("QUENMAR_TEMPERATURE"), "1.0");
    EXPECT_EQ(environment.value("QUENMAR_CONTEXT_TOKENS"), "8192");
    EXPECT_EQ(environment.value("QUENMAR_EXTENSIONS"), "off");
    EXPECT_EQ(environment.value("QUENMAR_ALLOW_REMOTE_OLLAMA"), "true");
    EXPECT_EQ(environment.value("QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED_STATE"), "failed");
    EXPECT_EQ(environment.value("QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED_ERROR"), "the managed value is empty");

    // Changes the temperature alone; the Anthropic settings from the previous call are still in
    // force.
    configure([](AppConfiguration& c) { c.temperature = 0.7; });
    EXPECT_EQ(build().value("QUENMAR_TEMPERATURE"), "0.7");
}

TEST_F(EngineEnvironmentTest, EveryRunGetsWhatTheApplicationContributesAndNothingInherited) {
    // Without contributions, inherited values fare differently: the first two are dropped, while
    // NODE_EXTRA_CA_CERTS and QUENMAR_SOURCE_SIGN_IN pass through. The second half shows that a
    // contribution's list of owned names is what removes the last one.
    ScopedVariable days("QUENMAR_CAPACITY_HISTORY_DAYS", "60");
    ScopedVariable authority("QUENMAR_TLS_CA", "/inherited.pem");
    ScopedVariable extra("NODE_EXTRA_CA_CERTS", "/inherited.pem");
    ScopedVariable owned("QUENMAR_SOURCE_SIGN_IN", "inherited");
    EnvironmentVariables environment = build();
    EXPECT_FALSE(environment.contains("QUENMAR_CAPACITY_HISTORY_DAYS"));
    EXPECT_FALSE(environment.contains("QUENMAR_TLS_CA"));
    EXPECT_EQ(environment.value("NODE_EXTRA_CA_CERTS"), "/inherited.pem");
    EXPECT_EQ(environment.value("QUENMAR_SOURCE_SIGN_IN"), "inherited");

    // A variable the contributions own goes even where they give no value for it.
    fake.contribute(
        {.owned = {"QUENMAR_SOURCE_SIGN_IN"}, .everyRun = [] {
             // Neither of these names is in the owned list, yet both arrive. The inherited 60 days
             // becomes the contributed 30, and the empty QUENMAR_TLS_CA stays a variable with an
             // empty value instead of being left out.
             return EnvironmentVariables{{"QUENMAR_CAPACITY_HISTORY_DAYS", "30"}, {"QUENMAR_TLS_CA", ""}};
         }});
    // Asks for connection secrets this time, while the sibling below doesn't; the contributed days
    // arrive in both cases.
    environment = build(true);
    EXPECT_FALSE(environment.contains("QUENMAR_SOURCE_SIGN_IN"));
    EXPECT_EQ(environment.value("QUENMAR_CAPACITY_HISTORY_DAYS"), "30");
    // Presence is checked first, since comparing with an empty string doesn't by itself show that
    // the variable is there.
    ASSERT_TRUE(environment.contains("QUENMAR_TLS_CA"));
    EXPECT_EQ(environment.value("QUENMAR_TLS_CA"), "");
    // A conversation's sibling runner adds them too.
    auto sibling = fake.runner->makeSibling()->configuredEnvironment(false, {});
    ASSERT_TRUE(sibling.has_value());
    EXPECT_EQ(sibling->value("QUENMAR_CAPACITY_HISTORY_DAYS"), "30");
}

TEST_F(EngineEnvironmentTest, PolicyVariablesComeOnlyFromTheSettings) {
    const char* names[] = {"QUENMAR_PRIVACY_POLICY_PATH",
                           "QUENMAR_PRIVACY_POLICY_PUBLIC_KEY_PATH",
                           "QUENMAR_PRIVACY_POLICY_ID",
                           "QUENMAR_PRIVACY_POLICY_MIN_REVISION",
                           "QUENMAR_PRIVACY_POLICY_STATE_DIR",
                           "QUENMAR_PRIVACY_RECEIPT_PATH",
                           "QUENMAR_EXTENSION_LIMITS",
                           "QUENMAR_AUDIT_FORWARD",
                           "QUENMAR_AUDIT_REQUIRED",
                           "QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED",
                           "QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED_ERROR",
                           "QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED_STATE",
                           "QUENMAR_ALLOW_UNSIGNED_PRIVACY_POLICY"};
    // Held until the test ends, so the inherited values are in place both for the engine process
    // and for the later build() with policy settings.
    std::vector<std::unique_ptr<ScopedVariable>> inherited;
    for (const char* name : names)
        inherited.push_back(std::make_unique<ScopedVariable>(name, "from-our-environment"));

    // Through a real engine process: none of our own values arrives.
    fake.engine.setScript(FakeEngineScript().whenAny().out("{}"));
    Collected<Result<QString, ExtensionRunError>> results;
    fake.runner->runExtension({"extensions"}, std::nullopt, {}, false, results.handler());
    // The run is recorded while the engine works, so wait for the result before asking for the
    // last run; calling last() on an empty Qt list is undefined.
    ASSERT_TRUE(results.waitFor());
    const QMap<QString, QString> received = fake.engine.runs().last().environment;
    for (const char* name : names) {
        // The one name in the list that has a value under default settings. It must be the
        // runner's own word, not the inherited text.
        if (QLatin1String(name) == QLatin1String("QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED_STATE")) {
            EXPECT_EQ(received.value(name), "absent");
        } else {
            EXPECT_FALSE(received.contains(name)) << name;
        }
    }

    // Now every setting has a value while the inherited ones are still set, so each check below
    // also proves that the setting wins.
    configure([](AppConfiguration& c) {
        c.privacyPolicyPath = "/etc/policy.json";
        c.privacyPolicyPublicKeyPath = "/etc/policy.pub";
        c.privacyPolicyID = "p";
        c.privacyPolicyMinimumRevision = 7;
        c.privacyPolicyStateDirectory = "/var/state";
        c.privacyReceiptPath = "/var/receipts";
        c.extensionLimits = "{\"rows\":10}";
        c.auditForward = "{\"url\":\"x\"}";
        c.auditRequired = true;
        c.knowledgeEmbeddingManaged = ManagedKnowledgeEmbedding::present("{\"model\":\"m\"}");
    });
    const EnvironmentVariables environment = build();
    EXPECT_EQ(environment.value("QUENMAR_PRIVACY_POLICY_PATH"), "/etc/policy.json");
    EXPECT_EQ(environment.value("QUENMAR_PRIVACY_POLICY_PUBLIC_KEY_PATH"), "/etc/policy.pub");
    EXPECT_EQ(environment.value("QUENMAR_PRIVACY_POLICY_ID"), "p");
    EXPECT_EQ(environment.value("QUENMAR_PRIVACY_POLICY_MIN_REVISION"), "7");
    EXPECT_EQ(environment.value("QUENMAR_PRIVACY_POLICY_STATE_DIR"), "/var/state");
    EXPECT_EQ(environment.value("QUENMAR_PRIVACY_RECEIPT_PATH"), "/var/receipts");
    // The JSON settings are passed on character for character, as is the audit one below.
    EXPECT_EQ(environment.value("QUENMAR_EXTENSION_LIMITS"), "{\"rows\":10}");
    EXPECT_EQ(environment.value("QUENMAR_AUDIT_FORWARD"), "{\"url\":\"x\"}");
    // This flag is written as 1, unlike QUENMAR_ALLOW_REMOTE_OLLAMA, which is written as true.
    EXPECT_EQ(environment.value("QUENMAR_AUDIT_REQUIRED"), "1");
    EXPECT_EQ(environment.value("QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED_STATE"), "present");
    EXPECT_EQ(environment.value("QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED"), "{\"model\":\"m\"}");
    // The error text belongs to the failed state, so a present value goes without it, even though
    // an inherited error is set.
    EXPECT_FALSE(environment.contains("QUENMAR_KNOWLEDGE_EMBEDDING_MANAGED_ERROR"));
    // None of the settings made above produces this variable, and the inherited one is still
    // removed.
    EXPECT_FALSE(environment.contains("QUENMAR_ALLOW_UNSIGNED_PRIVACY_POLICY"));
}

TEST_F(EngineEnvironmentTest, ConnectionSecretsTravelOnlyWhenAskedAndExtensionsAreOn) {
    // Stays set for the whole test, so each check for absence below also shows that an inherited
    // value is removed and not merely left unset.
    ScopedVariable inherited("QUENMAR_CONNECTION_SECRETS", "{\"pg/old\":\"leak\"}");
    fake.secrets->values = {{"pg/main", "stored"}, {"es/logs", "e"}};
    // Passing extra secrets isn't enough: the first argument decides, and with false neither
    // stored nor extra ones are sent.
    EXPECT_FALSE(build(false, {{"pg/x", "y"}}).contains("QUENMAR_CONNECTION_SECRETS"));

    // Sorted keys, no white space; an extra secret replaces a stored one.
    EXPECT_EQ(build(true, {{"pg/main", "typed"}, {"mysql/db", "m"}}).value("QUENMAR_CONNECTION_SECRETS"),
              "{\"es/logs\":\"e\",\"mysql/db\":\"m\",\"pg/main\":\"typed\"}");

    // A failed read of the store counts as no stored secrets; the extra ones still go.
    fake.secrets->failAll = true;
    EXPECT_EQ(build(true, {{"pg/x", "y"}}).value("QUENMAR_CONNECTION_SECRETS"), "{\"pg/x\":\"y\"}");
    // With nothing stored that can be read and nothing extra, the variable is left out instead of
    // being sent as an empty object.
    EXPECT_FALSE(build(true).contains("QUENMAR_CONNECTION_SECRETS"));
    fake.secrets->failAll = false;

    // Turning extensions off outweighs both the request for secrets and the extra one passed in.
    configure([](AppConfiguration& c) { c.extensionsEnabled = false; });
    EXPECT_FALSE(build(true, {{"pg/x", "y"}}).contains("QUENMAR_CONNECTION_SECRETS"));

    // Through real processes: an extension run with secrets while extensions are off sends none.
    fake.engine.setScript(FakeEngineScript().whenAny().out("{}"));
    Collected<Result<QString, ExtensionRunError>> results;
    // The run itself still goes ahead and reaches the engine with extensions off; what is dropped
    // is the typed secret.
    fake.runner->runExtension({"pg", "test", "main", "--json"}, std::nullopt, {{"pg/main", "typed"}}, false,
                              results.handler());
    ASSERT_TRUE(results.waitFor());
    EXPECT_FALSE(fake.engine.runs().last().environment.contains("QUENMAR_CONNECTION_SECRETS"));
}

TEST_F(EngineEnvironmentTest, EachKindOfRunCarriesTheConnectionSecretsOrNot) {
    // The stored and the typed secret have different names and values, so the JSON that arrives
    // shows which of the two sources a run used.
    fake.secrets->values = {{"pg/main", "stored-secret"}};
    const ConnectionSecrets typed{{"pg/typed", "typed-secret"}};
    // One reply serves all cases, because their callbacks drop the result and look only at the
    // fact that the run has ended.
    fake.engine.setScript(FakeEngineScript().whenAny().readInput().out(
        "{\"answer\":\"a\",\"status\":{},\"evidence\":{\"excerpted\":false,\"matchedTerms\":[],"
        "\"totalLines\":0},\"turns\":[],\"compactedTurnCount\":0}"));
    using Start = std::function<void(std::function<void()> done)>;
    // Builds the start function for an extension case. The inner lambda copies the arguments,
    // input and secrets because it runs later from the table, when the parameters of this call are
    // gone; capturing them by reference would dangle.
    auto extension = [&](QStringList arguments, std::optional<QByteArray> input, ConnectionSecrets secrets) {
        return [=, this](std::function<void()> done) {
            fake.runner->runExtension(arguments, input, secrets, false, [done](auto) { done(); });
        };
    };
    // The start function takes a plain done callback, which hides the different result types of
    // the runner's methods and lets one loop drive them all.
    struct Case {
        const char* name;
        Start start;
        std::optional<QString> sent;  // QUENMAR_CONNECTION_SECRETS, when it is sent
    };
    const QString stored = "{\"pg/main\":\"stored-secret\"}";
    const QString both = "{\"pg/main\":\"stored-secret\",\"pg/typed\":\"typed-secret\"}";
    // Chat, extension and streamed runs carry the stored secrets, plus typed ones if given; assist
    // tasks, summaries and the small query carry none. The two pg list cases differ only in their
    // input: with one the stored secret goes along, without one nothing does.
    const Case cases[] = {
        {"assist task",
         [&](auto done) {
             fake.runner->runAssist(AssistTask::explain, AssistRequest{"s", "", ""}, std::nullopt,
                                    AnswerDetail::normal, [done](auto) { done(); });
         },
         std::nullopt},
        {"document summary",
         [&](auto done) {
             fake.runner->runDocumentSummary(ExtractedDocument::make("a", "b"), DocumentSummaryStyle::summary,
                                             [done](auto) { done(); });
         },
         std::nullopt},
        {"assist chat",
         [&](auto done) {
             fake.runner->runAssistChat(AssistSession(), "q", AnswerDetail::normal, {},
                                        [done](auto) { done(); });
         },
         stored},
        {"extension change with a typed secret",
         extension({"pg", "add", "typed", "--json"}, std::nullopt, typed), both},
        {"extension run without secrets", extension({"pg", "test", "main", "--json"}, std::nullopt, {}),
         stored},
        {"metadata read with input", extension({"pg", "list", "--json"}, QByteArray("{}"), {}), stored},
        {"joined metadata read", extension({"pg", "list", "--json"}, std::nullopt, {}), std::nullopt},
        {"streamed run",
         [&](auto done) {
             fake.runner->runExtensionStreaming({"knowledge", "rebuild", "docs"}, std::nullopt, typed, {}, {},
                                                [done](auto) { done(); });
         },
         both},
        {"small query", [&](auto done) { fake.runner->plainWebStatus(false, [done](auto) { done(); }); },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs pile up in the fake engine across cases. Requiring exactly one more than before
        // ensures that the last run belongs to this case.
        const int before = fake.engine.runCount();
        Collected<bool> finished;
        c.start([&finished] { finished.add(true); });
        ASSERT_TRUE(finished.waitFor());
        ASSERT_EQ(fake.engine.runCount(), before + 1);
        const FakeEngineRun run = fake.engine.runs().last();
        EXPECT_EQ(run.environment.contains("QUENMAR_CONNECTION_SECRETS"), c.sent.has_value());
        if (c.sent) {
            EXPECT_EQ(run.environment.value("QUENMAR_CONNECTION_SECRETS"), *c.sent);
        }
        // Never on the command line.
        for (const QString& argument : run.arguments) {
            // Both secret values contain this word, so one search finds either. Arguments and
            // names used in the cases must therefore not contain it; typed, for example, is fine.
            EXPECT_FALSE(argument.contains("secret")) << argument.toStdString();
        }
    }
}

TEST_F(EngineEnvironmentTest, APIKeyOnlyWithAuthenticationAndItsFailures) {
    ScopedVariable inherited("QUENMAR_API_KEY", "from-our-environment");
    // Stored under ollama because that is the provider of the default configuration. Until
    // authentication is on, neither this key nor the inherited one is sent.
    fake.apiKeys->keys[AIProvider::ollama] = "k-1";
    EXPECT_FALSE(build().contains("QUENMAR_API_KEY"));

    configure([](AppConfiguration& c) { c.authenticateWithAPIKey = true; });
    EXPECT_EQ(build().value("QUENMAR_API_KEY"), "k-1");

    // An empty stored key counts as a missing one and yields no environment at all, instead of one
    // with an empty key.
    fake.apiKeys->keys[AIProvider::ollama] = "";
    auto failed = fake.runner->configuredEnvironment(false, {});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), APIKeyStoreError::missing());

    // The stored key is still empty here, so getting this error back shows that a failing store is
    // reported as such and not as a missing key.
    fake.apiKeys->failure = APIKeyStoreError::keychain(-25308);
    failed = fake.runner->configuredEnvironment(false, {});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), APIKeyStoreError::keychain(-25308));

    // The single-shot kinds report it as failed, the extension runs pass it on as it is; no engine starts.
    Collected<Result<DocumentSummaryResult, RewriteRunnerError>> summary;
    fake.runner->runDocumentSummary(ExtractedDocument::make("a", "b"), DocumentSummaryStyle::summary,
                                    summary.handler());
    ASSERT_TRUE(summary.waitFor());
    EXPECT_EQ(summary.first().error(),
              RewriteRunnerError::failed(APIKeyStoreError::keychain(-25308).message()));
    Collected<Result<QString, ExtensionRunError>> extension;
    fake.runner->runExtension({"pg", "list"}, std::nullopt, {}, false, extension.handler());
    ASSERT_TRUE(extension.waitFor());
    // The extension error still holds the key store's error itself, whereas the summary above
    // keeps just its message text.
    ASSERT_TRUE(extension.first().error().keyStoreError());
    EXPECT_EQ(extension.first().error().message(), APIKeyStoreError::keychain(-25308).message());
    // Counts from the start of the test, so it covers both runs above; the earlier
    // configuredEnvironment calls start no engine either.
    EXPECT_EQ(fake.engine.runCount(), 0);
}

TEST_F(EngineEnvironmentTest, MetricEmbeddingService) {
    ScopedVariable inheritedKey("QUENMAR_METRIC_EMBEDDING_API_KEY", "inherited-key");
    ScopedVariable inheritedURL("QUENMAR_METRIC_EMBEDDING_URL", "http://inherited");
    // Not in use: every variable goes, inherited ones included.
    EnvironmentVariables environment = build();
    EXPECT_FALSE(environment.contains("QUENMAR_METRIC_EMBEDDING_API_KEY"));
    EXPECT_FALSE(environment.contains("QUENMAR_METRIC_EMBEDDING_URL"));

    // Spaces and line ends around the address and model are trimmed, but the host keeps its
    // capitals. LOCALHOST still counts as local, so no permission for a remote service is sent.
    configure([](AppConfiguration& c) {
        c.metricEmbeddingProvider = "organization";
        c.metricEmbeddingURL = "  http://LOCALHOST:9000/embed \n";
        c.metricEmbeddingModel = " mini ";
    });
    environment = build();
    EXPECT_EQ(environment.value("QUENMAR_METRIC_EMBEDDING_PROVIDER"), "organization");
    EXPECT_EQ(environment.value("QUENMAR_METRIC_EMBEDDING_URL"), "http://LOCALHOST:9000/embed");
    EXPECT_EQ(environment.value("QUENMAR_METRIC_EMBEDDING_MODEL"), "mini");
    EXPECT_FALSE(environment.contains("QUENMAR_METRIC_EMBEDDING_ALLOW_REMOTE"));
    // No key found: the inherited one stays.
    EXPECT_EQ(environment.value("QUENMAR_METRIC_EMBEDDING_API_KEY"), "inherited-key");

    fake.embeddingKeys->key = "org-key";
    // A host other than the local machine adds the permission, and the organization's key now
    // replaces the inherited one.
    configure([](AppConfiguration& c) { c.metricEmbeddingURL = "https://embed.example.com"; });
    environment = build();
    EXPECT_EQ(environment.value("QUENMAR_METRIC_EMBEDDING_ALLOW_REMOTE"), "1");
    EXPECT_EQ(environment.value("QUENMAR_METRIC_EMBEDDING_API_KEY"), "org-key");

    // The model's key instead, only while authentication is on.
    fake.preferences.setValue("metricEmbeddingUsesModelKey", true);
    fake.apiKeys->keys[AIProvider::ollama] = "model-key";
    // With the model's key chosen but authentication off, neither org-key nor model-key is used,
    // although both are stored, and the inherited key shows through again.
    EXPECT_EQ(build().value("QUENMAR_METRIC_EMBEDDING_API_KEY"), "inherited-key");
    configure([](AppConfiguration& c) { c.authenticateWithAPIKey = true; });
    EXPECT_EQ(build().value("QUENMAR_METRIC_EMBEDDING_API_KEY"), "model-key");

    // A model name of spaces is empty once trimmed, and the service then counts as not in use. The
    // address goes, although the provider and a valid address are still configured.
    configure([](AppConfiguration& c) { c.metricEmbeddingModel = " "; });
    EXPECT_FALSE(build().contains("QUENMAR_METRIC_EMBEDDING_URL"));
}

TEST_F(EngineEnvironmentTest, MonitoringAgentAndMySQLMeasurementsFollowOurEnvironment) {
    {
        // Unset explicitly, so the result doesn't depend on the machine running the test. Each
        // block ends its variable's scope before the next one starts.
        ScopedVariable agent("QUENMAR_PROMETHEUS_AGENT_PATH", std::nullopt);
        EXPECT_TRUE(RewriteRunner::usesMonitoringAgent());
    }
    {
        ScopedVariable agent("QUENMAR_PROMETHEUS_AGENT_PATH", "0");
        EXPECT_TRUE(RewriteRunner::usesMonitoringAgent());
    }
    {
        // Here 1 switches the monitoring agent off, while unset and 0 leave it on.
        ScopedVariable agent("QUENMAR_PROMETHEUS_AGENT_PATH", "1");
        EXPECT_FALSE(RewriteRunner::usesMonitoringAgent());
    }
    {
        // The opposite sense to the agent variable: unset means on and 0 means off. The engine is
        // told the outcome in either case, so unset in our environment still arrives as 1.
        ScopedVariable measurements("QUENMAR_PROMETHEUS_MYSQL_MEASUREMENTS", std::nullopt);
        EXPECT_TRUE(RewriteRunner::usesMySQLMeasurements());
        EXPECT_EQ(build().value("QUENMAR_PROMETHEUS_MYSQL_MEASUREMENTS"), "1");
    }
    {
        ScopedVariable measurements("QUENMAR_PROMETHEUS_MYSQL_MEASUREMENTS", "0");
        EXPECT_FALSE(RewriteRunner::usesMySQLMeasurements());
        EXPECT_EQ(build().value("QUENMAR_PROMETHEUS_MYSQL_MEASUREMENTS"), "0");
    }
}

TEST_F(EngineEnvironmentTest, ChatSendsConnectionSecretsAndWhatItsSourcesContribute) {
    ScopedVariable inherited("QUENMAR_SPLUNK_PASSWORD", "inherited");
    fake.secrets->values = {{"pg/main", "s"}};
    AssistSession session;
    // The pg source has a match among the stored secrets; the splunk one gets its password from
    // the contribution below, as a variable of its own.
    session.sources = {AssistSource{"pg", "main"}, AssistSource{"splunk", "prod"}};
    // Guards the list of sources, since the contribution may be called on another thread than the
    // one that reads the list at the end.
    std::mutex lock;
    QList<AssistSource> asked;
    fake.contribute({.attachedSources = [&](const QList<AssistSource>& sources) {
        std::lock_guard guard(lock);
        asked = sources;
        return EnvironmentVariables{{"QUENMAR_SPLUNK_PASSWORD", "pw"}};
    }});
    // Unlike in the table of run kinds, the answer is checked here, so the reply has to be one the
    // runner accepts as a chat result.
    fake.engine.setScript(FakeEngineScript().whenAny().readInput().out(
        "{\"answer\":\"a\",\"status\":{},\"evidence\":{\"excerpted\":false,\"matchedTerms\":[],"
        "\"totalLines\":0},"
        "\"turns\":[],\"compactedTurnCount\":0}"));
    Collected<Result<AssistAnswer, RewriteRunnerError>> results;
    fake.runner->runAssistChat(session, "q", AnswerDetail::normal, {}, results.handler());
    ASSERT_TRUE(results.waitFor());
    ASSERT_TRUE(results.first().has_value()) << results.first().error().message().toStdString();
    const QMap<QString, QString> environment = fake.engine.runs().last().environment;
    EXPECT_EQ(environment.value("QUENMAR_CONNECTION_SECRETS"), "{\"pg/main\":\"s\"}");
    // The contributed password replaces the inherited one.
    EXPECT_EQ(environment.value("QUENMAR_SPLUNK_PASSWORD"), "pw");
    std::lock_guard guard(lock);
    // The contribution was asked about both sources, unchanged and in the session's order.
    EXPECT_EQ(asked, session.sources);
}

}  // namespace
}  // namespace quenmar::test
