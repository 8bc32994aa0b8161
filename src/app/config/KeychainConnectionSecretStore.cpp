/*
 * Reads, writes and lists connection secrets in the keychain, with a cache in front that load(),
 * save() and remove() keep in step with it. A load goes from the cache to a silent read and, where
 * allowed, to an interactive one followed by adoption. all() gathers the accounts and sends each
 * through the same load with asking turned off. The cache lock is taken briefly around map access,
 * while silent keychain reads are serialized by a separate process-wide lock.
 */
#include "app/config/KeychainConnectionSecretStore.h"

#include "app/config/ConnectionSecretName.h"
#include "common/Utf8.h"

namespace quenmar {

using namespace platform;

namespace {

// Serializes the reads made without user interaction, process-wide and across every store.
std::mutex& interactionLock() {
    // A function-local static is created on first use, and C++ makes that creation thread-safe.
    static std::mutex lock;
    return lock;
}

QString label(const QString& account) {
    return QStringLiteral("Quenmar \u2014 ") + account;
}

}  // namespace

KeychainConnectionSecretStore::KeychainConnectionSecretStore(Keychain& keychain, Reader reader,
                                                             Adopter adopter, AccountLister accountLister)
    : keychain_(keychain),
      service_(QStringLiteral("com.quenmar.app.connection")),
      reader_(std::move(reader)),
      adopter_(std::move(adopter)),
      accountLister_(std::move(accountLister)) {}

ConnectionSecretRead KeychainConnectionSecretStore::read(const QString& account, bool interactive) {
    // A supplied reader replaces the entire read, including the lock for silent reads.
    if (reader_) return reader_(account, interactive);

    KeychainCopyResult result;
    if (interactive) {
        result = keychain_.copy(service_, account, true, KeychainInteraction::allowed);
    } else {
        // Held for the silent read only; an interactive one may wait on the user and must not
        // block the others meanwhile.
        std::lock_guard guard(interactionLock());
        result = keychain_.copy(service_, account, true, KeychainInteraction::notAllowed);
    }
    if (result.status == errSecItemNotFound) return ConnectionSecretRead::missing();
    if (result.status != errSecSuccess) return ConnectionSecretRead::failed(result.status);
    if (result.item && result.item->data) {
        if (std::optional<QString> text = decodeUtf8(*result.item->data))
            return ConnectionSecretRead::found(*text);
    }
    // The item exists but has no data or is not UTF-8. The success status matches neither status
    // that load() retries, so the user is not asked about it.
    return ConnectionSecretRead::failed(errSecSuccess);
}

KeychainItem KeychainConnectionSecretStore::newItem(const QString& secret, const QString& account) const {
    KeychainItem item;
    item.service = service_;
    item.account = account;
    item.label = label(account);
    item.accessibility = KeychainAccessibility::afterFirstUnlockThisDeviceOnly;
    item.data = secret.toUtf8();
    return item;
}

void KeychainConnectionSecretStore::adopt(const QString& secret, const QString& account) {
    // If the old item cannot be removed, nothing is added. Either way load() still returns the
    // text it has already read.
    if (keychain_.remove(service_, account) != errSecSuccess) return;
    (void)keychain_.add(newItem(secret, account));
}

Result<std::optional<QString>, APIKeyStoreError> KeychainConnectionSecretStore::load(const QString& account) {
    return load(account, true);
}

Result<std::optional<QString>, APIKeyStoreError> KeychainConnectionSecretStore::load(const QString& account,
                                                                                     bool mayAsk) {
    {
        // The block ends the lock before the keychain is read, so two threads that both miss the
        // cache may both read the item.
        std::lock_guard guard(lock_);
        const auto cached = cache_.constFind(account);
        if (cached != cache_.cend()) return std::optional<QString>(*cached);
    }

    const ConnectionSecretRead first = read(account, false);
    switch (first.kind) {
        case ConnectionSecretRead::Kind::found: {
            std::lock_guard guard(lock_);
            cache_.insert(account, first.text);
            return std::optional<QString>(first.text);
        }
        case ConnectionSecretRead::Kind::missing:
            // Absence is not cached, so an item that appears later is found by the next load.
            return std::optional<QString>();
        case ConnectionSecretRead::Kind::failed:
            break;
    }

    if (ConnectionSecretName::isRecreatable(account)) return std::optional<QString>();
    // Only these two refusals can be cured by the user; other failures go straight to the error
    // below.
    if (mayAsk && (first.status == errSecAuthFailed || first.status == errSecInteractionNotAllowed)) {
        const ConnectionSecretRead second = read(account, true);
        if (second.kind == ConnectionSecretRead::Kind::found) {
            if (adopter_) {
                adopter_(second.text, account);
            } else {
                adopt(second.text, account);
            }
            std::lock_guard guard(lock_);
            cache_.insert(account, second.text);
            return std::optional<QString>(second.text);
        }
    }
    // Reports the status of the silent read, even when the interactive retry failed with a
    // different one.
    return APIKeyStoreError::connectionSecret(first.status, APIKeyStoreError::Operation::read, account);
}

Result<void, APIKeyStoreError> KeychainConnectionSecretStore::save(const QString& secret,
                                                                   const QString& account) {
    const KeychainChanges changes{secret.toUtf8(), label(account), std::nullopt};
    const OSStatus status = updateOrAdd(keychain_, service_, account, changes);
    // A failed write returns before the cache is touched, so load() keeps serving a value cached
    // earlier.
    if (status != errSecSuccess)
        return APIKeyStoreError::connectionSecret(status, APIKeyStoreError::Operation::keep, account);

    std::lock_guard guard(lock_);
    cache_.insert(account, secret);
    return {};
}

Result<void, APIKeyStoreError> KeychainConnectionSecretStore::remove(const QString& account) {
    const OSStatus status = keychain_.remove(service_, account);
    // An item that is already gone counts as removed, and its cache entry is still dropped below;
    // otherwise load() would go on returning the old secret.
    if (status != errSecSuccess && status != errSecItemNotFound)
        return APIKeyStoreError::connectionSecret(status, APIKeyStoreError::Operation::remove, account);

    std::lock_guard guard(lock_);
    cache_.remove(account);
    return {};
}

Result<QMap<QString, QString>, APIKeyStoreError> KeychainConnectionSecretStore::all() {
    QStringList accounts;
    if (accountLister_) {
        auto listed = accountLister_();
        if (!listed) return listed.error();
        accounts = std::move(*listed);
    } else {
        const KeychainListResult listed = keychain_.list(service_, false, KeychainInteraction::notAllowed);
        // No items at all is a valid, empty listing, not a failure.
        if (listed.status != errSecSuccess && listed.status != errSecItemNotFound) {
            return APIKeyStoreError::connectionSecret(listed.status, APIKeyStoreError::Operation::read, {});
        }
        for (const KeychainItem& item : listed.items) {
            // An item without an account cannot be addressed by one.
            if (!item.account.isEmpty()) accounts.append(item.account);
        }
    }

    QMap<QString, QString> secrets;
    for (const QString& account : accounts) {
        auto value = load(account, false);
        // One unreadable secret fails the whole call, so the caller never takes a partial map for
        // a complete one.
        if (!value) return value.error();
        // Skips accounts whose item vanished after the listing and recreatable ones that failed to
        // read.
        if (value->has_value()) secrets.insert(account, **value);
    }
    return secrets;
}

}  // namespace quenmar
