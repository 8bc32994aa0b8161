#include "platform/Keychain.h"

namespace quenmar::platform {

OSStatus updateOrAdd(Keychain& keychain, const QString& service, const QString& account,
                     const KeychainChanges& changes) {
    const OSStatus status = keychain.update(service, account, changes);
    if (status != errSecItemNotFound) return status;
    KeychainItem item;
    item.service = service;
    item.account = account;
    item.label = changes.label;
    item.generic = changes.generic;
    item.accessibility = KeychainAccessibility::afterFirstUnlockThisDeviceOnly;
    item.data = changes.data;
    return keychain.add(item);
}

}  // namespace quenmar::platform
