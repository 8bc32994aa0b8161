#include "app/conversations/KeychainConversationsKey.h"

#include "app/config/KeychainText.h"

#include <sys/random.h>

#include <cerrno>

namespace quenmar {

using namespace platform;

namespace {

constexpr qsizetype kKeyBytes = 32;

}  // namespace

KeychainConversationsKey::KeychainConversationsKey(Keychain& keychain, RandomBytes random)
    : keychain_(keychain), random_(std::move(random)) {}

bool KeychainConversationsKey::systemRandomBytes(QByteArray& buffer) {
    qsizetype filled = 0;
    while (filled < buffer.size()) {
        const ssize_t n = ::getrandom(buffer.data() + filled, static_cast<size_t>(buffer.size() - filled), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        filled += n;
    }
    return true;
}

Result<std::optional<QString>, APIKeyStoreError> KeychainConversationsKey::existingKey() {
    // Reading may ask the user to unlock the keyring; this runs off the main thread.
    return readKeychainText(keychain_, service, account);
}

Result<QString, APIKeyStoreError> KeychainConversationsKey::makeKey() {
    QByteArray bytes(kKeyBytes, '\0');
    if (!random_(bytes)) return APIKeyStoreError::keychain(errSecAllocate);
    const QString key = QString::fromLatin1(bytes.toBase64());
    const QByteArray data = key.toUtf8();

    KeychainItem item;
    item.service = service;
    item.account = account;
    item.accessibility = KeychainAccessibility::afterFirstUnlockThisDeviceOnly;
    item.data = data;
    const OSStatus status = keychain_.add(item);
    if (status == errSecSuccess) return key;
    if (status != errSecDuplicateItem) return APIKeyStoreError::keychain(status);

    // An item with an empty value reads as no key, so it would refuse every new key for ever: it takes
    // the new one. An item with a value is never touched.
    const KeychainCopyResult existing = keychain_.copy(service, account, true, KeychainInteraction::allowed);
    const bool empty = existing.status == errSecSuccess && existing.item &&
                       existing.item->data.value_or(QByteArray()).isEmpty();
    if (!empty) return APIKeyStoreError::keychain(errSecDuplicateItem);
    const OSStatus updated =
        keychain_.update(service, account, KeychainChanges{data, std::nullopt, std::nullopt});
    if (updated != errSecSuccess) return APIKeyStoreError::keychain(updated);
    return key;
}

}  // namespace quenmar
