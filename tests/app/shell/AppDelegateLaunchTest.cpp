// The launch sequence over fakes: a declined start, the key import, what is written back, the reopen.

#include "ShellTestSupport.h"
#include "app/rendering/AnswerLinkRoots.h"
#include "platform/linux/FilePreferences.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>

namespace quenmar::test {
namespace {

TEST(AppDelegateLaunchTest, DeclinedStartBuildsNothing) {
    ShellFixture fixture;
    fixture.claim = false;
    fixture.delegate = std::make_unique<AppDelegate>(fixture.services());
    EXPECT_FALSE(fixture.delegate->applicationDidFinishLaunching());
    EXPECT_EQ(fixture.status, nullptr);
    EXPECT_EQ(fixture.settings, nullptr);
    EXPECT_EQ(fixture.delegate->runner(), nullptr);
    EXPECT_EQ(fixture.delegate->conversations(), nullptr);
    EXPECT_EQ(fixture.hotKeys.registerCalls, 0);
    EXPECT_EQ(fixture.menuChanges, 0);
    // A reopen or an activation reaching a declined copy does nothing.
    fixture.delegate->reopen();
    fixture.delegate->applicationBecameActive();
    EXPECT_EQ(fixture.defaults.reloadCount(), 0);
}

TEST(AppDelegateLaunchTest, LaunchBuildsEveryService) {
    ShellFixture fixture;
    AppDelegate& delegate = fixture.launch();
    ASSERT_NE(fixture.status, nullptr);
    ASSERT_NE(delegate.runner(), nullptr);
    ASSERT_NE(fixture.assist, nullptr);
    EXPECT_NE(fixture.assist->controller(), nullptr);
    EXPECT_EQ(fixture.hotKeys.registered(), (QList<FakeHotKeys::Registration>{{15, 0x0300, 1}}));
    EXPECT_EQ(delegate.hotKeyChoice(), HotKeyChoice::commandShiftR);
    EXPECT_EQ(fixture.status->toolTip,
              QString("Quenmar \u2014 Ollama \u2014 ") + title(HotKeyChoice::commandShiftR));
    EXPECT_TRUE(fixture.status->extensionsVisible);
    EXPECT_FALSE(fixture.status->updateVisible);

    // Answer links are judged against the document roots in these preferences, while the delegate lives.
    EXPECT_NE(dynamic_cast<const PreferencesLinkRoots*>(&AnswerLinkRoots::installed()), nullptr);

    // About shows the version with the build; Quit quits.
    fixture.status->actions.showAbout();
    EXPECT_EQ(fixture.aboutVersions, QStringList{"1.4.0 (build 57)"});
    fixture.status->actions.quit();
    EXPECT_EQ(fixture.quits, 1);
    // A task with nothing selected says so in an Assist window.
    fixture.status->actions.runAssistTask(AssistTask::draftReply);
    ASSERT_EQ(fixture.assistWindows.size(), 1);
    EXPECT_EQ(fixture.assistWindows.last()->controls.statusTone, ui::Tone::red);
    fixture.delegate.reset();
    EXPECT_EQ(dynamic_cast<const PreferencesLinkRoots*>(&AnswerLinkRoots::installed()), nullptr);
}

// The tray icon does not wait for the rewrite panel, nor for the accessibility check's bus calls: they
// follow on the event loop, and a shortcut pressed sooner builds the panel on the spot. The windows a person
// may never open are built on first use only.
TEST(AppDelegateLaunchTest, OnlyTheRewritePanelIsBuiltAheadOfUse) {
    ShellFixture fixture;
    fixture.delegate = std::make_unique<AppDelegate>(fixture.services());
    ASSERT_TRUE(fixture.delegate->applicationDidFinishLaunching());
    ASSERT_NE(fixture.status, nullptr);
    EXPECT_FALSE(fixture.delegate->launchSettled());
    EXPECT_EQ(fixture.accessibilityPrompts, 0);
    EXPECT_EQ(fixture.panel, nullptr);
    // The status menu's Settings… before then.
    fixture.status->actions.showSettings();
    ASSERT_NE(fixture.settings, nullptr);
    EXPECT_TRUE(fixture.settings->visible);
    RecordingSettingsView* const settings = fixture.settings;
    ASSERT_TRUE(waitUntil([&] { return fixture.delegate->launchSettled(); }));
    EXPECT_EQ(fixture.accessibilityPrompts, 1);
    EXPECT_NE(fixture.panel, nullptr);
    EXPECT_EQ(fixture.settings, settings);
    EXPECT_EQ(fixture.summary, nullptr);
    EXPECT_TRUE(fixture.assistWindows.isEmpty());
    EXPECT_EQ(fixture.history, nullptr);
    // Opened later, the settings window is still the one built first.
    fixture.settings->orderOut();
    fixture.status->actions.showExtensions();
    EXPECT_EQ(fixture.settings, settings);
    EXPECT_TRUE(settings->visible);
}

TEST(AppDelegateLaunchTest, AnAssistTaskBeforeTheHiddenWindowsUsesTheFirstConversation) {
    ShellFixture fixture;
    fixture.delegate = std::make_unique<AppDelegate>(fixture.services());
    ASSERT_TRUE(fixture.delegate->applicationDidFinishLaunching());
    fixture.status->actions.runAssistTask(AssistTask::draftReply);
    ASSERT_EQ(fixture.assistWindows.size(), 1);
    EXPECT_EQ(fixture.assistWindows.last()->controls.statusTone, ui::Tone::red);
    ASSERT_TRUE(waitUntil([&] { return fixture.delegate->launchSettled(); }));
    EXPECT_EQ(fixture.assistWindows.size(), 1);
}

TEST(AppDelegateLaunchTest, AShortcutThatCannotBeRegisteredIsReportedAndLaunchGoesOn) {
    ShellFixture fixture;
    fixture.hotKeys.taken = {{15, 0x0300}};
    AppDelegate& delegate = fixture.launch();
    EXPECT_EQ(delegate.panelController()->presentationState(), PresentationState::error);
    EXPECT_EQ(delegate.panelController()->content().status,
              QString("Could not register Super+Shift+R: the key is taken by another program. Choose another "
                      "shortcut."));
    EXPECT_FALSE(delegate.hotKeyChoice().has_value());
    EXPECT_NE(fixture.status, nullptr);
    // The next settings application registers again.
    fixture.hotKeys.taken.clear();
    EXPECT_FALSE(delegate.applyConfiguration(delegate.configuration()).has_value());
    EXPECT_EQ(fixture.hotKeys.registerCalls, 2);
}

TEST(AppDelegateLaunchTest, KeyImportFromTheEnvironment) {
    struct Case {
        const char* name;
        QString variable;
        std::optional<QString> stored;
        bool readFails;
        std::optional<QString> expected;
    };
    const QList<Case> cases{
        {"blank imports nothing", " \t\n", std::nullopt, false, std::nullopt},
        {"imported when none is stored", " sk-new \n", std::nullopt, false, "sk-new"},
        {"a stored key is kept", "sk-new", "sk-old", false, "sk-old"},
        {"a locked keyring is not written over", "sk-new", std::nullopt, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellFixture fixture;
        fixture.environment.insert("QUENMAR_API_KEY", c.variable);
        if (c.stored) {
            platform::KeychainItem item;
            item.service = "com.quenmar.app.api-auth";
            item.account = "ollama";
            item.data = c.stored->toUtf8();
            fixture.keychain.put(item);
        }
        if (c.readFails)
            fixture.keychain.failNext(quenmar::testing::FakeKeychain::Operation::copy,
                                      platform::errSecInteractionNotAllowed);
        // A key turns authentication on, which the local endpoint's plain HTTP cannot carry: that is set
        // aside, and said.
        fixture.dialogs.answerNextAlert(0);
        fixture.launch();
        ASSERT_EQ(fixture.dialogs.asked.size(), 1);
        EXPECT_TRUE(fixture.dialogs.asked.first().alert.text.contains("QUENMAR_API_KEY"));
        KeychainAPIKeyStore fresh(fixture.keychain);
        const auto stored = fresh.load(AIProvider::ollama);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored.value(), c.expected);
    }
}

TEST(AppDelegateLaunchTest, LaunchWritesBackOnlyWhatTheUserStored) {
    // An environment value applies while it is set and is never stored.
    ShellFixture fixture;
    fixture.environment.insert("QUENMAR_PROVIDER", "openai");
    fixture.environment.insert("QUENMAR_MODEL", "from-environment");
    fixture.environment.insert("QUENMAR_API_KEY", "sk-1");
    fixture.defaults.setValue("temperatureUsesDefault", true);
    fixture.defaults.setValue("timeoutMilliseconds", 45000);
    EXPECT_EQ(fixture.launch().configuration().model, QString("from-environment"));
    EXPECT_EQ(fixture.delegate->configuration().provider, AIProvider::openAI);
    EXPECT_TRUE(fixture.delegate->configuration().authenticateWithAPIKey);
    QStringList keys = fixture.defaults.userKeys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"temperatureUsesDefault", "timeoutMilliseconds"}));

    // A later launch with another value, or none, follows it.
    ShellFixture later;
    later.environment.insert("QUENMAR_MODEL", "changed");
    EXPECT_EQ(later.launch().configuration().model, QString("changed"));
    EXPECT_FALSE(later.delegate->configuration().authenticateWithAPIKey);
    EXPECT_TRUE(later.defaults.userKeys().isEmpty());
}

// A value that fails its check falls back alone, to its default, wherever it comes from: every other value
// is kept, the settings file is left as it is, and the person is told once what was set aside and why.
TEST(AppDelegateLaunchTest, ABadValueFallsBackAloneWhereverItComesFrom) {
    const QList<std::pair<QString, QJsonValue>> good{
        {"provider", "openai"},
        {"ollamaURL", "https://gw.example/v1/responses"},
        {"model", "gpt-corp"},
        {"authenticateWithAPIKey", true},
        {"timeoutMilliseconds", 45000},
        {"temperatureUsesDefault", false},
        {"temperature", 0.5},
        {"contextTokens", 8192},
        {"hotKey", "controlOptionR"},
        {"metricEmbeddingURL", "https://embed.example/v1/embeddings"},
        {"metricEmbeddingModel", "nomic-embed-text"},
        {"metricEmbeddingProvider", "organization"},
        {"allowClipboardFallback", false},
        {"sendsSurroundingText", true},
        {"checksQuenmarSite", false},
    };
    // What a launch over `good` runs on, field by field.
    const auto fields = [](const AppConfiguration& c) {
        return QMap<QString, QString>{
            {"provider", rawValue(c.provider)},
            {"ollamaURL", c.ollamaURL},
            {"model", c.model},
            {"authenticateWithAPIKey", c.authenticateWithAPIKey ? "on" : "off"},
            {"timeoutMilliseconds", QString::number(c.timeoutMilliseconds)},
            {"temperature", c.temperature ? QString::number(*c.temperature) : "unset"},
            {"contextTokens", c.contextTokens ? QString::number(*c.contextTokens) : "unset"},
            {"hotKey", rawValue(c.hotKey)},
            {"metricEmbeddingURL", c.metricEmbeddingURL},
            {"metricEmbeddingModel", c.metricEmbeddingModel},
            {"metricEmbeddingProvider", c.metricEmbeddingProvider},
            {"allowClipboardFallback", c.allowClipboardFallback ? "on" : "off"},
            {"sendsSurroundingText", c.sendsSurroundingText ? "on" : "off"},
            {"checksQuenmarSite", c.checksQuenmarSite ? "on" : "off"},
        };
    };
    const QMap<QString, QString> kept{
        {"provider", "openai"},
        {"ollamaURL", "https://gw.example/v1/responses"},
        {"model", "gpt-corp"},
        {"authenticateWithAPIKey", "on"},
        {"timeoutMilliseconds", "45000"},
        {"temperature", "0.5"},
        {"contextTokens", "8192"},
        {"hotKey", "controlOptionR"},
        {"metricEmbeddingURL", "https://embed.example/v1/embeddings"},
        {"metricEmbeddingModel", "nomic-embed-text"},
        {"metricEmbeddingProvider", "organization"},
        {"allowClipboardFallback", "off"},
        {"sendsSurroundingText", "on"},
        {"checksQuenmarSite", "off"},
    };
    struct Bad {
        const char* name;
        QString key;
        QJsonValue value;
        QString variable;
        QString inEnvironment;
        QString title;
        AppConfigurationError error;
        QString fallback;  // what the field reads once set aside
    };
    const QList<Bad> bads{
        {"a time-out of -1", "timeoutMilliseconds", -1, "QUENMAR_TIMEOUT_MS", "-1", "Timeout",
         AppConfigurationError::invalidTimeout, "30000"},
        {"a temperature of 1e308", "temperature", 1e308, "QUENMAR_TEMPERATURE", "1e308", "Temperature",
         AppConfigurationError::invalidTemperature, "unset"},
        {"an empty model", "model", "", "QUENMAR_MODEL", "", "Model", AppConfigurationError::invalidModel,
         defaultModel(AIProvider::openAI)},
        {"an endpoint that is no address", "ollamaURL", "not an address", "QUENMAR_ENDPOINT_URL",
         "not an address", "Endpoint", AppConfigurationError::invalidEndpoint,
         defaultEndpoint(AIProvider::openAI)},
    };
    enum class Source { file, administrator, environment };
    for (const Bad& bad : bads) {
        for (const Source source : {Source::file, Source::administrator, Source::environment}) {
            SCOPED_TRACE(std::string(bad.name) + " from the " +
                         (source == Source::file            ? "settings file"
                          : source == Source::administrator ? "administrator"
                                                            : "environment"));
            ShellFixture fixture;
            for (const auto& [key, value] : good) {
                // The environment's value counts only where the file holds none.
                if (source != Source::environment || key != bad.key) fixture.defaults.setValue(key, value);
            }
            if (source == Source::file) fixture.defaults.setValue(bad.key, bad.value);
            if (source == Source::administrator) fixture.defaults.force(bad.key, bad.value);
            if (source == Source::environment) fixture.environment.insert(bad.variable, bad.inEnvironment);
            QMap<QString, QJsonValue> stored;
            for (const QString& key : fixture.defaults.userKeys())
                stored.insert(key, *fixture.defaults.userValue(key));

            fixture.dialogs.answerNextAlert(0);
            QMap<QString, QString> expected = kept;
            expected[bad.key] = bad.fallback;
            EXPECT_EQ(fields(fixture.launch().configuration()), expected);

            // Nothing the person stored was written over, and nothing was added to it.
            for (const auto& [key, value] : stored.asKeyValueRange())
                EXPECT_EQ(fixture.defaults.userValue(key), value) << key.toStdString();
            EXPECT_EQ(fixture.defaults.userKeys().size(), stored.size());

            ASSERT_EQ(fixture.dialogs.asked.size(), 1);
            const ui::Alert& told = fixture.dialogs.asked.first().alert;
            EXPECT_TRUE(told.text.contains(bad.title)) << told.text.toStdString();
            EXPECT_TRUE(told.text.contains(bad.error.message())) << told.text.toStdString();
            const QString where = source == Source::file            ? "your settings file"
                                  : source == Source::administrator ? "your administrator"
                                                                    : bad.variable;
            EXPECT_TRUE(told.text.contains(where)) << told.text.toStdString();
            // Only the administrator can change their value: the person is not told to.
            EXPECT_EQ(told.text.contains("until it is changed"), source != Source::administrator)
                << told.text.toStdString();

            // The next launch runs on the same values and says nothing (an unscripted alert fails).
            fixture.delegate.reset();
            EXPECT_EQ(fields(fixture.launch().configuration()), expected);
            EXPECT_EQ(fixture.dialogs.asked.size(), 1);
        }
    }
}

// Where the person's values and an administrator's fail a check together, the person's give way: the
// administrator's value stays in force, and the notice names the person's value and why it cannot go with
// the administrator's.
TEST(AppDelegateLaunchTest, TheAdministratorsValueIsNeverTheOneSetAsideForThePersons) {
    struct Case {
        const char* name;
        QList<std::pair<QString, QJsonValue>> forced;
        QList<std::pair<QString, QJsonValue>> stored;
        AIProvider provider;  // what runs
        QString endpoint;
        bool authenticates;
        QStringList told;  // what the notice says, each in it
    };
    const QString local = "http://127.0.0.1:11434/api/chat";
    const QList<Case> cases{
        {"a local endpoint under the person's Anthropic",
         {{"ollamaURL", local}},
         {{"provider", "anthropic"}, {"authenticateWithAPIKey", true}, {"model", "claude-x"}},
         AIProvider::ollama,
         local,
         false,
         {"AI provider, in your settings file: it does not work with what your administrator set for "
          "\u201CEndpoint\u201D. Anthropic endpoints require HTTPS. Quenmar uses \u201COllama\u201D in its "
          "place until it is changed.",
          "Authenticate with a Bearer API key, in your settings file"}},
        {"a key over a local endpoint under the person's Ollama",
         {{"ollamaURL", "http://localhost:8080/v1/chat/completions"}, {"authenticateWithAPIKey", true}},
         {{"provider", "ollama"}},
         AIProvider::openAI,
         "http://localhost:8080/v1/chat/completions",
         true,
         {"AI provider, in your settings file", "API-key authentication requires HTTPS."}},
        {"a key alone under the person's Ollama",
         {{"authenticateWithAPIKey", true}},
         {{"provider", "ollama"}},
         AIProvider::openAI,
         defaultEndpoint(AIProvider::openAI),
         true,
         {"AI provider, in your settings file", "API-key authentication requires HTTPS."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellFixture fixture;
        for (const auto& [key, value] : c.stored) fixture.defaults.setValue(key, value);
        for (const auto& [key, value] : c.forced) fixture.defaults.force(key, value);
        fixture.dialogs.answerNextAlert(0);
        const AppConfiguration& running = fixture.launch().configuration();
        EXPECT_EQ(running.provider, c.provider);
        EXPECT_EQ(running.ollamaURL, c.endpoint);
        EXPECT_EQ(running.authenticateWithAPIKey, c.authenticates);
        for (const auto& [key, value] : c.forced) EXPECT_EQ(fixture.defaults.value(key), value);

        ASSERT_EQ(fixture.dialogs.asked.size(), 1);
        const QString told = fixture.dialogs.asked.first().alert.text;
        for (const QString& part : c.told) EXPECT_TRUE(told.contains(part)) << told.toStdString();
        EXPECT_FALSE(told.contains(", set by your administrator:")) << told.toStdString();
    }
}

// An endpoint with a password in it passed every check before such endpoints were refused. A store written
// then starts with every value it holds, and the person is told once what to move where.
TEST(AppDelegateLaunchTest, AStoredEndpointWithAPasswordSurvivesLaunchAndIsToldOnce) {
    ShellFixture fixture;
    const QList<std::pair<QString, QJsonValue>> stored{
        {"provider", "openai"},
        {"ollamaURL", "https://u:p@gw.example/v1"},
        {"model", "gpt-x"},
        {"authenticateWithAPIKey", true},
        {"cloudConsentProvider", "openai"},
        {"cloudConsentEndpoint", "https://u:p@gw.example/v1"},
        {"timeoutMilliseconds", 45000},
        {"temperatureUsesDefault", false},
        {"temperature", 0.5},
        {"contextTokens", 8192},
        {"hotKey", "controlOptionR"},
        {"metricEmbeddingURL", "https://svc:pw@embed.example/v1/embeddings"},
        {"metricEmbeddingModel", "nomic-embed-text"},
        {"metricEmbeddingProvider", "organization"},
        {"allowClipboardFallback", false},
        {"sendsSurroundingText", true},
        {"checksQuenmarSite", false},
    };
    for (const auto& [key, value] : stored) fixture.defaults.setValue(key, value);
    fixture.dialogs.answerNextAlert(0);
    const AppConfiguration& c = fixture.launch().configuration();
    EXPECT_EQ(c.provider, AIProvider::openAI);
    EXPECT_EQ(c.ollamaURL, QString("https://u:p@gw.example/v1"));
    EXPECT_EQ(c.model, QString("gpt-x"));
    EXPECT_EQ(c.timeoutMilliseconds, 45000);
    EXPECT_EQ(c.temperature, 0.5);
    EXPECT_EQ(c.contextTokens, 8192);
    EXPECT_EQ(c.hotKey, HotKeyChoice::controlOptionR);
    EXPECT_EQ(c.metricEmbeddingURL, QString("https://svc:pw@embed.example/v1/embeddings"));
    EXPECT_FALSE(c.allowClipboardFallback);
    EXPECT_TRUE(c.sendsSurroundingText);
    EXPECT_FALSE(c.checksQuenmarSite);
    // Only the consent loses its password: it is kept without the login and compared so.
    for (const auto& [key, value] : stored) {
        EXPECT_EQ(fixture.defaults.userValue(key),
                  key == "cloudConsentEndpoint" ? QJsonValue("https://gw.example/v1") : value)
            << key.toStdString();
    }

    ASSERT_EQ(fixture.dialogs.asked.size(), 1);
    const ui::Alert& told = fixture.dialogs.asked.first().alert;
    EXPECT_EQ(told.title, QString("Move the password out of the endpoint"));
    EXPECT_TRUE(told.text.contains("API key field")) << told.text.toStdString();
    EXPECT_TRUE(told.text.contains("Embedding key field")) << told.text.toStdString();

    // The next launch over the same store says nothing (an alert nobody scripted fails the test).
    fixture.delegate.reset();
    EXPECT_EQ(fixture.launch().configuration().ollamaURL, QString("https://u:p@gw.example/v1"));
    EXPECT_EQ(fixture.dialogs.asked.size(), 1);
}

// A consent address an earlier version stored with its login loses the login at launch: that one key is
// written, nothing else, and an administrator's value is left alone.
TEST(AppDelegateLaunchTest, AStoredConsentLosesItsLoginAtLaunch) {
    struct Case {
        const char* name;
        QString stored;
        std::optional<QString> forced;
        std::optional<QString> expected;  // what the person's file holds after launch
    };
    const QList<Case> cases{
        {"a login", "https://u:p@gw.example/v1", std::nullopt, "https://gw.example/v1"},
        {"a user name alone", " https://u@gw.example/v1 ", std::nullopt, "https://gw.example/v1"},
        {"none", "https://gw.example/v1", std::nullopt, "https://gw.example/v1"},
        // No consent counts for it, so nothing is lost with the password.
        {"a login that cannot be taken out", "https://u:p@[bad/x", std::nullopt, std::nullopt},
        {"under an administrator's value", "https://u:p@gw.example/v1", "https://a:b@gw.example/v1",
         "https://u:p@gw.example/v1"},
    };
    const QList<std::pair<QString, QJsonValue>> others{
        {"provider", "openai"},           {"ollamaURL", "https://gw.example/v1"}, {"model", "gpt-x"},
        {"authenticateWithAPIKey", true}, {"cloudConsentProvider", "openai"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellFixture fixture;
        for (const auto& [key, value] : others) fixture.defaults.setValue(key, value);
        fixture.defaults.setValue("cloudConsentEndpoint", c.stored);
        if (c.forced) fixture.defaults.force("cloudConsentEndpoint", *c.forced);
        const int changes = fixture.defaults.changeCount();

        fixture.launch();
        EXPECT_EQ(fixture.defaults.userValue("cloudConsentEndpoint"),
                  c.expected ? std::optional<QJsonValue>(*c.expected) : std::nullopt);
        EXPECT_EQ(fixture.defaults.changeCount() - changes, c.expected == c.stored ? 0 : 1);
        QStringList keys = fixture.defaults.userKeys();
        keys.sort();
        QStringList expectedKeys{"authenticateWithAPIKey", "cloudConsentProvider", "model", "ollamaURL",
                                 "provider"};
        if (c.expected) expectedKeys.insert(1, "cloudConsentEndpoint");
        EXPECT_EQ(keys, expectedKeys);
        for (const auto& [key, value] : others)
            EXPECT_EQ(fixture.defaults.userValue(key), value) << key.toStdString();
        EXPECT_EQ(fixture.delegate->configuration().hasCurrentEndpointConsent(), c.expected.has_value());
    }
}

// Neither an administrator's nor the environment's endpoint is the person's to move: nothing is told.
TEST(AppDelegateLaunchTest, AnEndpointWithAPasswordFromElsewhereIsKeptSilently) {
    ShellFixture fixture;
    fixture.defaults.force("ollamaURL", "http://admin:pw@127.0.0.1:11434/api/chat");
    fixture.environment.insert("QUENMAR_METRIC_EMBEDDING_URL", "https://svc:pw@embed.example/");
    const AppConfiguration& c = fixture.launch().configuration();
    EXPECT_EQ(c.ollamaURL, QString("http://admin:pw@127.0.0.1:11434/api/chat"));
    EXPECT_EQ(c.metricEmbeddingURL, QString("https://svc:pw@embed.example/"));
    EXPECT_TRUE(fixture.dialogs.asked.isEmpty());
}

// A settings file that cannot be read is kept beside it before anything is written in its place, and the
// person is told where it went.
TEST(AppDelegateLaunchTest, AnUnreadableSettingsFileIsKeptAndTold) {
    struct Case {
        const char* name;
        QByteArray contents;
    };
    const Case cases[] = {
        {"invalid JSON", R"({"model": "gpt-corp", "timeoutMilliseconds": 45)"},
        {"over the size limit", "{\"model\": \"" + QByteArray(5 * 1024 * 1024, 'm') + "\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath("Quenmar/settings.json");
        ASSERT_TRUE(QDir().mkpath(folder.filePath("Quenmar")));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.contents);
        file.close();
        {
            platform::FilePreferences preferences(path, folder.filePath("managed.json"));
            ShellFixture fixture;
            AppDelegate::Services services = fixture.services();
            services.defaults = &preferences;
            fixture.dialogs.answerNextAlert(0);
            fixture.delegate = std::make_unique<AppDelegate>(std::move(services));
            ASSERT_TRUE(fixture.delegate->applicationDidFinishLaunching());
            ASSERT_TRUE(waitUntil([&] { return fixture.delegate->launchSettled(); }));
            // What the person does next is written to a new file.
            preferences.setValue("hotKey", "controlOptionR");
            preferences.flush();

            ASSERT_EQ(fixture.dialogs.asked.size(), 1);
            const ui::Alert& told = fixture.dialogs.asked.first().alert;
            EXPECT_TRUE(told.text.contains(path + ".corrupt")) << told.text.toStdString();
            fixture.delegate.reset();
        }
        QFile kept(path + ".corrupt");
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.contents);
    }
}

// A launch that tells the person what it set aside says their settings file is left as it is: it is, to the
// byte, and the next launch still knows it told them.
TEST(AppDelegateLaunchTest, TellingWhatWasSetAsideLeavesTheSettingsFileAsItIs) {
    QTemporaryDir folder;
    const QString path = folder.filePath("Quenmar/settings.json");
    ASSERT_TRUE(QDir().mkpath(folder.filePath("Quenmar")));
    // Written by hand: its own indentation and key order, a bad time-out and a password in the endpoint.
    const QByteArray contents =
        "{ \"timeoutMilliseconds\": -1,\n"
        "  \"provider\": \"openai\", \"model\": \"gpt-corp\",\n"
        "  \"ollamaURL\": \"https://u:p@gw.example/v1\" }\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        file.write(contents);
    }
    for (const int told : {2, 0}) {
        SCOPED_TRACE(told ? "the first launch" : "the next launch");
        platform::FilePreferences preferences(path, folder.filePath("managed.json"));
        ShellFixture fixture;
        AppDelegate::Services services = fixture.services();
        services.defaults = &preferences;
        for (int i = 0; i < told; ++i) fixture.dialogs.answerNextAlert(0);
        fixture.delegate = std::make_unique<AppDelegate>(std::move(services));
        ASSERT_TRUE(fixture.delegate->applicationDidFinishLaunching());
        ASSERT_TRUE(waitUntil([&] { return fixture.delegate->launchSettled(); }));
        EXPECT_EQ(fixture.delegate->configuration().timeoutMilliseconds, 30000);
        EXPECT_EQ(fixture.dialogs.asked.size(), told);
        fixture.delegate.reset();
        preferences.flush();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), contents);
    }
}

// A copy that runs on its own says why once, in an alert nobody has to answer: not again at the next
// launch for the same reason, but again once the trouble went and came back.
TEST(AppDelegateLaunchTest, ACopyThatRunsAloneSaysWhyOnce) {
    const QString why =
        "Starting Quenmar again will open a second copy rather than bring this one forward, "
        "because its lock /run/q.lock is not a file of yours.";
    ShellFixture fixture;
    const auto launch = [&](std::optional<QString> alone, bool told) {
        fixture.delegate.reset();
        const qsizetype before = fixture.dialogs.asked.size();
        if (told) fixture.dialogs.answerNextAlert(0);
        AppDelegate::Services services = fixture.services();
        services.runsAloneBecause = std::move(alone);
        fixture.delegate = std::make_unique<AppDelegate>(std::move(services));
        ASSERT_TRUE(fixture.delegate->applicationDidFinishLaunching());
        ASSERT_TRUE(waitUntil([&] { return fixture.delegate->launchSettled(); }));
        ASSERT_EQ(fixture.dialogs.asked.size(), before + (told ? 1 : 0));
        if (told) {
            EXPECT_EQ(fixture.dialogs.asked.last().alert.text, why);
        }
    };
    launch(why, true);
    launch(why, false);
    launch(std::nullopt, false);
    launch(why, true);
    // A reason an earlier version told, under the note's earlier name, is not told again; the note moves
    // to the name that says what it holds.
    fixture.defaults.setNote("runsAloneReasonTold", QJsonValue());
    fixture.defaults.setNote("runsAloneNoticeShown", why);
    launch(why, false);
    EXPECT_EQ(fixture.defaults.note("runsAloneReasonTold"), QJsonValue(why));
    EXPECT_EQ(fixture.defaults.note("runsAloneNoticeShown"), std::nullopt);
    // Nothing of it reached the person's settings.
    EXPECT_TRUE(fixture.defaults.userKeys().isEmpty());
}

TEST(AppDelegateLaunchTest, ReopenRouting) {
    struct Case {
        const char* name;
        bool visibleWindows;
        bool tabs;
        bool openOne;  // a conversation is open, its window hidden
        QString model;
        QString outcome;  // "", "revealed", "new chat", "settings"
    };
    const QList<Case> cases{
        {"windows on screen", true, true, true, "m", {}},
        {"tabs with an open conversation", false, true, true, "m", "revealed"},
        {"tabs without open conversations", false, true, false, "m", "new chat"},
        {"a model", false, false, true, " m ", "new chat"},
        {"no model", false, false, false, " \t", "settings"},  // applied directly: validation refuses it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellFixture fixture;
        fixture.defaults.setValue("assistTabs", c.tabs);
        fixture.launch();
        AppConfiguration configuration = fixture.delegate->configuration();
        configuration.model = c.model;
        ASSERT_FALSE(fixture.delegate->applyConfiguration(configuration).has_value());
        if (c.openOne) {
            fixture.assist->startAskSession(false, false);
            fixture.assistWindows.last()->orderOut();
        }
        fixture.visibleWindows = c.visibleWindows;
        const qsizetype windowsBefore = fixture.assistWindows.size();
        fixture.delegate->reopen();
        EXPECT_EQ(fixture.status->popUps, 1);  // the status menu comes up too
        const bool shown = std::ranges::any_of(fixture.assistWindows, [](auto* w) { return w->visible; });
        EXPECT_EQ(fixture.settings && fixture.settings->visible, c.outcome == "settings");
        if (c.outcome == "settings") {
            EXPECT_EQ(fixture.settings->selected, SettingsTab::general);
            EXPECT_FALSE(shown);
        } else if (c.outcome.isEmpty()) {
            EXPECT_FALSE(shown);
        } else {
            EXPECT_TRUE(shown);
            const auto active = fixture.assist->conversations().active();
            ASSERT_NE(active, nullptr);
            EXPECT_EQ(active->controller().openedFromDock, c.outcome == "new chat");
            EXPECT_EQ(fixture.assist->openCount(), 1);
        }
        EXPECT_GE(fixture.assistWindows.size(), windowsBefore);
    }
}

TEST(AppDelegateLaunchTest, PreferenceChangesKeepTheFileMenuInStep) {
    ShellFixture fixture;
    fixture.launch();
    EXPECT_FALSE(fixture.delegate->mainMenu().file().has_value());
    fixture.defaults.setValue("assistTabs", true);
    ASSERT_TRUE(waitUntil([&] { return fixture.menuChanges == 1; }));
    EXPECT_EQ(fixture.delegate->mainMenu().file(), (FileMenu{false, false, true}));
    fixture.defaults.setValue("somethingElse", 1);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(fixture.menuChanges, 1);  // nothing it depends on changed
    fixture.defaults.setValue("assistTabsLayout", "side");
    ASSERT_TRUE(waitUntil([&] { return fixture.menuChanges == 2; }));
    EXPECT_EQ(fixture.delegate->mainMenu().file(), (FileMenu{false, true, true}));
}

}  // namespace
}  // namespace quenmar::test
