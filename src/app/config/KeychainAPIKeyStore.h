#pragma once

// Provider API keys as keychain items of the service "com.quenmar.app.api-auth", one per provider (account =
// the provider's raw value). What a provider's lookup found, including nothing, is cached for the life of
// the store; only save() changes a cached entry afterwards.

#include "app/config/APIKeyStoring.h"
#include "platform/Keychain.h"

#include <QString>

#include <map>
#include <mutex>
#include <set>

namespace quenmar {

class KeychainAPIKeyStore final : public APIKeyStoring {
public:
    explicit KeychainAPIKeyStore(platform::Keychain& keychain = platform::systemKeychain());

    Result<std::optional<QString>, APIKeyStoreError> load(AIProvider provider) override;
    Result<void, APIKeyStoreError> save(const QString& key, AIProvider provider) override;

    // The text of one item of the service, as stored; nothing when there is no item.
    Result<std::optional<QString>, APIKeyStoreError> load(const QString& account);

private:
    platform::Keychain& keychain_;
    const QString service_;
    // Held for the whole of load(provider), keychain reads included, so that concurrent first lookups of a
    // provider read the keychain once.
    std::mutex cacheLock_;
    std::set<AIProvider> loadedProviders_;
    std::map<AIProvider, QString> cachedValues_;
};

}  // namespace quenmar
