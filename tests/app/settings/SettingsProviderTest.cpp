// The provider rows follow the provider and the authentication switch, a provider change fills in saved
// values or defaults (never over a locked control), and the privacy notice follows the typed endpoint.

#include "SettingsFixture.h"
#include "app/settings/SettingsTexts.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using enum SettingsControl;

// Inheriting the settings fixture gives each TEST_F its own defaults, view and controller. Values
// the window must open with are stored or forced before make(), and (*this)[control] reads a
// control's current state.
struct SettingsProviderTest : SettingsFixture, ::testing::Test {
    // Goes through the pop-up in the view, as a user's choice would, where the last test calls
    // selectProvider on the controller directly.
    void chooseProvider(AIProvider provider) { view->chooseValue(providerPopup, rawValue(provider)); }
};

// All cases run in one window, so each starts from the provider and switch state the case before
// it left.
TEST_F(SettingsProviderTest, RowsFollowTheProviderAndTheAuthenticationSwitch) {
    struct Case {
        AIProvider provider;
        // The state the test asks for; authenticationOn is the state that must result. They differ
        // for Anthropic, where off is asked for and on is expected because the checkbox is
        // disabled.
        bool authenticate;
        bool remoteHidden, workspaceHidden, keyRowHidden, authenticationEnabled, authenticationOn;
        QString placeholder;
    };
    const QString keep = SettingsTexts::keepStoredKey;
    const QString disabled = SettingsTexts::authenticationDisabled;
    const Case cases[] = {
        {AIProvider::ollama, false, false, true, true, true, false, disabled},
        {AIProvider::ollama, true, false, true, false, true, true, keep},
        {AIProvider::openAI, false, true, true, true, true, false, disabled},
        {AIProvider::openAI, true, true, true, false, true, true, keep},
        {AIProvider::anthropic, false, true, false, false, false, true, keep},
    };
    make().show(SettingsTab::general);
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.provider).toStdString() + (c.authenticate ? " on" : " off"));
        chooseProvider(c.provider);
        // A toggle flips the current state, so it is sent only when that state differs from the
        // wanted one. For Anthropic the box is on and disabled, so it is left as it is.
        if (view->shown.at(authenticationCheckbox).on != c.authenticate &&
            view->shown.at(authenticationCheckbox).look.enabled)
            view->toggle(authenticationCheckbox);
        EXPECT_EQ(!(*this)[remoteCheckbox].look.shown, c.remoteHidden);
        EXPECT_EQ(!(*this)[workspaceIDRow].look.shown, c.workspaceHidden);
        EXPECT_EQ(!(*this)[workspaceIDField].look.shown, c.workspaceHidden);
        EXPECT_EQ(!(*this)[apiKeyRow].look.shown, c.keyRowHidden);
        EXPECT_EQ((*this)[authenticationCheckbox].look.enabled, c.authenticationEnabled);
        EXPECT_EQ((*this)[authenticationCheckbox].on, c.authenticationOn);
        EXPECT_EQ((*this)[apiKeyField].placeholder, c.placeholder);
        EXPECT_EQ((*this)[apiKeyField].look.enabled, c.authenticationOn);
    }
    // Back to Ollama: the switch as Ollama's saved fields give it (off).
    chooseProvider(AIProvider::ollama);
    // The Anthropic case left the box checked and disabled, so choosing Ollama has to undo both.
    EXPECT_TRUE((*this)[authenticationCheckbox].look.enabled);
    EXPECT_FALSE((*this)[authenticationCheckbox].on);
}

TEST_F(SettingsProviderTest, TheNoticeFollowsTheTypedEndpointInItsColour) {
    struct Case {
        QString endpoint;
        bool external;
        QString names;  // a text the notice must hold
    };
    const Case cases[] = {
        {"", true, "External: "},
        {"http://127.0.0.1:11434/api/chat", false, ""},
        {"http://10.1.2.3:11434/api/chat", false, "10.1.2.3"},
        {"https://models.example.com/v1/responses", true, "External: "},
    };
    make().show(SettingsTab::general);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint.toStdString());
        view->edit(endpointField, c.endpoint);
        const SettingsControlState& notice = (*this)[privacyLabel];
        EXPECT_EQ(notice.text.startsWith("External: "), c.external);
        EXPECT_EQ(notice.text.endsWith(" Quenmar never silently falls back to a cloud provider."),
                  c.external);
        EXPECT_TRUE(notice.text.contains(c.names));
        EXPECT_EQ(notice.tone, c.external ? ui::Tone::caution : ui::Tone::secondary);
    }
    // Other fields leave it alone.
    const QString before = (*this)[privacyLabel].text;
    // The last case left an external notice. If this loopback address were taken for the endpoint,
    // the notice would lose its "External: " prefix.
    view->edit(modelField, "http://127.0.0.1/");
    EXPECT_EQ((*this)[privacyLabel].text, before);
}

TEST_F(SettingsProviderTest, SwitchingAwayAndBackRestoresTheSavedValues) {
    defaults.setValue("provider", "openai");
    // The ollamaURL key holds the endpoint of the saved provider, here OpenAI's.
    defaults.setValue("ollamaURL", "https://gateway.example.com/v1/responses");
    defaults.setValue("model", "gpt-corp");
    defaults.setValue("authenticateWithAPIKey", true);
    make().show(SettingsTab::general);
    // Typed but not saved, so returning to OpenAI must bring back gpt-corp and not this text.
    view->edit(modelField, "typed");
    view->edit(apiKeyField, "sk-typed");
    chooseProvider(AIProvider::anthropic);
    // Anthropic is not the saved provider, so its fields get defaults instead of the stored
    // gateway and model.
    EXPECT_EQ((*this)[endpointField].text, defaultEndpoint(AIProvider::anthropic));
    EXPECT_EQ((*this)[modelField].text, defaultModel(AIProvider::anthropic));
    // A key typed for one provider must not carry over to another.
    EXPECT_EQ((*this)[apiKeyField].text, QString());
    chooseProvider(AIProvider::openAI);
    EXPECT_EQ((*this)[endpointField].text, QString("https://gateway.example.com/v1/responses"));
    EXPECT_EQ((*this)[modelField].text, QString("gpt-corp"));
    EXPECT_TRUE((*this)[authenticationCheckbox].on);
}

TEST_F(SettingsProviderTest, LocksWinOverTheProviderRules) {
    // A forced model names the test button for a check only, and keeps its value on a provider change.
    defaults.force("model", "llama3-corp");
    // Both locks are in place before the window is made, so they apply from the first show.
    defaults.force("authenticateWithAPIKey", false);
    make().show(SettingsTab::general);
    EXPECT_EQ((*this)[testButton].text, SettingsTexts::testConnection);
    chooseProvider(AIProvider::openAI);
    EXPECT_EQ((*this)[modelField].text, QString("llama3-corp"));
    EXPECT_FALSE((*this)[modelField].look.enabled);
    // Ollama's own rule leaves this box enabled, so finding it disabled afterwards shows that the
    // lock had the last word.
    chooseProvider(AIProvider::ollama);
    EXPECT_FALSE((*this)[authenticationCheckbox].look.enabled)
        << "the lock, applied after the provider's rule";
    EXPECT_EQ((*this)[authenticationCheckbox].look.toolTip, SettingsTexts::managedByAdministrator);
}

TEST_F(SettingsProviderTest, AnUnknownOrMissingSelectionIsOllama) {
    make().show(SettingsTab::general);
    EXPECT_EQ((*this)[testButton].text, SettingsTexts::testAndLoad);
    controller().selectProvider(AIProvider::anthropic);
    EXPECT_EQ(controller().selectedProvider(), AIProvider::anthropic);
    // Stored while Anthropic is selected in the open window. The next show reads the stored
    // provider again, and an unknown name gives Ollama instead of keeping the earlier selection.
    defaults.setValue("provider", "nonsense");
    controller().show(SettingsTab::general);
    EXPECT_EQ(controller().selectedProvider(), AIProvider::ollama);
}

}  // namespace
}  // namespace quenmar::test
