/*
 * Stores each Splunk login as one keychain item, found by the service name and the connection
 * name. save() spreads a login over the item's parts: the password as UTF-8 data, the login record
 * as compact JSON in the generic attribute, and a readable label. load() takes the same parts back
 * and rebuilds the login. The store keeps only the keychain reference and the service name, so
 * every call goes to the keychain again.
 */
#include "app/extensions/core/KeychainSplunkPasswordStore.h"

#include "common/JsonRules.h"
#include "common/Utf8.h"

#include <QJsonDocument>

namespace quenmar {

using namespace platform;

// The keychain is held by reference and must outlive this store.
KeychainSplunkPasswordStore::KeychainSplunkPasswordStore(Keychain& keychain, QString service)
    : keychain_(keychain), service_(std::move(service)) {}

// There are three outcomes: a login, an empty optional when no item exists, and an error for a
// keychain failure or an unusable item.
Result<std::optional<StoredSplunkLogin>, APIKeyStoreError> KeychainSplunkPasswordStore::load(
    const QString& connection) {
    const KeychainCopyResult result =
        keychain_.copy(service_, connection, true, KeychainInteraction::allowed);
    if (result.status == errSecItemNotFound) return std::optional<StoredSplunkLogin>();
    if (result.status != errSecSuccess) return APIKeyStoreError::keychain(result.status);

    // A malformed item is an error, not a missing login.
    const APIKeyStoreError malformed = APIKeyStoreError::keychain(errSecSuccess);
    // Both parts are needed, and they are checked before the dereferences below. The error carries
    // errSecSuccess because the keychain call itself worked.
    if (!result.item || !result.item->data || !result.item->generic) return malformed;
    const std::optional<QString> password = decodeUtf8(*result.item->data);
    if (!password) return malformed;
    const std::optional<QJsonValue> document = parseStrictJson(*result.item->generic);
    if (!document || !document->isObject()) return malformed;
    const std::optional<SplunkLogin> login = SplunkLogin::fromJson(document->toObject());
    if (!login) return malformed;
    return std::optional<StoredSplunkLogin>(StoredSplunkLogin{*login, *password});
}

Result<void, APIKeyStoreError> KeychainSplunkPasswordStore::save(const QString& password,
                                                                 const SplunkLogin& login) {
    const QByteArray data = password.toUtf8();
    const QByteArray generic = QJsonDocument(login.toJson()).toJson(QJsonDocument::Compact);
    const QString label =
        QStringLiteral("Quenmar \u2014 Splunk %1 (%2)").arg(login.connection, login.username);

    // The account is login.connection, the key that load() and remove() look up. Saving under a
    // changed connection name therefore leaves the item of the old name in place.
    const OSStatus status =
        updateOrAdd(keychain_, service_, login.connection, KeychainChanges{data, label, generic});
    if (status != errSecSuccess) return APIKeyStoreError::keychain(status);
    return {};
}

Result<void, APIKeyStoreError> KeychainSplunkPasswordStore::remove(const QString& connection) {
    const OSStatus status = keychain_.remove(service_, connection);
    // A missing item counts as removed, so remove() can be repeated without an error.
    if (status != errSecSuccess && status != errSecItemNotFound) return APIKeyStoreError::keychain(status);
    return {};
}

}  // namespace quenmar
