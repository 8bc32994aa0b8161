// Every opening loads the stored settings; Save reads them back, checks them, asks consent for an endpoint
// not yet accepted, keeps the key in the keyring, runs the application on them, stores them and the login
// item, in that order. A refusal is said in the status line and marks the control it is about.

#include "SettingsFixture.h"
#include "app/settings/SettingsTexts.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <mutex>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using enum SettingsControl;

// Presses Save and lets the keyring step come back.
QList<ui::Alert> alerts(const FakeDialogs& dialogs) {
    QList<ui::Alert> shown;
    for (const FakeDialogs::Question& question : dialogs.asked) {
        if (question.kind == FakeDialogs::Kind::alert) shown << question.alert;
    }
    return shown;
}

struct SettingsLoadSaveTest : SettingsFixture, ::testing::Test {
    void save() { pressSave(); }
};

TEST_F(SettingsLoadSaveTest, TheStoredSettingsRoundTrip) {
    defaults.setValue("provider", "openai");
    defaults.setValue("ollamaURL", "https://gateway.example.com/v1/responses");
    defaults.setValue("model", "gpt-corp");
    defaults.setValue("timeoutMilliseconds", 45000);
    defaults.setValue("temperature", 1.0);
    defaults.setValue("contextTokens", 8192);
    defaults.setValue("hotKey", "controlOptionR");
    defaults.setValue("authenticateWithAPIKey", true);
    defaults.setValue("cloudConsentProvider", "openai");
    defaults.setValue("cloudConsentEndpoint", "https://gateway.example.com/v1/responses");
    defaults.setValue("sendsSurroundingText", true);
    defaults.setValue("checksQuenmarSite", false);
    defaults.setValue("plainAgentWebEnabled", true);
    defaults.setValue("plainAgentWebURL", "http://127.0.0.1:8899");
    defaults.setValue("plainAgentStream", false);
    defaults.setValue("notifyWhenWorkFinishes", false);
    defaults.setValue("includeQuestionInNotifications", true);
    defaults.setValue("showDockIconWhileRunning", false);
    apiKeys->keys[AIProvider::openAI] = "sk-stored";
    make().show(SettingsTab::general);
    EXPECT_EQ((*this)[endpointField].text, QString("https://gateway.example.com/v1/responses"));
    EXPECT_EQ((*this)[modelField].text, QString("gpt-corp"));
    EXPECT_EQ((*this)[timeoutField].text, QString("45000"));
    EXPECT_EQ((*this)[temperatureField].text, QString("1.0"));
    EXPECT_EQ((*this)[contextTokensField].text, QString("8192"));
    EXPECT_EQ((*this)[hotKeyPopup].selectedValue(), QString("controlOptionR"));
    EXPECT_TRUE((*this)[webSearchCheckbox].on);
    EXPECT_EQ((*this)[webSearchURLField].text, QString("http://127.0.0.1:8899"));
    EXPECT_FALSE((*this)[streamAnswerCheckbox].on);
    EXPECT_FALSE((*this)[notifyCheckbox].on);
    EXPECT_TRUE((*this)[notifyQuestionCheckbox].on);
    EXPECT_EQ((*this)[apiKeyField].text, QString()) << "a stored key is never shown";

    save();
    EXPECT_FALSE(view->visible);
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied.first().temperature, std::optional<double>(1.0));
    EXPECT_EQ(applied.first().contextTokens, std::optional<qint64>(8192));
    EXPECT_EQ(defaults.userValue("temperature"), QJsonValue(1.0));
    EXPECT_EQ(defaults.userValue("hotKey"), QJsonValue("controlOptionR"));
    EXPECT_EQ(defaults.userValue("plainAgentStream"), QJsonValue(false));
    // This desktop has no Dock: the window does not offer that switch, and its stored value stays.
    EXPECT_EQ(defaults.userValue("showDockIconWhileRunning"), QJsonValue(false));
    EXPECT_EQ(apiKeys->keys[AIProvider::openAI], QString("sk-stored"))
        << "a blank field keeps the stored key";
}

TEST_F(SettingsLoadSaveTest, FieldsParseAsTheirRulesSay) {
    struct Case {
        SettingsControl field;
        QString text;
        std::optional<QString> error;  // the status, none when Save goes through
    };
    const QString timeout = "Timeout must be between 1,000 and 300,000 milliseconds.";
    const QString context =
        "Context window must be between 512 and 2,000,000 tokens, or blank to ask the model.";
    const Case cases[] = {
        {timeoutField, " 30000", timeout},
        {timeoutField, "0", timeout},
        {timeoutField, "30000", std::nullopt},
        {temperatureField, " 0.7", std::nullopt},
        {temperatureField, "0.7\n", std::nullopt},
        {temperatureField, "", std::nullopt},
        {contextTokensField, " 4096 ", std::nullopt},
        {contextTokensField, "4096\n", context},
        {contextTokensField, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        SettingsFixture f;
        f.make().show(SettingsTab::general);
        f.view->edit(c.field, c.text);
        f.view->click(saveButton);
        if (c.error) {
            EXPECT_EQ(f[statusLabel].text, *c.error);
            EXPECT_EQ(f[statusLabel].tone, ui::Tone::red);
            EXPECT_EQ(f.controller().markedControl(), std::optional(c.field));
            EXPECT_EQ(f[c.field].problem, *c.error);
            EXPECT_TRUE(f.applied.isEmpty());
            EXPECT_TRUE(f.view->visible);
        } else {
            EXPECT_EQ(f.applied.size(), 1);
            EXPECT_EQ(f.controller().markedControl(), std::nullopt);
        }
    }
    EXPECT_EQ(SettingsWindowController::temperatureText(0.7), QString("0.7"));
    EXPECT_EQ(SettingsWindowController::temperatureText(1.0), QString("1.0"));
    EXPECT_EQ(SettingsWindowController::temperatureText(std::nullopt), QString());
}

TEST_F(SettingsLoadSaveTest, SaveStopsAtTheFirstFailureKeepingWhatWasWrittenBefore) {
    struct Case {
        const char* name;
        std::function<void(SettingsFixture&)> script;
        std::optional<QString> status;
        bool applied, stored, loginItem;
        std::optional<SettingsControl> marked;
    };
    const Case cases[] = {
        {"no key", [](SettingsFixture&) {}, "Enter an API key before enabling authentication.", false, false,
         false, apiKeyField},
        {"keyring failure",
         [](SettingsFixture& t) { t.apiKeys->failure = APIKeyStoreError::keychain(-25293); },
         APIKeyStoreError::keychain(-25293).message(), false, false, false, apiKeyField},
        {"the application refuses",
         [](SettingsFixture& t) {
             t.apiKeys->keys[AIProvider::openAI] = "sk";
             t.applyFailure = "Could not register the shortcut.";
         },
         "Could not register the shortcut.", false, false, false, std::nullopt},
        // Stored before the login item: the running settings survive its failure.
        {"the login item fails",
         [](SettingsFixture& t) {
             t.apiKeys->keys[AIProvider::openAI] = "sk";
             t.loginService->failure = platform::LoginItemServiceError("The login item could not be added.");
         },
         "The login item could not be added.", true, true, false, launchAtLoginCheckbox},
        {"declined consent",
         [](SettingsFixture& t) {
             t.apiKeys->keys[AIProvider::openAI] = "sk";
             t.defaults.remove("cloudConsentEndpoint");
             t.dialogs.answerNextAlert(1);
         },
         std::nullopt, false, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture t;
        t.defaults.setValue("provider", "openai");
        t.defaults.setValue("ollamaURL", "https://gateway.example.com/v1/responses");
        t.defaults.setValue("authenticateWithAPIKey", true);
        t.defaults.setValue("cloudConsentProvider", "openai");
        t.defaults.setValue("cloudConsentEndpoint", "https://gateway.example.com/v1/responses");
        c.script(t);
        t.make().show(SettingsTab::general);
        t.view->toggle(launchAtLoginCheckbox);
        t.view->edit(modelField, "gpt-new");
        t.view->toggle(streamAnswerCheckbox);
        t.pressSave();
        if (c.status) {
            EXPECT_EQ(t[statusLabel].text, *c.status);
        }
        EXPECT_EQ(!t.applied.isEmpty(), c.applied);
        EXPECT_EQ(t.defaults.userValue("model") == QJsonValue("gpt-new"), c.stored);
        EXPECT_EQ(t.loginService->state == platform::LoginItemStatus::enabled, c.loginItem);
        EXPECT_EQ(t.defaults.userValue("plainAgentStream"), QJsonValue(false)) << "written before the stop";
        EXPECT_TRUE(t.view->visible);
        EXPECT_EQ(t.controller().markedControl(), c.marked);
    }
}

TEST_F(SettingsLoadSaveTest, ARefusalMarksTheControlItIsAboutUntilTheUserChangesItOrTheWindowReopens) {
    struct Case {
        const char* name;
        std::function<void(RecordingSettingsView&)> enter;
        SettingsControl marked;
    };
    const Case cases[] = {
        {"no address", [](RecordingSettingsView& v) { v.edit(endpointField, "localhost"); }, endpointField},
        {"plain HTTP to a remote key",
         [](RecordingSettingsView& v) {
             v.chooseValue(providerPopup, "openai");
             v.edit(endpointField, "http://gateway.example.com/v1/responses");
         },
         endpointField},
        {"no model", [](RecordingSettingsView& v) { v.edit(modelField, " "); }, modelField},
        {"user name in the endpoint",
         [](RecordingSettingsView& v) {
             v.edit(endpointField, "http://ann:secret@127.0.0.1:11434/api/chat");
         },
         endpointField},
        {"a CA path that names no file", [](RecordingSettingsView& v) { v.edit(trustedCAField, "corp.pem"); },
         trustedCAField},
        {"remote Ollama",
         [](RecordingSettingsView& v) { v.edit(endpointField, "http://203.0.113.9:11434/api/chat"); },
         remoteCheckbox},
        {"temperature", [](RecordingSettingsView& v) { v.edit(temperatureField, "2.5"); }, temperatureField},
        {"workspace",
         [](RecordingSettingsView& v) {
             v.chooseValue(providerPopup, "anthropic");
             v.edit(workspaceIDField, "corp");
         },
         workspaceIDField},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture t;
        t.make().show(SettingsTab::general);
        c.enter(*t.view);
        t.view->click(saveButton);
        ASSERT_EQ(t.controller().markedControl(), std::optional(c.marked));
        EXPECT_EQ(t[c.marked].problem, t[statusLabel].text);
        EXPECT_FALSE(t[statusLabel].text.isEmpty());
        EXPECT_TRUE(t.view->visible);
        // Only one control is marked at a time.
        EXPECT_EQ(std::ranges::count_if(t.view->shown,
                                        [](const auto& shown) { return !shown.second.problem.isEmpty(); }),
                  1);
    }

    // The user changes the control: the mark goes, the status line keeps its message.
    make().show(SettingsTab::general);
    view->edit(timeoutField, "12");
    view->click(saveButton);
    ASSERT_EQ(controller().markedControl(), std::optional(timeoutField));
    view->edit(timeoutField, "120");
    EXPECT_EQ((*this)[timeoutField].problem, QString());
    EXPECT_EQ(controller().markedControl(), std::nullopt);
    EXPECT_EQ((*this)[statusLabel].tone, ui::Tone::red);
    // A control that leaves the form takes its mark with it: a test refused for want of a key.
    controller().show(SettingsTab::general);
    view->chooseValue(providerPopup, "openai");
    view->toggle(authenticationCheckbox);
    view->edit(endpointField, "https://elsewhere.example.com/v1/responses");
    view->click(testButton);
    ASSERT_EQ(controller().markedControl(), std::optional(apiKeyField));
    view->toggle(authenticationCheckbox);
    EXPECT_FALSE((*this)[apiKeyField].look.shown);
    EXPECT_EQ((*this)[apiKeyField].problem, QString());
    EXPECT_EQ(controller().markedControl(), std::nullopt);
    // Reopened, the stored value is shown and nothing is marked.
    controller().show(SettingsTab::general);
    view->edit(timeoutField, "12");
    view->click(saveButton);
    ASSERT_EQ(controller().markedControl(), std::optional(timeoutField));
    controller().show(SettingsTab::general);
    EXPECT_EQ((*this)[timeoutField].problem, QString());
    EXPECT_EQ((*this)[timeoutField].text, QString("30000"));
}

TEST_F(SettingsLoadSaveTest, SaveAndTheTestStoreOnlyACAPathThatNamesAUsableFile) {
    defaults.setValue("tlsTrustedCA", "/etc/ssl/kept.pem");
    make().show(SettingsTab::general);
    const QString refusal("Trusted CA must be the full path of an existing file of at most 1 MB.");
    for (SettingsControl button : {saveButton, testButton}) {
        SCOPED_TRACE(rawValue(button).toStdString());
        controller().show(SettingsTab::general);
        view->edit(trustedCAField, logFolder.path());  // a folder, not a file
        view->click(button);
        EXPECT_EQ(controller().markedControl(), std::optional(trustedCAField));
        EXPECT_EQ((*this)[trustedCAField].problem, refusal);
        EXPECT_EQ(defaults.userValue("tlsTrustedCA"), QJsonValue("/etc/ssl/kept.pem"));
        EXPECT_TRUE(checks.isEmpty()) << "nothing reaches the engine";
        EXPECT_TRUE(applied.isEmpty());
    }
    EXPECT_EQ((*this)[testResultLabel].text, refusal) << "the test says it beside its button";

    QFile file(logFolder.filePath("corp.pem"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("-----BEGIN CERTIFICATE-----\n");
    file.close();
    view->edit(trustedCAField, " " + file.fileName());
    view->click(saveButton);
    EXPECT_EQ(defaults.userValue("tlsTrustedCA"), QJsonValue(file.fileName()));
    EXPECT_EQ(applied.size(), 1);
}

TEST_F(SettingsLoadSaveTest, CancelIsHeldWhileSaveWaitsForTheKeyring) {
    defaults.setValue("provider", "openai");
    defaults.setValue("ollamaURL", "https://gateway.example.com/v1/responses");
    defaults.setValue("authenticateWithAPIKey", true);
    defaults.setValue("cloudConsentProvider", "openai");
    defaults.setValue("cloudConsentEndpoint", "https://gateway.example.com/v1/responses");
    make().show(SettingsTab::general);
    view->edit(apiKeyField, "sk-new");
    {
        // The keyring does not answer yet (an unlock prompt, say).
        std::lock_guard keyringBusy(apiKeys->mutex);
        view->click(saveButton);
        EXPECT_FALSE((*this)[cancelButton].look.enabled);
        EXPECT_FALSE((*this)[saveButton].look.enabled);
        view->click(cancelButton);
        view->pressCancel();
        view->closeFromTitleBar();
        QCoreApplication::processEvents();
        EXPECT_TRUE(view->visible)
            << "neither Cancel, Escape nor the title bar's close leaves while Save waits";
    }
    save();
    EXPECT_FALSE(view->visible);
    EXPECT_EQ(apiKeys->keys[AIProvider::openAI], QString("sk-new"));
    EXPECT_EQ(applied.size(), 1);

    // After a refusal both are usable again, and Cancel closes.
    apiKeys->failure = APIKeyStoreError::keychain(-25293);
    controller().show(SettingsTab::general);
    save();
    EXPECT_TRUE(view->visible);
    EXPECT_TRUE((*this)[cancelButton].look.enabled);
    view->click(cancelButton);
    EXPECT_FALSE(view->visible);
}

// Escape is Cancel only where closing loses nothing. With an edit that Save would store, an accent tried
// out or a connection test running, the window stays open on the General tab and says how to go on, and
// Cancel still discards. What acted at once (a CA path stored with Return, the diagnostic log, the
// Conversations tab's switch), or was changed and changed back, is no edit.
TEST(SettingsEscapeTest, EscapeClosesOnlyWhereNothingIsLost) {
    using namespace SettingsTexts;
    using Act = std::function<void(SettingsFixture&)>;
    struct Case {
        const char* name;
        Act act;
        std::optional<QString> staysSaying;
    };
    const Case cases[] = {
        {"nothing changed", [](SettingsFixture&) {}, std::nullopt},
        {"a field typed in", [](SettingsFixture& f) { f.view->edit(timeoutField, "45000"); },
         escapeKeepsEdits},
        {"a switch turned", [](SettingsFixture& f) { f.view->toggle(notifyCheckbox); }, escapeKeepsEdits},
        {"a shortcut chosen", [](SettingsFixture& f) { f.view->chooseValue(hotKeyPopup, "controlShiftR"); },
         escapeKeepsEdits},
        {"another provider", [](SettingsFixture& f) { f.view->chooseValue(providerPopup, "openai"); },
         escapeKeepsEdits},
        {"an accent tried out", [](SettingsFixture& f) { f.view->chooseValue(accentPopup, "teal"); },
         escapeKeepsEdits},
        {"an edit, from the Conversations tab",
         [](SettingsFixture& f) {
             f.view->edit(modelField, "qwen3");
             f.view->clickTab(SettingsTab::conversations);
         },
         escapeKeepsEdits},
        {"a test running",
         [](SettingsFixture& f) {
             f.holdCheck = true;
             f.view->click(testButton);
         },
         escapeKeepsTest},
        {"a provider chosen and chosen back",
         [](SettingsFixture& f) {
             f.view->chooseValue(providerPopup, "anthropic");
             f.view->chooseValue(providerPopup, "ollama");
         },
         std::nullopt},
        {"a switch turned and turned back",
         [](SettingsFixture& f) {
             f.view->toggle(notifyCheckbox);
             f.view->toggle(notifyCheckbox);
         },
         std::nullopt},
        {"a CA path stored with Return",
         [](SettingsFixture& f) {
             QFile file(f.logFolder.filePath("corp.pem"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("-----BEGIN CERTIFICATE-----\n");
             file.close();
             f.view->edit(trustedCAField, file.fileName());
             f.view->pressReturn(trustedCAField);
         },
         std::nullopt},
        {"the diagnostic log", [](SettingsFixture& f) { f.view->toggle(diagnosticsCheckbox); }, std::nullopt},
        {"Tabs in Ask",
         [](SettingsFixture& f) {
             f.view->clickTab(SettingsTab::conversations);
             f.view->toggle(tabsInAskCheckbox);
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture f;
        f.make().show(SettingsTab::general);
        c.act(f);
        const bool testing = f.controller().isTestingConnection();
        f.view->pressCancel();
        if (!c.staysSaying) {
            EXPECT_FALSE(f.view->visible);
            continue;
        }
        EXPECT_TRUE(f.view->visible);
        EXPECT_EQ(f[statusLabel].text, *c.staysSaying);
        EXPECT_EQ(f.view->selected, SettingsTab::general);
        EXPECT_EQ(f.controller().isTestingConnection(), testing);
        // Cancel is the person's word that nothing is to be kept.
        f.view->click(cancelButton);
        EXPECT_FALSE(f.view->visible);
        EXPECT_TRUE(f.applied.isEmpty());
        if (f.heldCheck) f.heldCheck(f.reachability);
    }
}

// The title bar's close (Alt+F4, ×) treats what Escape keeps alike, as a desktop's applications do: over a
// change Save would store it asks, Save first, and the window stays until the answer. Cancel keeps the
// change, Discard Changes closes without it (an accent tried out is put back), Save stores it and closes,
// or says why not and stays. With nothing to lose (a test running changes nothing) it closes at once. Quit's
// question gets a line for the same changes.
TEST(SettingsCloseTest, TheTitleBarCloseAsksWhereEscapeKeeps) {
    using namespace SettingsTexts;
    using Act = std::function<void(SettingsFixture&)>;
    struct Case {
        const char* name;
        Act act;
        // The question's answer; none: closing asks nothing.
        std::optional<QString> answer;
        bool closes;
        int saves = 0;
    };
    const Act typed = [](SettingsFixture& f) { f.view->edit(timeoutField, "45000"); };
    const Case cases[] = {
        {"nothing changed", [](SettingsFixture&) {}, std::nullopt, true},
        {"a test running",
         [](SettingsFixture& f) {
             f.holdCheck = true;
             f.view->click(testButton);
         },
         std::nullopt, true},
        {"a field typed in, Cancel", typed, cancel, false},
        {"a field typed in, Discard Changes", typed, discardChanges, true},
        {"a field typed in, Save", typed, save, true, 1},
        {"a value Save refuses, Save", [](SettingsFixture& f) { f.view->edit(timeoutField, "soon"); }, save,
         false},
        {"an accent tried out, Discard Changes",
         [](SettingsFixture& f) { f.view->chooseValue(accentPopup, "teal"); }, discardChanges, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture f;
        f.make().show(SettingsTab::general);
        c.act(f);
        EXPECT_EQ(f.controller().unsavedWork(), c.answer ? QStringList{unsavedAtQuit} : QStringList{});
        if (c.answer) f.dialogs.answerNextAlert(*c.answer);
        f.view->closeFromTitleBar();
        // The sheet's answer comes from the event loop.
        QCoreApplication::processEvents();
        EXPECT_EQ(f.view->visible, !c.closes);
        EXPECT_EQ(f.applied.size(), c.saves);
        if (c.saves) {
            EXPECT_EQ(f.applied.last().timeoutMilliseconds, 45000);
        }
        if (c.answer) {
            ASSERT_EQ(f.dialogs.asked.size(), 1) << "closed without asking";
            const FakeDialogs::Question& asked = f.dialogs.asked.first();
            EXPECT_TRUE(asked.sheet);
            EXPECT_EQ(asked.window, &f.view->window);
            EXPECT_EQ(asked.alert.title, closeQuestion);
            EXPECT_EQ(asked.alert.text, closeQuestionText);
            EXPECT_EQ(asked.alert.buttonTitles(), QStringList({save, discardChanges, cancel}));
            EXPECT_EQ(asked.alert.defaultButton(), 0);
        } else {
            EXPECT_TRUE(f.dialogs.asked.isEmpty());
        }
        if (!c.closes) {
            // Still there to keep: Escape says so, and the next close asks again.
            f.view->pressCancel();
            EXPECT_TRUE(f.view->visible);
            EXPECT_EQ(f.controller().unsavedWork(), QStringList{unsavedAtQuit});
        }
        EXPECT_FALSE(f.defaults.userValue("assistAccentColour")) << "the accent tried out stayed";
        if (f.heldCheck) f.heldCheck(f.reachability);
    }
}

TEST_F(SettingsLoadSaveTest, ConsentIsAskedOnlyForANewEndpointAndNamesWhereTextGoes) {
    apiKeys->keys[AIProvider::openAI] = "sk";
    defaults.setValue("provider", "openai");
    defaults.setValue("authenticateWithAPIKey", true);
    defaults.setValue("ollamaURL", "https://gateway.example.com/v1/responses");
    make().show(SettingsTab::general);
    dialogs.answerNextAlert(0);
    save();
    ASSERT_EQ(alerts(dialogs).size(), 1);
    const ui::Alert first = alerts(dialogs).first();
    EXPECT_EQ(first.title, QString("Selected text will leave your private environment"));
    EXPECT_EQ(first.buttonTitles(), (QStringList{"I Understand and Use OpenAI-compatible", "Cancel"}));
    EXPECT_EQ(first.style, ui::AlertStyle::warning);
    EXPECT_EQ(applied.last().cloudConsentProvider, std::optional<AIProvider>(AIProvider::openAI));

    // Accepted: only the model changed, no question; a new endpoint asks again.
    controller().show(SettingsTab::general);
    view->edit(modelField, "gpt-other");
    save();
    EXPECT_EQ(alerts(dialogs).size(), 1);
    EXPECT_EQ(applied.size(), 2);
    controller().show(SettingsTab::general);
    view->edit(endpointField, "https://10.0.0.8/v1/responses");
    dialogs.answerNextAlert(0);
    save();
    ASSERT_EQ(alerts(dialogs).size(), 2);
    EXPECT_EQ(alerts(dialogs).last().title, QString("Confirm where your selected text is sent"));
    EXPECT_EQ(alerts(dialogs).last().buttonTitles().first(), QString("I Understand and Use This Endpoint"));
}

TEST_F(SettingsLoadSaveTest, ForcedValuesAreNeitherAppliedNorWritten) {
    // Whatever the controls hold, the administrator's values reach the application; nothing is written.
    defaults.force("ollamaURL", "http://127.0.0.1:11434/api/chat");
    defaults.force("plainAgentStream", true);
    defaults.force("hotKey", "controlShiftR");
    make().show(SettingsTab::general);
    view->toggle(streamAnswerCheckbox);
    view->chooseValue(hotKeyPopup, "commandShiftV");
    save();
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied.first().ollamaURL, QString("http://127.0.0.1:11434/api/chat"));
    EXPECT_EQ(applied.first().hotKey, HotKeyChoice::controlShiftR);
    EXPECT_EQ(defaults.userValue("plainAgentStream"), std::nullopt);
}

// An administrator's value that fails its check is set aside for its default, as launch does, rather than
// refuse every Save with a refusal about a field the person cannot change.
TEST_F(SettingsLoadSaveTest, AForcedValueThatFailsItsCheckDoesNotBlockSave) {
    defaults.force("timeoutMilliseconds", -1);
    defaults.force("model", "");
    make().show(SettingsTab::general);
    view->chooseValue(hotKeyPopup, "commandShiftV");
    save();
    EXPECT_EQ(controller().markedControl(), std::nullopt) << (*this)[statusLabel].text.toStdString();
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied.first().timeoutMilliseconds, 30000);
    EXPECT_EQ(applied.first().model, defaultModel(AIProvider::ollama));
    EXPECT_EQ(applied.first().hotKey, HotKeyChoice::commandShiftV);
}

// The administrator's endpoint is what Save keeps, whatever the person's provider: as at launch, a value of
// the person's gives way before the administrator's does, and the window shows the settings in force. What
// only gave way is not stored as the person's choice: it comes back once the administrator's value goes.
TEST_F(SettingsLoadSaveTest, SaveKeepsTheAdministratorsEndpointOverThePersonsProvider) {
    const QString local = "http://127.0.0.1:8080/api/chat";
    defaults.force("ollamaURL", local);
    defaults.setValue("provider", "anthropic");
    defaults.setValue("authenticateWithAPIKey", true);
    defaults.setValue("model", "claude-x");
    apiKeys->keys[AIProvider::anthropic] = "sk-stored";
    make().show(SettingsTab::general);
    EXPECT_EQ((*this)[providerPopup].selectedValue(), "ollama");
    view->chooseValue(hotKeyPopup, "commandShiftV");
    save();
    ASSERT_EQ(applied.size(), 1) << (*this)[statusLabel].text.toStdString();
    EXPECT_EQ(applied.first().provider, AIProvider::ollama);
    EXPECT_EQ(applied.first().ollamaURL, local);
    EXPECT_EQ(applied.first().hotKey, HotKeyChoice::commandShiftV);
    EXPECT_EQ(defaults.userValue("provider"), QJsonValue("anthropic"));
    EXPECT_EQ(defaults.userValue("authenticateWithAPIKey"), QJsonValue(true));
    EXPECT_EQ(defaults.userValue("hotKey"), QJsonValue("commandShiftV"));

    defaults.unforce("ollamaURL");
    controller().show(SettingsTab::general);
    EXPECT_EQ((*this)[providerPopup].selectedValue(), "anthropic");
    const AppConfiguration inForce = configurationStore->loadSettled().configuration;
    EXPECT_EQ(inForce.provider, AIProvider::anthropic);
    EXPECT_EQ(inForce.model, "claude-x");
    EXPECT_EQ(inForce.hotKey, HotKeyChoice::commandShiftV);
}

// A password in an endpoint is refused only where the person types it. An administrator's endpoint, or one
// this window does not show, never blocks Save with a refusal that names no field to mend.
TEST_F(SettingsLoadSaveTest, AnEndpointWithAPasswordIsRefusedOnlyWhereItIsTyped) {
    const QString secretEndpoint = "http://admin:pw@127.0.0.1:11434/api/chat";
    const QString secretEmbedding = "https://svc:pw@embed.example/";
    struct Case {
        const char* name;
        std::function<void(SettingsFixture&)> arrange;
        std::optional<QString> typedEndpoint;
        std::optional<SettingsControl> refused;
    };
    const Case cases[] = {
        {"the environment's embedding endpoint",
         [&](SettingsFixture& f) { f.environmentVariable("QUENMAR_METRIC_EMBEDDING_URL", secretEmbedding); },
         {},
         std::nullopt},
        {"an administrator's embedding endpoint",
         [&](SettingsFixture& f) { f.defaults.force("metricEmbeddingURL", secretEmbedding); },
         {},
         std::nullopt},
        {"an embedding endpoint an earlier version stored",
         [&](SettingsFixture& f) { f.defaults.setValue("metricEmbeddingURL", secretEmbedding); },
         {},
         std::nullopt},
        {"an administrator's endpoint",
         [&](SettingsFixture& f) { f.defaults.force("ollamaURL", secretEndpoint); },
         {},
         std::nullopt},
        // Not theirs to mend either while they leave it as the environment sets it.
        {"the environment's endpoint",
         [&](SettingsFixture& f) { f.environmentVariable("QUENMAR_ENDPOINT_URL", secretEndpoint); },
         {},
         std::nullopt},
        {"the environment's endpoint, changed",
         [&](SettingsFixture& f) { f.environmentVariable("QUENMAR_ENDPOINT_URL", secretEndpoint); },
         "http://admin:other@127.0.0.1:11434/api/chat", endpointField},
        {"typed", [](SettingsFixture&) {}, secretEndpoint, endpointField},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture f;
        c.arrange(f);
        f.make().show(SettingsTab::general);
        if (c.typedEndpoint) f.view->edit(endpointField, *c.typedEndpoint);
        f.pressSave();
        EXPECT_EQ(f.controller().markedControl(), c.refused);
        EXPECT_EQ(f.applied.size(), c.refused ? 0 : 1) << f[statusLabel].text.toStdString();
        if (c.refused) {
            EXPECT_EQ(f[statusLabel].text,
                      QString("Endpoint must not contain a user name or password: use an API key instead."));
        }
        // A password from elsewhere is not copied into the person's file, where it would become theirs.
        EXPECT_FALSE(f.defaults.userValue("ollamaURL").value_or(QJsonValue()).toString().contains("pw@"));
    }
}

TEST_F(SettingsLoadSaveTest, AnInvalidSearchAddressIsAnAlertAndStopsSave) {
    make().show(SettingsTab::general);
    view->edit(webSearchURLField, "ftp://search");
    dialogs.answerNextAlert(0);
    save();
    ASSERT_EQ(alerts(dialogs).size(), 1);
    EXPECT_EQ(alerts(dialogs).first().title, QString("The search service address is not valid"));
    EXPECT_EQ(alerts(dialogs).first().text,
              QString("Enter an http or https address such as http://127.0.0.1:8888, or leave it blank."));
    EXPECT_TRUE(applied.isEmpty());
    // The alert gone, the field it spoke of stays marked with its hint.
    EXPECT_EQ(controller().markedControl(), std::optional(webSearchURLField));
    EXPECT_EQ((*this)[webSearchURLField].problem, alerts(dialogs).first().text);
}

}  // namespace
}  // namespace quenmar::test
