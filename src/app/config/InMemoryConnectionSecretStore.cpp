/*
 * Keeps connection secrets in a map from account to secret, with each method holding the one lock
 * for its whole body.
 */
#include "app/config/InMemoryConnectionSecretStore.h"

namespace quenmar {

Result<std::optional<QString>, APIKeyStoreError> InMemoryConnectionSecretStore::load(const QString& account) {
    std::lock_guard guard(lock_);
    const auto value = values_.constFind(account);
    // An unknown account is a success without a value, which differs from a stored empty secret.
    if (value == values_.cend()) return std::optional<QString>();
    return std::optional<QString>(*value);
}

Result<void, APIKeyStoreError> InMemoryConnectionSecretStore::save(const QString& secret,
                                                                   const QString& account) {
    std::lock_guard guard(lock_);
    values_.insert(account, secret);
    return {};
}

Result<void, APIKeyStoreError> InMemoryConnectionSecretStore::remove(const QString& account) {
    std::lock_guard guard(lock_);
    values_.remove(account);
    return {};
}

Result<QMap<QString, QString>, APIKeyStoreError> InMemoryConnectionSecretStore::all() {
    std::lock_guard guard(lock_);
    // The map is copied while the lock is held, so later saves do not alter the caller's copy.
    return values_;
}

}  // namespace quenmar
