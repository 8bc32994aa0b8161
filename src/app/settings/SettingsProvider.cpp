// The provider rows of the General tab: which rows show and can be used follow the selected provider and
// the authentication switch, a provider change fills in that provider's saved values or defaults, and the
// privacy notice follows the endpoint as it is typed. Nothing here writes a setting.

#include "app/settings/SettingsTexts.h"
#include "app/settings/SettingsWindowController.h"

namespace quenmar {

AIProvider SettingsWindowController::selectedProvider() const {
    return fromRawValue<AIProvider>(
               control(SettingsControl::providerPopup).selectedValue().value_or(QString()))
        .value_or(AIProvider::ollama);
}

void SettingsWindowController::selectProvider(AIProvider provider) {
    selectValue(SettingsControl::providerPopup, rawValue(provider));
}

void SettingsWindowController::providerChanged() {
    using enum SettingsControl;
    // The values refused are replaced by the provider's.
    clearMark();
    const AppConfiguration saved = setup_.configurationStore->load();
    const AppConfiguration::ProviderFields shown = AppConfiguration::fields(selectedProvider(), saved);
    // A locked control keeps the administrator's value: another provider's defaults never replace it.
    const auto unlocked = [this](SettingsControl which) { return !isLocked(which); };
    if (unlocked(endpointField)) setText(endpointField, shown.endpoint);
    update(modelField, [&](SettingsControlState& state) {
        if (unlocked(modelField)) state.text = shown.model;
        state.items.clear();
        state.selected = -1;
    });
    const SettingsControl remoteCheckbox = switchControl(&AppConfiguration::allowRemoteOllama);
    const SettingsControl authenticationCheckbox = switchControl(&AppConfiguration::authenticateWithAPIKey);
    if (unlocked(remoteCheckbox)) setOn(remoteCheckbox, shown.allowRemoteOllama);
    if (unlocked(authenticationCheckbox)) setOn(authenticationCheckbox, shown.authenticateWithAPIKey);
    if (unlocked(workspaceIDField)) setText(workspaceIDField, shown.anthropicWorkspaceID.value_or(QString()));
    setText(apiKeyField, {});
    refreshProviderControls();
}

void SettingsWindowController::authenticationChanged() {
    update(SettingsControl::apiKeyField, [&](SettingsControlState& state) {
        state.look.enabled = control(switchControl(&AppConfiguration::authenticateWithAPIKey)).on;
    });
    refreshProviderControls();
}

void SettingsWindowController::refreshProviderControls() {
    using enum SettingsControl;
    releaseManagedLocks();
    const AIProvider provider = selectedProvider();
    // Only the switch hides; its grid row stays.
    setHidden(switchControl(&AppConfiguration::allowRemoteOllama), provider != AIProvider::ollama);
    for (SettingsControl which : {workspaceIDLabel, workspaceIDField, workspaceIDRow})
        setHidden(which, provider != AIProvider::anthropic);
    const SettingsControl authenticationCheckbox = switchControl(&AppConfiguration::authenticateWithAPIKey);
    update(authenticationCheckbox, [&](SettingsControlState& state) {
        if (provider == AIProvider::anthropic) state.on = true;
        state.look.enabled = provider != AIProvider::anthropic;
    });
    const bool authenticating = control(authenticationCheckbox).on;
    // The row's label and field go with it, so no widget of a hidden row is shown again on its own.
    for (SettingsControl which : {apiKeyRow, apiKeyLabel, apiKeyField}) setHidden(which, !authenticating);
    // A blank Model box stands for the provider's default model: its placeholder says which (and a reader
    // hears it as the box's description).
    update(modelField, [&](SettingsControlState& state) { state.placeholder = defaultModel(provider); });
    update(apiKeyField, [&](SettingsControlState& state) {
        state.look.enabled = authenticating;
        state.placeholder =
            authenticating ? SettingsTexts::keepStoredKey : SettingsTexts::authenticationDisabled;
    });
    refreshPrivacyNotice();
    setText(testButton, forcedInStore(QStringLiteral("model")) ? SettingsTexts::testConnection
                                                               : SettingsTexts::testAndLoad);
    applyManagedLocks();
    refreshTabsLayoutControl();
    // A mark stays only with a control that is still shown.
    if (markedControl_ && !control(*markedControl_).look.shown) clearMark();
}

void SettingsWindowController::refreshPrivacyNotice() {
    const QString endpoint = control(SettingsControl::endpointField).text;
    const AppConfiguration::EndpointExposure exposure = AppConfiguration::exposure(endpoint);
    const QString notice = AppConfiguration::notice(exposure, selectedProvider(), endpoint);
    const bool external = exposure.kind == AppConfiguration::EndpointExposure::Kind::publicAddress;
    update(SettingsControl::privacyLabel, [&](SettingsControlState& state) {
        state.text =
            external ? SettingsTexts::externalPrefix + notice + SettingsTexts::externalSuffix : notice;
        state.tone = external ? ui::Tone::caution : ui::Tone::secondary;
    });
}

}  // namespace quenmar
