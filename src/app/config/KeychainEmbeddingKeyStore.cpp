/*
 * Stores, reads and removes a single key under the service and account fixed at construction. Each
 * call goes directly to the keychain, so there is no state here to keep in step with it.
 */
#include "app/config/KeychainEmbeddingKeyStore.h"

#include "app/config/KeychainText.h"

namespace quenmar {

using namespace platform;

KeychainEmbeddingKeyStore::KeychainEmbeddingKeyStore(QString service, QString account, Keychain& keychain)
    : keychain_(keychain), service_(std::move(service)), account_(std::move(account)) {}

Result<std::optional<QString>, APIKeyStoreError> KeychainEmbeddingKeyStore::load() {
    // An item holding an empty text also reads as no key.
    return readKeychainText(keychain_, service_, account_, KeychainInteraction::notAllowed);
}

Result<void, APIKeyStoreError> KeychainEmbeddingKeyStore::save(const QString& key) {
    const QString trimmed = key.trimmed();
    // A blank key returns here, so an empty value is not written and clearing the key reports the
    // result of remove().
    if (trimmed.isEmpty()) return remove();

    const QByteArray data = trimmed.toUtf8();
    const OSStatus status =
        updateOrAdd(keychain_, service_, account_, KeychainChanges{data, std::nullopt, std::nullopt});
    if (status != errSecSuccess) return APIKeyStoreError::keychain(status);
    return {};
}

Result<void, APIKeyStoreError> KeychainEmbeddingKeyStore::remove() {
    const OSStatus status = keychain_.remove(service_, account_);
    if (status != errSecSuccess && status != errSecItemNotFound) return APIKeyStoreError::keychain(status);
    return {};
}

}  // namespace quenmar
