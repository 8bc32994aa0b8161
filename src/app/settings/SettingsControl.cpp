#include "app/settings/SettingsControl.h"

namespace quenmar {

SettingsControlKind kind(SettingsControl control) {
    using enum SettingsControl;
    switch (control) {
        case tabsInAskCheckbox:
        case webSearchCheckbox:
        case webApprovalCheckbox:
        case streamAnswerCheckbox:
        case remoteCheckbox:
        case authenticationCheckbox:
        case launchAtLoginCheckbox:
        case notifyCheckbox:
        case notifyQuestionCheckbox:
        case clipboardFallbackCheckbox:
        case surroundingTextCheckbox:
        case diagnosticsCheckbox:
        case extensionsCheckbox:
        case siteCheckCheckbox:
            return SettingsControlKind::checkbox;
        case tabsLayoutLabel:
        case apiKeyLabel:
        case workspaceIDLabel:
        case statusLabel:
        case versionLabel:
            return SettingsControlKind::label;
        case privacyLabel:
        case privacyGatewayLabel:
        case testResultLabel:
            return SettingsControlKind::wrappingLabel;
        case tabsLayoutPopup:
        case providerPopup:
        case accentPopup:
        case hotKeyPopup:
            return SettingsControlKind::popup;
        case endpointField:
        case trustedCAField:
        case timeoutField:
        case temperatureField:
        case contextTokensField:
        case webSearchURLField:
        case workspaceIDField:
            return SettingsControlKind::field;
        case apiKeyField:
            return SettingsControlKind::secureField;
        case modelField:
            return SettingsControlKind::comboBox;
        case trustedCAChoose:
        case trustedCAClear:
        case showLogButton:
        case testButton:
        case cancelButton:
        case saveButton:
            return SettingsControlKind::button;
        case streamAnswerInfoButton:
            return SettingsControlKind::infoButton;
        case apiKeyRow:
        case workspaceIDRow:
            return SettingsControlKind::row;
    }
    return SettingsControlKind::label;
}

namespace {

// The rows with the controls they name; a row naming no control of this window has none to show it (the
// table's test rules that out).
template <typename Row>
QList<std::pair<const Row*, SettingsControl>> withControls(std::span<const Row> rows) {
    QList<std::pair<const Row*, SettingsControl>> pairs;
    for (const Row& row : rows) {
        if (const auto which = fromRawValue<SettingsControl>(row.control)) pairs.append({&row, *which});
    }
    return pairs;
}

}  // namespace

const QList<std::pair<const SwitchSetting*, SettingsControl>>& switchControls() {
    static const auto controls = withControls(switchSettings());
    return controls;
}

const QList<std::pair<const ValueSetting*, SettingsControl>>& valueControls() {
    static const auto controls = withControls(valueSettings());
    return controls;
}

std::optional<QString> SettingsControlState::selectedValue() const {
    if (selected < 0 || selected >= items.size()) return std::nullopt;
    return items.at(selected).value;
}

}  // namespace quenmar
