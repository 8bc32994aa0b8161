#include "app/settings/SettingsWindowController.h"

namespace quenmar {

QString rawValue(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::general:
            return QStringLiteral("general");
        case SettingsTab::extensions:
            return QStringLiteral("extensions");
        case SettingsTab::conversations:
            return QStringLiteral("conversations");
    }
    return {};
}

SettingsWindowController::SettingsWindowController(Setup setup, std::unique_ptr<SettingsWindowView> view)
    : setup_(std::move(setup)), view_(std::move(view)) {
    view_->onSave = [this](const SettingsForm& form) { save(form); };
    // The provider's own endpoint and model, or the saved ones when it is the saved provider.
    view_->fieldsForProvider = [this](AIProvider provider) {
        return AppConfiguration::fields(provider, setup_.configurationStore->load());
    };
    view_->onClosed = [this] {
        if (onClosed) onClosed();
    };
}

void SettingsWindowController::reload() {
    platform::Preferences& defaults = setup_.configurationStore->defaults();
    const AppConfiguration configuration = setup_.configurationStore->load();
    SettingsForm form;
    form.provider = configuration.provider;
    form.endpoint = configuration.ollamaURL;
    form.model = configuration.model;
    form.hotKey = configuration.hotKey;
    form.extensionsEnabled = configuration.extensionsEnabled;
    const platform::LoginItemStatus status = setup_.loginItemManager->status();
    form.launchAtLogin =
        status == platform::LoginItemStatus::enabled || status == platform::LoginItemStatus::requiresApproval;
    form.showDockIcon = defaults.boolValue(dockPreferenceKey).value_or(true);

    SettingsLocks locks;
    locks.provider = defaults.objectIsForced(QStringLiteral("provider"));
    locks.endpoint = defaults.objectIsForced(QStringLiteral("ollamaURL"));
    locks.model = defaults.objectIsForced(QStringLiteral("model"));
    locks.hotKey = defaults.objectIsForced(QStringLiteral("hotKey"));
    locks.launchAtLoginAvailable = setup_.loginItemManager->canEnableAtLogin();
    locks.launchAtLoginNeedsApproval = status == platform::LoginItemStatus::requiresApproval;
    locks.extensionsOffered = extensionsOffered();
    view_->setForm(form, locks);
}

void SettingsWindowController::show(Tab tab) {
    reload();
    view_->showError({});
    view_->selectTab(tab == Tab::extensions && !extensionsOffered() ? Tab::general : tab);
    view_->present();
}

void SettingsWindowController::managedSettingsChanged() {
    if (setup_.runner) setup_.runner->advanceReadEpoch();
    if (view_->isVisible()) reload();
}

void SettingsWindowController::applyExtensionAvailability() {
    if (setup_.runner) setup_.runner->advanceReadEpoch();
    view_->setExtensionsOffered(extensionsOffered());
}

void SettingsWindowController::save(const SettingsForm& form) {
    AppConfiguration configuration = setup_.configurationStore->load();
    configuration.provider = form.provider;
    configuration.ollamaURL = form.endpoint;
    configuration.model = form.model;
    configuration.hotKey = form.hotKey;
    configuration.extensionsEnabled = form.extensionsEnabled;
    const AppConfiguration::Validation validation = configuration.validated();
    if (const auto* error = std::get_if<AppConfigurationError>(&validation)) {
        view_->showError(error->message());
        return;
    }
    configuration = std::get<AppConfiguration>(validation);
    if (setup_.onSave) {
        if (const std::optional<QString> failure = setup_.onSave(configuration)) {
            view_->showError(*failure);
            return;
        }
    }
    setup_.configurationStore->save(configuration);
    // extensionsEnabled is no field the store writes; the switch is the user's own preference.
    setup_.configurationStore->defaults().setValue(QStringLiteral("extensionsEnabled"),
                                                   configuration.extensionsEnabled);
    if (setup_.setShowsDockWhileRunning) setup_.setShowsDockWhileRunning(form.showDockIcon);
    if (auto login = setup_.loginItemManager->setEnabled(form.launchAtLogin); !login) {
        view_->showError(login.error().message());
        return;
    }
    view_->showError({});
}

}  // namespace quenmar
