#pragma once

// The settings window as its controller drives it.

#include "app/config/AIProvider.h"
#include "app/config/AppConfiguration.h"
#include "app/config/HotKeyChoice.h"

#include <QString>

#include <functional>

namespace quenmar {

enum class SettingsTab { general, extensions, conversations };

QString rawValue(SettingsTab tab);

// What the form shows and edits.
struct SettingsForm {
    AIProvider provider = AIProvider::ollama;
    QString endpoint;
    QString model;
    HotKeyChoice hotKey = HotKeyChoice::commandShiftR;
    bool extensionsEnabled = true;
    bool launchAtLogin = false;
    bool showDockIcon = true;
    bool operator==(const SettingsForm&) const = default;
};

// Which controls an administrator holds, and which the build offers.
struct SettingsLocks {
    bool provider = false;
    bool endpoint = false;
    bool model = false;
    bool hotKey = false;
    bool launchAtLoginAvailable = true;
    bool launchAtLoginNeedsApproval = false;
    bool extensionsOffered = true;  // the extensions switch and the Extensions tab
    bool operator==(const SettingsLocks&) const = default;
};

class SettingsWindowView {
public:
    virtual ~SettingsWindowView() = default;
    virtual void setForm(const SettingsForm& form, const SettingsLocks& locks) = 0;
    virtual void setExtensionsOffered(bool offered) = 0;
    virtual void selectTab(SettingsTab tab) = 0;
    // Places the window and brings it on screen.
    virtual void present() = 0;
    virtual bool isVisible() const = 0;
    // Empty clears the message.
    virtual void showError(const QString& message) = 0;

    // Installed by the controller.
    std::function<void(const SettingsForm&)> onSave;
    std::function<AppConfiguration::ProviderFields(AIProvider)> fieldsForProvider;
    std::function<void()> onClosed;
};

}  // namespace quenmar
