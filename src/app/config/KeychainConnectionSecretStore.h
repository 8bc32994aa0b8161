#pragma once

// Connection secrets as keychain items of the service "com.quenmar.app.connection", one per account, labelled
// "Quenmar — " + account. Every value read or saved is cached for the life of the store. Reads first go
// without user interaction; a `load` refused because it needs the user is retried once with interaction and
// the item is then re-created so that later reads need none. `all()`, which fills the environment of every
// run that carries the secrets, never asks the user: a locked keyring fails it instead of prompting once
// per run. An account of a recreatable kind (a saved sign-in, ConnectionSecretName::isRecreatable) that
// fails to read yields no value instead of an error, and is never retried with interaction. Failures name
// the secret and the operation (`APIKeyStoreError::connectionSecret`).

#include "app/config/ConnectionSecretStoring.h"
#include "platform/Keychain.h"

#include <QStringList>

#include <functional>
#include <mutex>

namespace quenmar {

// The outcome of one keychain read.
struct ConnectionSecretRead {
    enum class Kind { found, failed, missing };

    static ConnectionSecretRead found(QString text) { return {Kind::found, std::move(text), 0}; }
    static ConnectionSecretRead failed(std::int32_t status) { return {Kind::failed, {}, status}; }
    static ConnectionSecretRead missing() { return {Kind::missing, {}, 0}; }

    Kind kind = Kind::missing;
    QString text;             // found
    std::int32_t status = 0;  // failed

    friend bool operator==(const ConnectionSecretRead&, const ConnectionSecretRead&) = default;
};

class KeychainConnectionSecretStore final : public ConnectionSecretStoring {
public:
    // Stand-ins for the keychain's read, the adoption step and the listing of accounts, for running without
    // a keychain; each one left empty keeps the keychain's own.
    using Reader = std::function<ConnectionSecretRead(const QString& account, bool interactive)>;
    using Adopter = std::function<void(const QString& secret, const QString& account)>;
    using AccountLister = std::function<Result<QStringList, APIKeyStoreError>()>;

    explicit KeychainConnectionSecretStore(platform::Keychain& keychain = platform::systemKeychain(),
                                           Reader reader = {}, Adopter adopter = {},
                                           AccountLister accountLister = {});

    Result<std::optional<QString>, APIKeyStoreError> load(const QString& account) override;
    Result<void, APIKeyStoreError> save(const QString& secret, const QString& account) override;
    Result<void, APIKeyStoreError> remove(const QString& account) override;
    Result<QMap<QString, QString>, APIKeyStoreError> all() override;

private:
    // `load`, with the interactive retry only when `mayAsk`.
    Result<std::optional<QString>, APIKeyStoreError> load(const QString& account, bool mayAsk);
    ConnectionSecretRead read(const QString& account, bool interactive);
    void adopt(const QString& secret, const QString& account);
    platform::KeychainItem newItem(const QString& secret, const QString& account) const;

    platform::Keychain& keychain_;
    const QString service_;
    const Reader reader_;
    const Adopter adopter_;
    const AccountLister accountLister_;
    // Guards only cache_; never held across a keychain call.
    std::mutex lock_;
    QMap<QString, QString> cache_;
};

}  // namespace quenmar
