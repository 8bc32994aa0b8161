#pragma once

// Splunk directory logins as keychain items of the service "com.quenmar.app.splunk-login": the account is
// the connection name, the generic attribute the login's JSON, the data the password. No cache.

#include "app/extensions/core/SplunkPasswordStoring.h"
#include "platform/Keychain.h"

namespace quenmar {

class KeychainSplunkPasswordStore final : public SplunkPasswordStoring {
public:
    explicit KeychainSplunkPasswordStore(platform::Keychain& keychain = platform::systemKeychain(),
                                         QString service = QStringLiteral("com.quenmar.app.splunk-login"));

    Result<std::optional<StoredSplunkLogin>, APIKeyStoreError> load(const QString& connection) override;
    Result<void, APIKeyStoreError> save(const QString& password, const SplunkLogin& login) override;
    Result<void, APIKeyStoreError> remove(const QString& connection) override;

private:
    platform::Keychain& keychain_;
    const QString service_;
};

}  // namespace quenmar
