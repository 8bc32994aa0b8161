#pragma once

// The metric-embedding key as one keychain item (the application uses the service
// "com.quenmar.app.api-auth" and the account "metric-embedding"). No cache: every load reads the keychain,
// and never asks the user: every run's environment reads it, and a locked keyring must not prompt once per
// run (a locked keyring reads as its status, as any failure).

#include "app/config/EmbeddingKeyStoring.h"
#include "platform/Keychain.h"

namespace quenmar {

class KeychainEmbeddingKeyStore final : public EmbeddingKeyStoring {
public:
    KeychainEmbeddingKeyStore(QString service, QString account,
                              platform::Keychain& keychain = platform::systemKeychain());

    Result<std::optional<QString>, APIKeyStoreError> load() override;
    Result<void, APIKeyStoreError> save(const QString& key) override;
    Result<void, APIKeyStoreError> remove() override;

private:
    platform::Keychain& keychain_;
    const QString service_;
    const QString account_;
};

}  // namespace quenmar
