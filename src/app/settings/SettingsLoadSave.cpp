// Loading the settings into the General tab on every opening, and Save and Cancel.

#include "app/assistwindow/core/AssistAccent.h"
#include "app/config/DiagnosticLog.h"
#include "app/extensions/core/ExtensionsTrustedCA.h"
#include "app/settings/SettingsTexts.h"
#include "app/settings/SettingsWindowController.h"

namespace quenmar {

void SettingsWindowController::load(const AppConfiguration& configuration) {
    using enum SettingsControl;
    update(dockIconCheckbox, [&](SettingsControlState& state) {
        state.on = setup_.showsDockWhileRunning
                       ? setup_.showsDockWhileRunning()
                       : defaults().boolValue(QStringLiteral("showDockIconWhileRunning")).value_or(true);
        state.toolTip = SettingsTexts::dockIconHelp;
    });
    selectValue(providerPopup, rawValue(configuration.provider));
    setText(endpointField, configuration.ollamaURL);
    update(modelField, [&](SettingsControlState& state) {
        state.text = configuration.model;
        state.items.clear();
        state.selected = -1;
    });
    setText(trustedCAField, ExtensionsTrustedCA::read(defaults()));
    const bool accentForced = forced(AssistAccentSettings::key);
    update(accentPopup, [&](SettingsControlState& state) {
        state.selected = int(AssistAccentSettings::accent(defaults()));
        state.enabled = !accentForced;
        state.toolTip = accentForced ? SettingsTexts::setByAdministrator : SettingsTexts::accentHelp;
    });
    selectValue(hotKeyPopup, rawValue(configuration.hotKey));
    setOn(extensionsCheckbox, configuration.extensionsEnabled);
    setExtensionsTabVisible(configuration.extensionsEnabled);
    const bool logging = DiagnosticLog::isEnabled();
    setOn(diagnosticsCheckbox, logging);
    setHidden(showLogButton, !logging);
    const bool canLaunchAtLogin = setup_.loginItemManager->canEnableAtLogin();
    const platform::LoginItemStatus status = setup_.loginItemManager->status();
    update(launchAtLoginCheckbox, [&](SettingsControlState& state) {
        state.enabled = canLaunchAtLogin;
        state.toolTip =
            canLaunchAtLogin ? std::nullopt : std::optional<QString>(SettingsTexts::launchAtLoginUnavailable);
        state.on = canLaunchAtLogin && (status == platform::LoginItemStatus::enabled ||
                                        status == platform::LoginItemStatus::requiresApproval);
    });
    refreshProviderControls();
}

void SettingsWindowController::refreshProviderControls() {
    releaseManagedLocks();
    applyManagedLocks();
    refreshTabsLayoutControl();
    fitWindowToContent();
}

void SettingsWindowController::save() {
    using enum SettingsControl;
    AppConfiguration configuration = setup_.configurationStore->load();
    configuration.provider =
        fromRawValue<AIProvider>(control(providerPopup).selectedValue().value_or(QString()))
            .value_or(AIProvider::ollama);
    configuration.ollamaURL = control(endpointField).text;
    configuration.model = control(modelField).text;
    if (const auto choice =
            fromRawValue<HotKeyChoice>(control(hotKeyPopup).selectedValue().value_or(QString())))
        configuration.hotKey = *choice;
    configuration.extensionsEnabled = control(extensionsCheckbox).on;
    const AppConfiguration::Validation validation = configuration.validated();
    if (const auto* error = std::get_if<AppConfigurationError>(&validation)) {
        showStatus(error->message(), true);
        return;
    }
    configuration = std::get<AppConfiguration>(validation);
    if (setup_.onSave) {
        if (const std::optional<QString> failure = setup_.onSave(configuration)) {
            showStatus(*failure, true);
            return;
        }
    }
    setup_.configurationStore->save(configuration);
    // The store does not write this switch; it is the user's own preference.
    if (!forcedInStore(QStringLiteral("extensionsEnabled")))
        setup_.configurationStore->defaults().setValue(QStringLiteral("extensionsEnabled"),
                                                       configuration.extensionsEnabled);
    if (setup_.setShowsDockWhileRunning) setup_.setShowsDockWhileRunning(control(dockIconCheckbox).on);
    if (auto login = setup_.loginItemManager->setEnabled(control(launchAtLoginCheckbox).on); !login) {
        showStatus(login.error().message(), true);
        return;
    }
    showStatus({}, false);
    view_->orderOut();
}

void SettingsWindowController::cancel() {
    view_->orderOut();
}

}  // namespace quenmar
