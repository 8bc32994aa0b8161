/*
 * Loads and saves provider keys in the keychain behind a cache shared by load(provider) and
 * save(). The cache has two parts: loadedProviders_ tells which providers are settled, and
 * cachedValues_ holds the keys of those that have one. The load by account bypasses the cache and
 * is the raw read under the provider lookup.
 */
#include "app/config/KeychainAPIKeyStore.h"

#include "common/Utf8.h"

namespace quenmar {

using namespace platform;

namespace {
// Read as the Ollama key when there is no "ollama" item; written by other tools, never by this store.
const QString kBearerTokenAccount = QStringLiteral("bearer-token");
}  // namespace

KeychainAPIKeyStore::KeychainAPIKeyStore(Keychain& keychain)
    : keychain_(keychain), service_(QStringLiteral("com.quenmar.app.api-auth")) {}

Result<std::optional<QString>, APIKeyStoreError> KeychainAPIKeyStore::load(const QString& account) {
    const KeychainCopyResult result = keychain_.copy(service_, account, true, KeychainInteraction::allowed);
    if (result.status == errSecItemNotFound) return std::optional<QString>();
    if (result.status != errSecSuccess) return APIKeyStoreError::keychain(result.status);
    if (result.item && result.item->data) {
        if (std::optional<QString> text = decodeUtf8(*result.item->data)) return text;
    }
    // An item without data, or with data that is not UTF-8, is an error carrying the success
    // status.
    return APIKeyStoreError::keychain(errSecSuccess);
}

Result<std::optional<QString>, APIKeyStoreError> KeychainAPIKeyStore::load(AIProvider provider) {
    std::lock_guard guard(cacheLock_);
    if (loadedProviders_.contains(provider)) {
        const auto cached = cachedValues_.find(provider);
        // Settled without a value: the earlier lookup found no key, so the keychain is not read
        // again.
        if (cached == cachedValues_.end()) return std::optional<QString>();
        return std::optional<QString>(cached->second);
    }

    auto found = load(rawValue(provider));
    if (!found) return found.error();
    // Only a missing item leads to the second account; a failed read has already returned its
    // error.
    if (provider == AIProvider::ollama && !found->has_value()) {
        found = load(kBearerTokenAccount);
        if (!found) return found.error();
    }

    // Failed lookups return before this point and are not cached, so the next call reads the
    // keychain again.
    loadedProviders_.insert(provider);
    if (found->has_value()) {
        cachedValues_[provider] = **found;
    } else {
        cachedValues_.erase(provider);
    }
    return found;
}

Result<void, APIKeyStoreError> KeychainAPIKeyStore::save(const QString& key, AIProvider provider) {
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty()) return APIKeyStoreError::missing();

    const QString account = rawValue(provider);
    const QByteArray data = trimmed.toUtf8();
    const OSStatus status =
        updateOrAdd(keychain_, service_, account, KeychainChanges{data, std::nullopt, std::nullopt});
    if (status != errSecSuccess) return APIKeyStoreError::keychain(status);

    // A concurrent load() may have cached the old key before the write above; taking the lock
    // afterwards lets the new key replace it.
    std::lock_guard guard(cacheLock_);
    loadedProviders_.insert(provider);
    cachedValues_[provider] = trimmed;
    return {};
}

}  // namespace quenmar
