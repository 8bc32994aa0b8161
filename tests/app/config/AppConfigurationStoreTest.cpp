#include "app/config/AppConfigurationStore.h"
#include "app/config/AppSettingsTable.h"
#include "support/FakePreferences.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

using namespace quenmar;
using quenmar::test::FakePreferences;

namespace {

class AppConfigurationStoreTest : public ::testing::Test {
protected:
    AppConfigurationStoreTest() { environment.insert("XDG_DATA_HOME", "/data"); }

    AppConfiguration load() { return AppConfigurationStore(prefs, environment).load(); }
    AppConfigurationStore store() { return AppConfigurationStore(prefs, environment); }
    bool locked(const char* key) { return store().isLocked(*switchSetting(QString::fromLatin1(key))); }

    FakePreferences prefs;
    QProcessEnvironment environment;
};

}  // namespace

TEST_F(AppConfigurationStoreTest, NothingStoredLoadsTheDefaultConfiguration) {
    EXPECT_EQ(load(), AppConfiguration{});
}

TEST_F(AppConfigurationStoreTest, ProviderAndItsDefaults) {
    environment.insert("QUENMAR_PROVIDER", "openai");
    AppConfiguration c = load();
    EXPECT_EQ(c.provider, AIProvider::openAI);
    EXPECT_EQ(c.ollamaURL, defaultEndpoint(AIProvider::openAI));
    EXPECT_EQ(c.model, "gpt-5-mini");

    prefs.setValue("provider", "anthropic");
    EXPECT_EQ(load().provider, AIProvider::anthropic);
    EXPECT_EQ(load().model, "claude-sonnet-5");

    // Another spelling is no provider: the variable applies.
    prefs.setValue("provider", "OpenAI");
    EXPECT_EQ(load().provider, AIProvider::openAI);

    environment.insert("QUENMAR_PROVIDER", "Anthropic");
    EXPECT_EQ(load().provider, AIProvider::ollama);

    // A forced value comes before the user's.
    prefs.setValue("provider", "openai");
    prefs.force("provider", "anthropic");
    EXPECT_EQ(load().provider, AIProvider::anthropic);
}

TEST_F(AppConfigurationStoreTest, StoredTextIsUsedAsStoredEvenEmpty) {
    environment.insert("QUENMAR_OLLAMA_URL", "http://second:11434");
    EXPECT_EQ(load().ollamaURL, "http://second:11434");
    environment.insert("QUENMAR_ENDPOINT_URL", "http://first:11434");
    EXPECT_EQ(load().ollamaURL, "http://first:11434");
    environment.insert("QUENMAR_ENDPOINT_URL", "");
    EXPECT_EQ(load().ollamaURL, "");  // present, so it wins even empty

    prefs.setValue("ollamaURL", "");
    prefs.setValue("model", "");
    environment.insert("QUENMAR_MODEL", "env-model");
    const AppConfiguration c = load();
    EXPECT_EQ(c.ollamaURL, "");
    EXPECT_EQ(c.model, "");
    EXPECT_EQ(std::get<AppConfigurationError>(c.validated()), AppConfigurationError::invalidModel);

    prefs.setValue("ollamaURL", 42);  // not text: counts as absent
    EXPECT_EQ(load().ollamaURL, "");
}

TEST_F(AppConfigurationStoreTest, TypedValuesAndTheirVariables) {
    struct Case {
        const char* name;
        std::function<void(FakePreferences&, QProcessEnvironment&)> arrange;
        std::function<bool(const AppConfiguration&)> holds;
    };
    const Case cases[] = {
        {"timeout from variable", [](auto&, auto& e) { e.insert("QUENMAR_TIMEOUT_MS", "45000"); },
         [](const auto& c) { return c.timeoutMilliseconds == 45000; }},
        {"timeout 45s", [](auto&, auto& e) { e.insert("QUENMAR_TIMEOUT_MS", "45s"); },
         [](const auto& c) { return c.timeoutMilliseconds == 30000; }},
        {"timeout empty", [](auto&, auto& e) { e.insert("QUENMAR_TIMEOUT_MS", ""); },
         [](const auto& c) { return c.timeoutMilliseconds == 30000; }},
        {"timeout with blanks", [](auto&, auto& e) { e.insert("QUENMAR_TIMEOUT_MS", " 45000"); },
         [](const auto& c) { return c.timeoutMilliseconds == 30000; }},
        {"timeout beyond 64 bits",
         [](auto&, auto& e) { e.insert("QUENMAR_TIMEOUT_MS", "99999999999999999999"); },
         [](const auto& c) { return c.timeoutMilliseconds == 30000; }},
        {"timeout signed", [](auto&, auto& e) { e.insert("QUENMAR_TIMEOUT_MS", "+45000"); },
         [](const auto& c) { return c.timeoutMilliseconds == 45000; }},
        {"stored timeout wins",
         [](auto& p, auto& e) {
             e.insert("QUENMAR_TIMEOUT_MS", "45000");
             p.setValue("timeoutMilliseconds", 60000);
         },
         [](const auto& c) { return c.timeoutMilliseconds == 60000; }},
        {"stored timeout of another type",
         [](auto& p, auto& e) {
             e.insert("QUENMAR_TIMEOUT_MS", "45000");
             p.setValue("timeoutMilliseconds", "60000");
         },
         [](const auto& c) { return c.timeoutMilliseconds == 45000; }},
        {"remote TRUE", [](auto&, auto& e) { e.insert("QUENMAR_ALLOW_REMOTE_OLLAMA", "TRUE"); },
         [](const auto& c) { return c.allowRemoteOllama; }},
        {"remote 1", [](auto&, auto& e) { e.insert("QUENMAR_ALLOW_REMOTE_OLLAMA", "1"); },
         [](const auto& c) { return !c.allowRemoteOllama; }},
        {"remote yes", [](auto&, auto& e) { e.insert("QUENMAR_ALLOW_REMOTE_OLLAMA", "yes"); },
         [](const auto& c) { return !c.allowRemoteOllama; }},
        {"stored remote wins",
         [](auto& p, auto& e) {
             e.insert("QUENMAR_ALLOW_REMOTE_OLLAMA", "true");
             p.setValue("allowRemoteOllama", false);
         },
         [](const auto& c) { return !c.allowRemoteOllama; }},
        {"temperature variable", [](auto&, auto& e) { e.insert("QUENMAR_TEMPERATURE", "0.7"); },
         [](const auto& c) { return c.temperature == 0.7; }},
        {"temperature flag hides variable",
         [](auto& p, auto& e) {
             e.insert("QUENMAR_TEMPERATURE", "0.7");
             p.setValue("temperatureUsesDefault", true);
         },
         [](const auto& c) { return !c.temperature; }},
        {"stored temperature wins over flag",
         [](auto& p, auto& e) {
             e.insert("QUENMAR_TEMPERATURE", "0.7");
             p.setValue("temperatureUsesDefault", true);
             p.setValue("temperature", 1.25);
         },
         [](const auto& c) { return c.temperature == 1.25; }},
        {"temperature not a number", [](auto&, auto& e) { e.insert("QUENMAR_TEMPERATURE", "warm"); },
         [](const auto& c) { return !c.temperature; }},
        {"context variable", [](auto&, auto& e) { e.insert("QUENMAR_CONTEXT_TOKENS", "8192"); },
         [](const auto& c) { return c.contextTokens == 8192; }},
        {"stored context fraction is absent",
         [](auto& p, auto& e) {
             e.insert("QUENMAR_CONTEXT_TOKENS", "8192");
             p.setValue("contextTokens", 4096.5);
         },
         [](const auto& c) { return c.contextTokens == 8192; }},
        {"hot key variable", [](auto&, auto& e) { e.insert("QUENMAR_HOTKEY", "controlOptionR"); },
         [](const auto& c) { return c.hotKey == HotKeyChoice::controlOptionR; }},
        {"hot key unknown", [](auto& p, auto&) { p.setValue("hotKey", "CommandShiftV"); },
         [](const auto& c) { return c.hotKey == HotKeyChoice::commandShiftR; }},
        {"api key present", [](auto&, auto& e) { e.insert("QUENMAR_API_KEY", "k"); },
         [](const auto& c) { return c.authenticateWithAPIKey; }},
        {"api key empty", [](auto&, auto& e) { e.insert("QUENMAR_API_KEY", ""); },
         [](const auto& c) { return !c.authenticateWithAPIKey; }},
        {"stored authentication wins",
         [](auto& p, auto& e) {
             e.insert("QUENMAR_API_KEY", "k");
             p.setValue("authenticateWithAPIKey", false);
         },
         [](const auto& c) { return !c.authenticateWithAPIKey; }},
        {"consent and workspace",
         [](auto& p, auto&) {
             p.setValue("cloudConsentProvider", "anthropic");
             p.setValue("cloudConsentEndpoint", "https://e/");
             p.setValue("anthropicWorkspaceID", "");
         },
         [](const auto& c) {
             return c.cloudConsentProvider == AIProvider::anthropic &&
                    c.cloudConsentEndpoint == QString("https://e/") && c.anthropicWorkspaceID == QString("");
         }},
        {"consent provider unknown", [](auto& p, auto&) { p.setValue("cloudConsentProvider", "Anthropic"); },
         [](const auto& c) { return !c.cloudConsentProvider; }},
        {"extensions stored off", [](auto& p, auto&) { p.setValue("extensionsEnabled", false); },
         [](const auto& c) { return !c.extensionsEnabled; }},
        {"metric embedding texts",
         [](auto& p, auto& e) {
             e.insert("QUENMAR_METRIC_EMBEDDING_URL", "https://env");
             p.setValue("metricEmbeddingModel", "stored");
         },
         [](const auto& c) {
             return c.metricEmbeddingURL == "https://env" && c.metricEmbeddingModel == "stored";
         }},
        {"metric provider variable",
         [](auto&, auto& e) { e.insert("QUENMAR_METRIC_EMBEDDING_PROVIDER", "off"); },
         [](const auto& c) { return c.metricEmbeddingProvider == "off"; }},
        {"metric provider unknown", [](auto& p, auto&) { p.setValue("metricEmbeddingProvider", "Builtin"); },
         [](const auto& c) { return c.metricEmbeddingProvider.isEmpty(); }},
        {"metric service forced",
         [](auto& p, auto& e) {
             e.insert("QUENMAR_METRIC_EMBEDDING_PROVIDER", "builtin");
             p.force("metricEmbeddingURL", "https://org");
             p.force("metricEmbeddingModel", "m");
         },
         [](const auto& c) { return c.metricEmbeddingProvider == "organization"; }},
        {"metric service and provider forced",
         [](auto& p, auto&) {
             p.force("metricEmbeddingURL", "https://org");
             p.force("metricEmbeddingModel", "m");
             p.force("metricEmbeddingProvider", "off");
         },
         [](const auto& c) { return c.metricEmbeddingProvider == "off"; }},
    };
    for (const Case& test : cases) {
        FakePreferences fresh;
        QProcessEnvironment env;
        test.arrange(fresh, env);
        EXPECT_TRUE(test.holds(AppConfigurationStore(fresh, env).load())) << test.name;
    }
}

// Every key and variable by its literal name, so that a misspelt constant cannot hide behind a round trip.
TEST_F(AppConfigurationStoreTest, EveryKeyAndVariableIsReadByItsOwnName) {
    enum class Source { stored, forced, variable };
    struct Row {
        Source source;
        const char* name;
        QJsonValue value;
        std::function<bool(const AppConfiguration&)> holds;
    };
    using C = const AppConfiguration&;
    const Row rows[] = {
        {Source::stored, "provider", "anthropic", [](C c) { return c.provider == AIProvider::anthropic; }},
        {Source::stored, "ollamaURL", "http://k:1/", [](C c) { return c.ollamaURL == "http://k:1/"; }},
        {Source::stored, "model", "m1", [](C c) { return c.model == "m1"; }},
        {Source::stored, "allowRemoteOllama", true, [](C c) { return c.allowRemoteOllama; }},
        {Source::stored, "timeoutMilliseconds", 5000, [](C c) { return c.timeoutMilliseconds == 5000; }},
        {Source::stored, "temperature", 0.5, [](C c) { return c.temperature == 0.5; }},
        {Source::stored, "contextTokens", 1024, [](C c) { return c.contextTokens == 1024; }},
        {Source::stored, "metricEmbeddingURL", "u1", [](C c) { return c.metricEmbeddingURL == "u1"; }},
        {Source::stored, "metricEmbeddingModel", "e1", [](C c) { return c.metricEmbeddingModel == "e1"; }},
        {Source::stored, "metricEmbeddingProvider", "builtin",
         [](C c) { return c.metricEmbeddingProvider == "builtin"; }},
        {Source::stored, "hotKey", "commandShiftV",
         [](C c) { return c.hotKey == HotKeyChoice::commandShiftV; }},
        {Source::stored, "authenticateWithAPIKey", true, [](C c) { return c.authenticateWithAPIKey; }},
        {Source::stored, "cloudConsentProvider", "openai",
         [](C c) { return c.cloudConsentProvider == AIProvider::openAI; }},
        {Source::stored, "cloudConsentEndpoint", "e",
         [](C c) { return c.cloudConsentEndpoint == QString("e"); }},
        {Source::stored, "anthropicWorkspaceID", "w",
         [](C c) { return c.anthropicWorkspaceID == QString("w"); }},
        {Source::stored, "allowClipboardFallback", false, [](C c) { return !c.allowClipboardFallback; }},
        {Source::stored, "sendsSurroundingText", true, [](C c) { return c.sendsSurroundingText; }},
        {Source::stored, "checksQuenmarSite", false, [](C c) { return !c.checksQuenmarSite; }},
        {Source::stored, "extensionsEnabled", false, [](C c) { return !c.extensionsEnabled; }},
        {Source::forced, "privacyPolicyPath", "/p", [](C c) { return c.privacyPolicyPath == QString("/p"); }},
        {Source::forced, "privacyPolicyPublicKeyPath", "/k",
         [](C c) { return c.privacyPolicyPublicKeyPath == QString("/k"); }},
        {Source::forced, "privacyPolicyID", "id", [](C c) { return c.privacyPolicyID == QString("id"); }},
        {Source::forced, "privacyPolicyMinimumRevision", 4,
         [](C c) { return c.privacyPolicyMinimumRevision == 4; }},
        {Source::forced, "privacyPolicyStateDirectory", "/s",
         [](C c) { return c.privacyPolicyStateDirectory == QString("/s"); }},
        {Source::forced, "privacyReceiptPath", "/r",
         [](C c) { return c.privacyReceiptPath == QString("/r"); }},
        {Source::forced, "extensionLimits", "{}", [](C c) { return c.extensionLimits == QString("{}"); }},
        {Source::forced, "auditForward", "[]", [](C c) { return c.auditForward == QString("[]"); }},
        {Source::forced, "auditRequired", true, [](C c) { return c.auditRequired == true; }},
        {Source::forced, "knowledgeEmbedding", "{}",
         [](C c) { return c.knowledgeEmbeddingManaged == ManagedKnowledgeEmbedding::present("{}"); }},
        {Source::variable, "QUENMAR_PROVIDER", "openai",
         [](C c) { return c.provider == AIProvider::openAI; }},
        {Source::variable, "QUENMAR_ENDPOINT_URL", "http://a/",
         [](C c) { return c.ollamaURL == "http://a/"; }},
        {Source::variable, "QUENMAR_OLLAMA_URL", "http://b/", [](C c) { return c.ollamaURL == "http://b/"; }},
        {Source::variable, "QUENMAR_MODEL", "m2", [](C c) { return c.model == "m2"; }},
        {Source::variable, "QUENMAR_ALLOW_REMOTE_OLLAMA", "true", [](C c) { return c.allowRemoteOllama; }},
        {Source::variable, "QUENMAR_TIMEOUT_MS", "6000", [](C c) { return c.timeoutMilliseconds == 6000; }},
        {Source::variable, "QUENMAR_TEMPERATURE", "1.5", [](C c) { return c.temperature == 1.5; }},
        {Source::variable, "QUENMAR_CONTEXT_TOKENS", "2048", [](C c) { return c.contextTokens == 2048; }},
        {Source::variable, "QUENMAR_METRIC_EMBEDDING_URL", "u2",
         [](C c) { return c.metricEmbeddingURL == "u2"; }},
        {Source::variable, "QUENMAR_METRIC_EMBEDDING_MODEL", "e2",
         [](C c) { return c.metricEmbeddingModel == "e2"; }},
        {Source::variable, "QUENMAR_METRIC_EMBEDDING_PROVIDER", "organization",
         [](C c) { return c.metricEmbeddingProvider == "organization"; }},
        {Source::variable, "QUENMAR_HOTKEY", "commandOptionR",
         [](C c) { return c.hotKey == HotKeyChoice::commandOptionR; }},
        {Source::variable, "QUENMAR_API_KEY", "sk", [](C c) { return c.authenticateWithAPIKey; }},
        {Source::variable, "QUENMAR_ALLOW_CLIPBOARD_FALLBACK", "no",
         [](C c) { return !c.allowClipboardFallback; }},
        {Source::variable, "QUENMAR_SEND_SURROUNDING_TEXT", "on", [](C c) { return c.sendsSurroundingText; }},
        {Source::variable, "QUENMAR_CHECK_FOR_UPDATES", "false", [](C c) { return !c.checksQuenmarSite; }},
        {Source::variable, "QUENMAR_PRIVACY_POLICY_PATH", "/p2",
         [](C c) { return c.privacyPolicyPath == QString("/p2"); }},
        {Source::variable, "QUENMAR_PRIVACY_POLICY_PUBLIC_KEY_PATH", "/k2",
         [](C c) { return c.privacyPolicyPublicKeyPath == QString("/k2"); }},
        {Source::variable, "QUENMAR_PRIVACY_POLICY_ID", "id2",
         [](C c) { return c.privacyPolicyID == QString("id2"); }},
        {Source::variable, "QUENMAR_PRIVACY_POLICY_MIN_REVISION", "9",
         [](C c) { return c.privacyPolicyMinimumRevision == 9; }},
        {Source::variable, "QUENMAR_PRIVACY_POLICY_STATE_DIR", "/s2",
         [](C c) { return c.privacyPolicyStateDirectory == QString("/s2"); }},
        {Source::variable, "QUENMAR_PRIVACY_RECEIPT_PATH", "/r2",
         [](C c) { return c.privacyReceiptPath == QString("/r2"); }},
        {Source::variable, "QUENMAR_EXTENSION_LIMITS", "{\"x\":1}",
         [](C c) { return c.extensionLimits == QString("{\"x\":1}"); }},
        {Source::variable, "QUENMAR_AUDIT_FORWARD", "{\"y\":2}",
         [](C c) { return c.auditForward == QString("{\"y\":2}"); }},
        {Source::variable, "QUENMAR_AUDIT_REQUIRED", "1", [](C c) { return c.auditRequired == true; }},
    };
    for (const Row& row : rows) {
        FakePreferences fresh;
        QProcessEnvironment env;
        switch (row.source) {
            case Source::stored:
                fresh.setValue(row.name, row.value);
                break;
            case Source::forced:
                fresh.force(row.name, row.value);
                break;
            case Source::variable:
                env.insert(row.name, row.value.toString());
                break;
        }
        EXPECT_TRUE(row.holds(AppConfigurationStore(fresh, env).load())) << row.name;
    }
}

// The table's defaults are the record's, and every setting in it is watched for an administrator's change.
TEST_F(AppConfigurationStoreTest, EverySwitchRowAgreesWithTheRecordAndIsWatched) {
    const AppConfiguration defaults;
    QStringList keys;
    for (const SwitchSetting& row : switchSettings()) {
        EXPECT_EQ(defaults.*row.member, row.defaultValue) << row.key.toStdString();
        EXPECT_TRUE(AppConfigurationStore::Key::managed().contains(row.key)) << row.key.toStdString();
        EXPECT_FALSE(keys.contains(row.key)) << row.key.toStdString();
        keys.append(row.key);
        EXPECT_EQ(switchSetting(row.key), &row);
    }
    EXPECT_EQ(switchSetting(QStringLiteral("model")), nullptr);
    for (const ValueSetting& row : valueSettings()) {
        EXPECT_TRUE(AppConfigurationStore::Key::managed().contains(row.key)) << row.key.toStdString();
        EXPECT_FALSE(keys.contains(row.key)) << row.key.toStdString();
        keys.append(row.key);
    }
}

// Each variable the table declares for a setting is one the store reads for it.
TEST_F(AppConfigurationStoreTest, EveryDeclaredVariableSetsItsSetting) {
    const QMap<QString, QString> samples{
        {"provider", "openai"},      {"ollamaURL", "http://10.0.0.9:11434/api/chat"},
        {"model", "other-model"},    {"timeoutMilliseconds", "5000"},
        {"temperature", "0.25"},     {"contextTokens", "1024"},
        {"hotKey", "controlShiftR"},
    };
    for (const ValueSetting& row : valueSettings()) {
        for (const QString& name : row.variables) {
            ASSERT_TRUE(samples.contains(row.key)) << row.key.toStdString();
            QProcessEnvironment set = environment;
            set.insert(name, samples.value(row.key));
            const AppConfiguration fromVariable = AppConfigurationStore(prefs, set).load();
            // The row's own member is the one that changed.
            const AppConfiguration defaults = load();
            AppConfiguration probe = defaults;
            row.copy(fromVariable, probe);
            EXPECT_NE(probe, defaults) << name.toStdString();
        }
    }
    for (const SwitchSetting& row : switchSettings()) {
        if (row.variable.isEmpty()) continue;
        QProcessEnvironment set = environment;
        set.insert(row.variable, row.defaultValue ? "false" : "true");
        EXPECT_NE(AppConfigurationStore(prefs, set).load().*row.member, row.defaultValue)
            << row.variable.toStdString();
    }
}

TEST_F(AppConfigurationStoreTest, SwitchesTakeARecognisedVariableFirstAndAreThenLocked) {
    prefs.setValue("sendsSurroundingText", false);
    environment.insert("QUENMAR_SEND_SURROUNDING_TEXT", "  Yes\n");
    EXPECT_TRUE(load().sendsSurroundingText);
    EXPECT_TRUE(locked("sendsSurroundingText"));

    environment.insert("QUENMAR_SEND_SURROUNDING_TEXT", "maybe");
    EXPECT_FALSE(load().sendsSurroundingText);
    EXPECT_FALSE(locked("sendsSurroundingText"));

    environment.insert("QUENMAR_ALLOW_CLIPBOARD_FALLBACK", "off");
    EXPECT_FALSE(load().allowClipboardFallback);
    EXPECT_TRUE(locked("allowClipboardFallback"));

    EXPECT_FALSE(locked("checksQuenmarSite"));
    prefs.force("checksQuenmarSite", false);
    EXPECT_TRUE(locked("checksQuenmarSite"));
    EXPECT_FALSE(load().checksQuenmarSite);
    // The variable still comes before the profile.
    environment.insert("QUENMAR_CHECK_FOR_UPDATES", "1");
    EXPECT_TRUE(load().checksQuenmarSite);

    // Saving leaves locked switches alone and writes the free one.
    AppConfiguration c = load();
    c.allowClipboardFallback = true;
    c.checksQuenmarSite = false;
    c.sendsSurroundingText = true;
    auto s = store();
    s.save(c);
    EXPECT_EQ(prefs.userValue("allowClipboardFallback"), std::nullopt);
    EXPECT_EQ(prefs.userValue("checksQuenmarSite"), std::nullopt);
    EXPECT_EQ(prefs.userValue("sendsSurroundingText"), QJsonValue(true));
}

TEST_F(AppConfigurationStoreTest, AdministratorTextsComeOnlyFromAProfileOrTheEnvironment) {
    prefs.setValue("privacyPolicyPath", "/user/policy.json");
    EXPECT_EQ(load().privacyPolicyPath, std::nullopt);

    environment.insert("QUENMAR_PRIVACY_POLICY_PATH", "  /env/policy.json ");
    EXPECT_EQ(load().privacyPolicyPath, QString("/env/policy.json"));

    environment.insert("QUENMAR_PRIVACY_POLICY_ID", " \t ");
    EXPECT_EQ(load().privacyPolicyID, std::nullopt);

    // A forced value shuts the environment out, even when it is unusable.
    prefs.force("privacyPolicyPath", 5);
    EXPECT_EQ(load().privacyPolicyPath, std::nullopt);
    prefs.force("privacyPolicyPath", " /managed/policy.json");
    EXPECT_EQ(load().privacyPolicyPath, QString("/managed/policy.json"));
    prefs.force("privacyReceiptPath", "   ");
    environment.insert("QUENMAR_PRIVACY_RECEIPT_PATH", "/env/receipts");
    EXPECT_EQ(load().privacyReceiptPath, std::nullopt);
}

TEST_F(AppConfigurationStoreTest, PolicyStateFolderDefaultsOnlyWithAPolicy) {
    EXPECT_EQ(load().privacyPolicyStateDirectory, std::nullopt);
    environment.insert("QUENMAR_PRIVACY_POLICY_PATH", "/p.json");
    EXPECT_EQ(load().privacyPolicyStateDirectory, QString("/data/Quenmar/privacy-policy-state"));
    environment.insert("QUENMAR_PRIVACY_POLICY_STATE_DIR", "/state");
    EXPECT_EQ(load().privacyPolicyStateDirectory, QString("/state"));
}

TEST_F(AppConfigurationStoreTest, RevisionPinAndGatewaySummary) {
    EXPECT_EQ(store().privacyGatewaySummary(), "Privacy gateway: Not configured");

    environment.insert("QUENMAR_PRIVACY_POLICY_PATH", "/p.json");
    for (const char* unusable : {"0", "-3", "abc", "", " 7"}) {
        environment.insert("QUENMAR_PRIVACY_POLICY_MIN_REVISION", unusable);
        EXPECT_EQ(load().privacyPolicyMinimumRevision, 0) << unusable;
        EXPECT_EQ(
            store().privacyGatewaySummary(),
            QString::fromUtf8("Privacy gateway: environment config · verified at use · identity checked at "
                              "request time · invalid revision policy (requests blocked) · receipts off"))
            << unusable;
    }
    environment.insert("QUENMAR_PRIVACY_POLICY_MIN_REVISION", "7");
    environment.insert("QUENMAR_PRIVACY_POLICY_ID", "corp-policy");
    environment.insert("QUENMAR_PRIVACY_RECEIPT_PATH", "/receipts");
    EXPECT_EQ(store().privacyGatewaySummary(),
              QString::fromUtf8(
                  "Privacy gateway: environment config · verified at use · expected policy corp-policy "
                  "· revision 7+ · metadata receipts on"));

    prefs.force("privacyPolicyPath", "/managed.json");
    prefs.force("privacyPolicyMinimumRevision", QJsonValue());
    EXPECT_EQ(load().privacyPolicyMinimumRevision, std::nullopt);
    EXPECT_EQ(
        store().privacyGatewaySummary(),
        QString::fromUtf8("Privacy gateway: managed config · verified at use · expected policy corp-policy · "
                          "revision not pinned · metadata receipts on"));
    prefs.force("privacyPolicyMinimumRevision", 12);
    EXPECT_EQ(load().privacyPolicyMinimumRevision, 12);
    prefs.force("privacyPolicyMinimumRevision", 3.9);
    EXPECT_EQ(load().privacyPolicyMinimumRevision, 3);
    for (const QJsonValue& unusable : {QJsonValue("12"), QJsonValue(0), QJsonValue(-1), QJsonValue(true)}) {
        prefs.force("privacyPolicyMinimumRevision", unusable);
        EXPECT_EQ(load().privacyPolicyMinimumRevision, 0);
    }
}

TEST_F(AppConfigurationStoreTest, AdministratorJSONAndAuditSwitch) {
    environment.insert("QUENMAR_EXTENSION_LIMITS", "");
    environment.insert("QUENMAR_AUDIT_FORWARD", " {\"url\":\"x\"} ");
    AppConfiguration c = load();
    EXPECT_EQ(c.extensionLimits, QString(""));
    EXPECT_EQ(c.auditForward, QString(" {\"url\":\"x\"} "));

    prefs.force("extensionLimits", QJsonObject{{"rows", 100}, {"bytes", 5}});
    prefs.force("auditForward", true);
    c = load();
    EXPECT_EQ(c.extensionLimits, QString("{\"bytes\":5,\"rows\":100}"));
    EXPECT_EQ(c.auditForward, std::nullopt);
    prefs.force("extensionLimits", QJsonArray{1});
    EXPECT_EQ(load().extensionLimits, QString("[1]"));
    // Forced text is taken as it stands, blanks and all; a forced key without a value shuts the variable out.
    prefs.force("auditForward", " {\"a\": 1} ");
    EXPECT_EQ(load().auditForward, QString(" {\"a\": 1} "));
    prefs.force("extensionLimits", QJsonValue());
    EXPECT_EQ(load().extensionLimits, std::nullopt);

    environment.insert("QUENMAR_AUDIT_REQUIRED", "true");
    EXPECT_EQ(load().auditRequired, std::nullopt);
    environment.insert("QUENMAR_AUDIT_REQUIRED", "1");
    EXPECT_EQ(load().auditRequired, true);
    prefs.force("auditRequired", false);
    EXPECT_EQ(load().auditRequired, false);
    prefs.force("auditRequired", "yes");
    EXPECT_EQ(load().auditRequired, std::nullopt);

    prefs.setValue("knowledgeEmbedding", "{}");
    EXPECT_EQ(load().knowledgeEmbeddingManaged, ManagedKnowledgeEmbedding::absent());
    prefs.force("knowledgeEmbedding", QJsonArray{});
    EXPECT_EQ(load().knowledgeEmbeddingManaged,
              ManagedKnowledgeEmbedding::failed("the managed value is not a JSON object"));
}

TEST_F(AppConfigurationStoreTest, ForcedEndpointCountsAsAcceptedOrAllowed) {
    prefs.force("ollamaURL", "http://gpu.example.com:11434/api/chat");
    AppConfiguration c = load();
    EXPECT_TRUE(c.allowRemoteOllama);
    EXPECT_FALSE(std::holds_alternative<AppConfigurationError>(c.validated()));

    prefs.force("ollamaURL", "http://localhost:11434/api/chat");
    EXPECT_FALSE(load().allowRemoteOllama);

    prefs.force("ollamaURL", "https://llm.example.com/v1/responses");
    prefs.setValue("provider", "openai");
    c = load();
    EXPECT_EQ(c.cloudConsentProvider, AIProvider::openAI);
    EXPECT_EQ(c.cloudConsentEndpoint, QString("https://llm.example.com/v1/responses"));
    EXPECT_TRUE(c.hasCurrentEndpointConsent());

    // Validation writes the endpoint in its normal form; the consent follows it.
    prefs.force("ollamaURL", " https://LLM.Example.com ");
    const auto validation = load().validated();
    ASSERT_TRUE(std::holds_alternative<AppConfiguration>(validation));
    EXPECT_EQ(std::get<AppConfiguration>(validation).ollamaURL, "https://llm.example.com");
    EXPECT_TRUE(std::get<AppConfiguration>(validation).hasCurrentEndpointConsent());

    // Without a profile the stored consent is what counts.
    prefs.unforce("ollamaURL");
    prefs.setValue("ollamaURL", "https://llm.example.com/v1/responses");
    EXPECT_FALSE(load().hasCurrentEndpointConsent());
}

TEST_F(AppConfigurationStoreTest, ConsentKeepsNoPasswordOfTheEndpoint) {
    // An administrator's address may carry a login: the consent it counts as is kept without it.
    prefs.setValue("provider", "openai");
    prefs.force("ollamaURL", "https://svc:s3cret@llm.example.com/v1/responses");
    AppConfiguration c = load();
    EXPECT_EQ(c.cloudConsentEndpoint, QString("https://llm.example.com/v1/responses"));
    EXPECT_TRUE(c.hasCurrentEndpointConsent());
    store().save(c);
    EXPECT_FALSE(
        prefs.userValue("cloudConsentEndpoint").value_or(QJsonValue()).toString().contains("s3cret"));

    // A consent an earlier version kept with the password still counts, and is written back without it.
    prefs.unforce("ollamaURL");
    prefs.setValue("ollamaURL", "https://svc:s3cret@llm.example.com/v1/responses");
    prefs.setValue("cloudConsentProvider", "openai");
    prefs.setValue("cloudConsentEndpoint", "https://svc:s3cret@llm.example.com/v1/responses");
    c = load();
    EXPECT_TRUE(c.hasCurrentEndpointConsent());
    const auto validation = c.validated();
    ASSERT_TRUE(std::holds_alternative<AppConfiguration>(validation));
    EXPECT_EQ(std::get<AppConfiguration>(validation).cloudConsentEndpoint,
              QString("https://llm.example.com/v1/responses"));

    // Consent to one host is no consent to another, whatever the login.
    c.ollamaURL = "https://svc:s3cret@elsewhere.example.com/v1/responses";
    EXPECT_FALSE(c.hasCurrentEndpointConsent());
    // An address whose login cannot be taken out keeps no consent.
    EXPECT_EQ(AppConfiguration::consentAddress("https://u:p@[bad/x"), std::nullopt);
    c.ollamaURL = "https://u:p@[bad/x";
    c.cloudConsentEndpoint = QString();
    EXPECT_FALSE(c.hasCurrentEndpointConsent());
}

TEST_F(AppConfigurationStoreTest, SaveThenLoadGivesTheSameConfiguration) {
    AppConfiguration c;
    c.provider = AIProvider::anthropic;
    c.ollamaURL = "https://api.anthropic.com/v1/messages";
    c.model = "claude-x";
    c.allowRemoteOllama = true;
    c.timeoutMilliseconds = 90000;
    c.temperature = 0.25;
    c.contextTokens = 32768;
    c.metricEmbeddingURL = "https://embed.example.com";
    c.metricEmbeddingModel = "e5";
    c.metricEmbeddingProvider = "organization";
    c.hotKey = HotKeyChoice::controlShiftR;
    c.authenticateWithAPIKey = true;
    c.cloudConsentProvider = AIProvider::anthropic;
    c.cloudConsentEndpoint = c.ollamaURL;
    c.anthropicWorkspaceID = "wrkspc_9";
    c.allowClipboardFallback = false;
    c.sendsSurroundingText = true;
    c.checksQuenmarSite = false;
    auto s = store();
    s.save(c);
    EXPECT_EQ(load(), c);
    const QMap<QString, QJsonValue> written{
        {"provider", "anthropic"},
        {"ollamaURL", "https://api.anthropic.com/v1/messages"},
        {"model", "claude-x"},
        {"allowRemoteOllama", true},
        {"timeoutMilliseconds", 90000},
        {"temperatureUsesDefault", false},
        {"temperature", 0.25},
        {"contextTokens", 32768},
        {"hotKey", "controlShiftR"},
        {"authenticateWithAPIKey", true},
        {"cloudConsentProvider", "anthropic"},
        {"cloudConsentEndpoint", "https://api.anthropic.com/v1/messages"},
        {"anthropicWorkspaceID", "wrkspc_9"},
        {"metricEmbeddingURL", "https://embed.example.com"},
        {"metricEmbeddingModel", "e5"},
        {"metricEmbeddingProvider", "organization"},
        {"allowClipboardFallback", false},
        {"sendsSurroundingText", true},
        {"checksQuenmarSite", false},
    };
    QStringList keys = prefs.userKeys();
    keys.sort();
    EXPECT_EQ(keys, QStringList(written.keys()));
    for (auto it = written.begin(); it != written.end(); ++it) {
        EXPECT_EQ(prefs.userValue(it.key()), it.value()) << it.key().toStdString();
    }

    // Unset values are removed; the temperature flag says why there is none.
    c.temperature.reset();
    c.contextTokens.reset();
    c.cloudConsentProvider.reset();
    c.cloudConsentEndpoint.reset();
    c.anthropicWorkspaceID.reset();
    c.metricEmbeddingProvider = "";
    environment.insert("QUENMAR_TEMPERATURE", "0.9");
    AppConfigurationStore(prefs, environment).save(c);
    EXPECT_EQ(prefs.userValue("temperatureUsesDefault"), QJsonValue(true));
    for (const char* removed : {"temperature", "contextTokens", "cloudConsentProvider",
                                "cloudConsentEndpoint", "anthropicWorkspaceID"}) {
        EXPECT_EQ(prefs.userValue(removed), std::nullopt) << removed;
    }
    // An empty metric provider leaves the earlier choice in place.
    EXPECT_EQ(prefs.userValue("metricEmbeddingProvider"), QJsonValue("organization"));
    c.metricEmbeddingProvider = "organization";
    EXPECT_EQ(load(), c);

    // Never written here.
    for (const char* untouched :
         {"extensionsEnabled", "privacyPolicyPath", "auditRequired", "knowledgeEmbedding"}) {
        EXPECT_FALSE(prefs.userKeys().contains(untouched)) << untouched;
    }
}

TEST_F(AppConfigurationStoreTest, SaveDoesNotReplaceForcedValues) {
    prefs.force("model", "managed-model");
    prefs.force("timeoutMilliseconds", 5000);
    AppConfiguration c;
    c.model = "mine";
    c.timeoutMilliseconds = 7000;
    auto s = store();
    s.save(c);
    const AppConfiguration loaded = load();
    EXPECT_EQ(loaded.model, "managed-model");
    EXPECT_EQ(loaded.timeoutMilliseconds, 5000);
    EXPECT_EQ(prefs.userValue("model"), std::nullopt);
}

// A value of the person's that gave way (set aside at launch, or gone with their provider) is not what they
// chose when they save the settings in force with it unchanged: it stays theirs in the file, and comes back
// once what it gave way to is gone. What they change is written.
TEST(AppConfigurationStoreSave, AValueThatOnlyGaveWayStaysThePersonsOwn) {
    struct Case {
        const char* name;
        QList<std::pair<QString, QJsonValue>> forced;
        QList<std::pair<QString, QJsonValue>> stored;
        std::function<void(AppConfiguration&)> change;  // made to the settings in force
        QMap<QString, std::optional<QJsonValue>> written;
    };
    const QString local = "http://127.0.0.1:11434/api/chat";
    const std::optional<QJsonValue> absent;
    const QList<Case> cases{
        {"a provider that gave way to an administrator's endpoint, the shortcut changed",
         {{"ollamaURL", local}},
         {{"provider", "anthropic"}, {"authenticateWithAPIKey", true}},
         [](AppConfiguration& c) { c.hotKey = HotKeyChoice::controlOptionR; },
         // The model went with the provider and was never stored: it still is not.
         {{"provider", "anthropic"},
          {"authenticateWithAPIKey", true},
          {"model", absent},
          {"hotKey", "controlOptionR"}}},
        {"a model typed under the provider in force takes that provider along",
         {{"ollamaURL", local}},
         {{"provider", "anthropic"}, {"authenticateWithAPIKey", true}},
         [](AppConfiguration& c) { c.model = "llama3"; },
         {{"provider", "ollama"}, {"authenticateWithAPIKey", false}, {"model", "llama3"}}},
        {"a temperature set aside, the time-out changed",
         {},
         {{"temperature", 5.0}, {"timeoutMilliseconds", 45000}},
         [](AppConfiguration& c) { c.timeoutMilliseconds = 60000; },
         {{"temperature", 5.0}, {"temperatureUsesDefault", absent}, {"timeoutMilliseconds", 60000}}},
        {"a temperature set aside, another typed in its place",
         {},
         {{"temperature", 5.0}},
         [](AppConfiguration& c) { c.temperature = 0.5; },
         {{"temperature", 0.5}, {"temperatureUsesDefault", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePreferences prefs;
        for (const auto& [key, value] : c.forced) prefs.force(key, value);
        for (const auto& [key, value] : c.stored) prefs.setValue(key, value);
        AppConfigurationStore store(prefs, QProcessEnvironment());
        AppConfiguration saved = store.loadSettled().configuration;
        c.change(saved);
        store.save(saved);
        for (const auto& [key, value] : c.written.asKeyValueRange())
            EXPECT_EQ(prefs.userValue(key), value) << key.toStdString();
    }

    // Once the administrator stops forcing the endpoint, the person's own provider is in force again.
    FakePreferences prefs;
    prefs.force("ollamaURL", local);
    prefs.setValue("provider", "anthropic");
    prefs.setValue("authenticateWithAPIKey", true);
    AppConfigurationStore store(prefs, QProcessEnvironment());
    store.save(store.loadSettled().configuration);
    prefs.unforce("ollamaURL");
    const SettledConfiguration settled = store.loadSettled();
    EXPECT_TRUE(settled.setAside.isEmpty());
    EXPECT_EQ(settled.configuration.provider, AIProvider::anthropic);
    EXPECT_EQ(settled.configuration.ollamaURL, defaultEndpoint(AIProvider::anthropic));
}

TEST_F(AppConfigurationStoreTest, SavingTheMetricEmbeddingWritesOnlyTheUsersOwnChanges) {
    prefs.force("metricEmbeddingURL", "http://managed:11434/v1/embeddings");
    environment.insert("QUENMAR_METRIC_EMBEDDING_MODEL", "env-model");
    environment.insert("QUENMAR_METRIC_EMBEDDING_PROVIDER", "organization");
    prefs.setValue("model", "chat-model");
    auto s = store();

    // What is in force already, forced or from the environment, stays out of the user's layer.
    AppConfiguration c = load();
    c.metricEmbeddingURL = "http://mine";
    c.model = "another chat model";
    s.saveMetricEmbedding(c);
    EXPECT_EQ(prefs.userKeys(), QStringList{"model"});
    EXPECT_EQ(prefs.userValue("model"), QJsonValue("chat-model"));

    // A changed value is the user's own; a provider that is none of the three is not written.
    c.metricEmbeddingModel = "my-model";
    c.metricEmbeddingProvider = "elsewhere";
    s.saveMetricEmbedding(c);
    EXPECT_EQ(prefs.userValue("metricEmbeddingModel"), QJsonValue("my-model"));
    EXPECT_EQ(prefs.userValue("metricEmbeddingProvider"), std::nullopt);
    EXPECT_EQ(prefs.userValue("metricEmbeddingURL"), std::nullopt);

    c.metricEmbeddingProvider = "builtin";
    s.saveMetricEmbedding(c);
    EXPECT_EQ(prefs.userValue("metricEmbeddingProvider"), QJsonValue("builtin"));
    EXPECT_EQ(load().metricEmbeddingURL, "http://managed:11434/v1/embeddings");
}

TEST_F(AppConfigurationStoreTest, AMetricEmbeddingEndpointWithAPasswordIsNotSaved) {
    auto s = store();
    AppConfiguration c = load();
    c.metricEmbeddingURL = "https://svc:pw@embed.example/v1/embeddings";
    c.metricEmbeddingModel = "my-model";
    // Nothing of it is written: the next launch would refuse the whole configuration.
    EXPECT_EQ(s.saveMetricEmbedding(c), AppConfigurationError::metricEmbeddingEndpointCarriesUserInfo);
    EXPECT_TRUE(prefs.userKeys().isEmpty());

    // An administrator's endpoint is not the user's to fix: the rest is saved.
    prefs.force("metricEmbeddingURL", "https://svc:pw@managed.example/");
    EXPECT_EQ(s.saveMetricEmbedding(c), std::nullopt);
    EXPECT_EQ(prefs.userValue("metricEmbeddingModel"), QJsonValue("my-model"));
    EXPECT_EQ(prefs.userValue("metricEmbeddingURL"), std::nullopt);
}

// Only what a save would store as the person's own is judged: the environment's endpoint, unchanged, is
// neither refused nor stored; the person's own, stored by an earlier version, is refused when saved again.
TEST_F(AppConfigurationStoreTest, AMetricEmbeddingEndpointFromTheEnvironmentDoesNotBlockSaving) {
    environment.insert("QUENMAR_METRIC_EMBEDDING_URL", "https://svc:pw@env.example/");
    auto s = store();
    AppConfiguration c = load();
    c.metricEmbeddingModel = "my-model";
    EXPECT_EQ(s.saveMetricEmbedding(c), std::nullopt);
    EXPECT_EQ(prefs.userValue("metricEmbeddingModel"), QJsonValue("my-model"));
    EXPECT_EQ(prefs.userValue("metricEmbeddingURL"), std::nullopt);

    prefs.setValue("metricEmbeddingURL", "https://svc:pw@mine.example/");
    c = load();
    c.metricEmbeddingModel = "other-model";
    EXPECT_EQ(s.saveMetricEmbedding(c), AppConfigurationError::metricEmbeddingEndpointCarriesUserInfo);
    EXPECT_EQ(prefs.userValue("metricEmbeddingModel"), QJsonValue("my-model"));
}

TEST_F(AppConfigurationStoreTest, ManagedSnapshotHoldsTheForcedWatchedKeys) {
    EXPECT_TRUE(store().managedSnapshot().isEmpty());
    EXPECT_EQ(prefs.reloadCount(), 1);

    prefs.setValue("model", "user");  // not forced: not in the snapshot
    prefs.force("provider", "openai");
    prefs.force("timeoutMilliseconds", 45000);
    prefs.force("temperature", 0.5);
    prefs.force("extensionsEnabled", false);
    prefs.force("extensionLimits", QJsonObject{{"b", 1}, {"a", 2}});
    prefs.force("tlsTrustedCA", "/ca.pem");
    prefs.force("auditRequired", QJsonValue());
    prefs.force("hotKey", "commandShiftV");
    prefs.force("plainAgentStream", false);  // forced but not watched
    const QMap<QString, QString> expected{
        {"provider", "openai"},
        {"timeoutMilliseconds", "45000"},
        {"temperature", "0.5"},
        {"extensionsEnabled", "false"},
        {"extensionLimits", "{\"a\":2,\"b\":1}"},
        {"tlsTrustedCA", "/ca.pem"},
        {"auditRequired", ""},
        {"hotKey", "commandShiftV"},
    };
    EXPECT_EQ(store().managedSnapshot(), expected);
    EXPECT_EQ(AppConfigurationStore::Key::managed().size(), 34);
    // The watched keys, in any order.
    QStringList watched = AppConfigurationStore::Key::managed();
    watched.sort();
    QStringList keys{"provider",
                     "ollamaURL",
                     "model",
                     "allowRemoteOllama",
                     "timeoutMilliseconds",
                     "temperature",
                     "contextTokens",
                     "authenticateWithAPIKey",
                     "allowClipboardFallback",
                     "sendsSurroundingText",
                     "checksQuenmarSite",
                     "extensionsEnabled",
                     "privacyPolicyPath",
                     "privacyPolicyPublicKeyPath",
                     "privacyPolicyID",
                     "privacyPolicyMinimumRevision",
                     "privacyPolicyStateDirectory",
                     "privacyReceiptPath",
                     "extensionLimits",
                     "auditForward",
                     "auditRequired",
                     "knowledgeEmbedding",
                     "tlsTrustedCA",
                     "metricEmbeddingURL",
                     "metricEmbeddingModel",
                     "metricEmbeddingProvider",
                     "metricEmbeddingUsesModelKey",
                     "hotKey",
                     "anthropicWorkspaceID",
                     "showDockIconWhileRunning",
                     "notifyWhenWorkFinishes",
                     "includeQuestionInNotifications",
                     "assistTabs",
                     "assistTabsLayout"};
    keys.sort();
    EXPECT_EQ(watched, keys);
}

TEST(AppConfigurationStoreParsing, RecognisedBooleansAndDecimalIntegers) {
    for (const char* yes : {"1", "true", "YES", " on ", "True\n"}) {
        EXPECT_EQ(AppConfigurationStore::booleanValue(yes), true) << yes;
    }
    for (const char* no : {"0", "false", "No", "OFF"})
        EXPECT_EQ(AppConfigurationStore::booleanValue(no), false) << no;
    for (const char* neither : {"", "maybe", "2", "y", "enabled"}) {
        EXPECT_EQ(AppConfigurationStore::booleanValue(neither), std::nullopt) << neither;
    }
    EXPECT_EQ(AppConfigurationStore::decimalInteger("-12"), -12);
    EXPECT_EQ(AppConfigurationStore::decimalInteger("+12"), 12);
    EXPECT_EQ(AppConfigurationStore::decimalInteger("9223372036854775807"), 9223372036854775807LL);
    for (const char* bad : {"", "+", "-", "1.0", "1e3", "12 ", "0x10", "9223372036854775808", "١٢"}) {
        EXPECT_EQ(AppConfigurationStore::decimalInteger(QString::fromUtf8(bad)), std::nullopt) << bad;
    }
}
