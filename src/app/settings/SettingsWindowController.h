#pragma once

// The settings window until its full panes are built: provider, endpoint, model and shortcut (locked
// where an administrator forces them), the extensions switch, launch at login and the Dock switch. Saving
// hands the new settings to the application first, shows a failure, and only then stores them.

#include "app/config/AppConfigurationStore.h"
#include "app/config/EndpointReachability.h"
#include "app/config/LoginItemManager.h"
#include "app/engine/RewriteRunner.h"
#include "app/settings/SettingsWindowView.h"

#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

class SettingsWindowController {
public:
    using Tab = SettingsTab;

    // A failure's text, or nothing when the settings were taken.
    using SaveHandler = std::function<std::optional<QString>(const AppConfiguration&)>;
    using CheckEndpoint = std::function<void(const QString& endpoint, qint64 timeoutMilliseconds,
                                             std::function<void(std::optional<EndpointReachability>)>)>;

    struct Setup {
        AppConfigurationStore* configurationStore = nullptr;
        std::shared_ptr<LoginItemManaging> loginItemManager;
        std::shared_ptr<APIKeyStoring> apiKeyStore;
        std::shared_ptr<RewriteRunner> runner;
        CheckEndpoint checkEndpoint;
        bool extensionsPackaged = true;
        platform::Preferences* tabsDefaults = nullptr;
        SaveHandler onSave;
        // Stores the Dock switch (the presenter's preference).
        std::function<void(bool)> setShowsDockWhileRunning;
    };

    SettingsWindowController(Setup setup, std::unique_ptr<SettingsWindowView> view);

    // Reloads the form, selects the tab and presents the window.
    void show(Tab tab);
    // Separates the runner's reads before and after, and reloads the form when the window is visible.
    void managedSettingsChanged();
    bool extensionsManagedByPolicy = false;
    // Separates the runner's reads and shows or hides the extension controls.
    void applyExtensionAvailability();
    std::function<void()> onClosed;

    bool isVisible() const { return view_->isVisible(); }
    SettingsWindowView& view() { return *view_; }

    static inline const QString dockPreferenceKey = QStringLiteral("showDockIconWhileRunning");

private:
    void reload();
    bool extensionsOffered() const { return setup_.extensionsPackaged && !extensionsManagedByPolicy; }
    void save(const SettingsForm& form);

    Setup setup_;
    std::unique_ptr<SettingsWindowView> view_;
};

}  // namespace quenmar
