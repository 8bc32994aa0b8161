/*
 * Switches launch at login by comparing the service's current status with the wanted one and
 * calling the service only when they differ. Service failures are wrapped in a LoginItemError,
 * whose message() supplies the text to show.
 */
#include "app/config/LoginItemManager.h"

#include <QDir>
#include <QFileInfo>

namespace quenmar {

using platform::LoginItemStatus;

QString LoginItemError::message() const {
    switch (kind_) {
        case Case::packagedApplicationRequired:
            return QStringLiteral("Launch at login is available only from the installed Quenmar.");
        case Case::service:
            return message_;
    }
    return message_;
}

bool LoginItemManager::isPackagedApplication(const QString& programPath,
                                             const QString& installedProgramFolder) {
    if (programPath.isEmpty() || installedProgramFolder.isEmpty()) return false;
    const QString folder = QDir(QFileInfo(programPath).absolutePath()).canonicalPath();
    const QString installed = QDir(installedProgramFolder).canonicalPath();
    // canonicalPath() is empty for a folder that does not exist, so without the first test two
    // missing folders would match. Subfolders do not count: a program in /opt/q/bin does not match
    // /opt/q.
    return !folder.isEmpty() && folder == installed;
}

Result<void, LoginItemError> LoginItemManager::setEnabled(bool enabled) {
    const LoginItemStatus current = service_->status();
    if (enabled) {
        // Only enabling is refused; a copy run from elsewhere can still turn an existing
        // registration off.
        if (!canEnableAtLogin_) return LoginItemError::packagedApplicationRequired();
        if (current == LoginItemStatus::notRegistered || current == LoginItemStatus::notFound) {
            if (auto registered = service_->registerItem(); !registered) {
                return LoginItemError::service(registered.error());
            }
        }
        return {};
    }
    if (current == LoginItemStatus::enabled || current == LoginItemStatus::requiresApproval) {
        if (auto unregistered = service_->unregisterItem(); !unregistered) {
            return LoginItemError::service(unregistered.error());
        }
    }
    return {};
}

}  // namespace quenmar
