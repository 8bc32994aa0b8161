// The controls of settings an administrator forces (through a configuration profile, or for a switch its
// variable decides the environment) are locked: disabled, with "Managed by your administrator." as their
// tooltip. Releasing gives each its own tooltip back. The provider rules run between a release and the next
// lock, so a lock always wins.

#include "app/extensions/core/ExtensionsTrustedCA.h"
#include "app/settings/SettingsTexts.h"
#include "app/settings/SettingsWindowController.h"
#include "app/ui/WorkNotificationSettings.h"

namespace quenmar {

void SettingsWindowController::applyManagedLocks() {
    using enum SettingsControl;
    const AppConfigurationStore& store = *setup_.configurationStore;
    const auto inDefaults = [this](const QString& key) { return forced(key); };
    const bool caForced = inDefaults(ExtensionsTrustedCA::key);
    QList<std::pair<SettingsControl, bool>> locks{
        {trustedCAField, caForced},
        {trustedCAChoose, caForced},
        {trustedCAClear, caForced},
        {notifyCheckbox, inDefaults(WorkNotificationSettings::notifiesKey)},
        {notifyQuestionCheckbox, inDefaults(WorkNotificationSettings::includesQuestionKey)},
        {tabsInAskCheckbox, inDefaults(QStringLiteral("assistTabs"))},
        {tabsLayoutPopup, inDefaults(QStringLiteral("assistTabsLayout"))},
    };
    // The table's settings: a forced hot key or workspace would otherwise be overridden by the user's until
    // the next launch.
    for (const auto& [row, which] : valueControls()) locks.append({which, forcedInStore(row->key)});
    for (const auto& [row, which] : switchControls())
        locks.append(
            {which, store.isLocked(*row) || (!row->lockedWith.isEmpty() && forcedInStore(row->lockedWith))});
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
