// The controls of settings an administrator forces (through a configuration profile, or for three switches
// the environment) are locked: disabled, with "Managed by your administrator." as their tooltip. Releasing
// gives each its own tooltip back. The provider rules run between a release and the next lock, so a lock
// always wins.

#include "app/extensions/core/ExtensionsTrustedCA.h"
#include "app/settings/SettingsTexts.h"
#include "app/settings/SettingsWindowController.h"
#include "app/ui/WorkNotificationSettings.h"

namespace quenmar {

void SettingsWindowController::applyManagedLocks() {
    using enum SettingsControl;
    const AppConfigurationStore& store = *setup_.configurationStore;
    const auto inStore = [this](const char* key) { return forcedInStore(QLatin1String(key)); };
    const auto inDefaults = [this](const QString& key) { return forced(key); };
    const bool caForced = inDefaults(ExtensionsTrustedCA::key);
    const QList<std::pair<SettingsControl, bool>> locks{
        {providerPopup, inStore("provider")},
        {endpointField, inStore("ollamaURL")},
        {modelField, inStore("model")},
        {timeoutField, inStore("timeoutMilliseconds")},
        {temperatureField, inStore("temperature")},
        {contextTokensField, inStore("contextTokens")},
        {extensionsCheckbox, inStore("extensionsEnabled")},
        {authenticationCheckbox, inStore("authenticateWithAPIKey")},
        {surroundingTextCheckbox, store.isSurroundingTextManaged()},
        {siteCheckCheckbox, store.areSiteChecksManaged()},
        {clipboardFallbackCheckbox, store.isClipboardFallbackManaged()},
        // The remote switch belongs to the endpoint, and has a forced value of its own too.
        {remoteCheckbox, inStore("ollamaURL") || inStore("allowRemoteOllama")},
        {trustedCAField, caForced},
        {trustedCAChoose, caForced},
        {trustedCAClear, caForced},
        // Forced values of these would otherwise be overridden by the user's until the next launch.
        {hotKeyPopup, inStore("hotKey")},
        {workspaceIDField, inStore("anthropicWorkspaceID")},
        {notifyCheckbox, inDefaults(WorkNotificationSettings::notifiesKey)},
        {notifyQuestionCheckbox, inDefaults(WorkNotificationSettings::includesQuestionKey)},
        {tabsInAskCheckbox, inDefaults(QStringLiteral("assistTabs"))},
        {tabsLayoutPopup, inDefaults(QStringLiteral("assistTabsLayout"))},
    };
    for (const auto& [which, locked] : locks) {
        if (!locked) continue;
        // The tooltip remembered is the control's own, never one a lock gave it.
        if (!managedLocks_.contains(which)) managedLocks_[which] = control(which).look.toolTip;
        update(which, [](SettingsControlState& state) {
            state.look.enabled = false;
            state.look.toolTip = SettingsTexts::managedByAdministrator;
        });
    }
}

void SettingsWindowController::releaseManagedLocks() {
    const auto locks = std::exchange(managedLocks_, {});
    for (const auto& lock : locks) {
        const QString& toolTip = lock.second;
        update(lock.first, [&toolTip](SettingsControlState& state) {
            state.look.enabled = true;
            state.look.toolTip = toolTip;
        });
    }
}

}  // namespace quenmar
