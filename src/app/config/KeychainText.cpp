/*
 * Reads one keychain item and sorts the outcome into a text, no value or an error.
 */
#include "app/config/KeychainText.h"

#include "common/Utf8.h"

namespace quenmar {

using namespace platform;

Result<std::optional<QString>, APIKeyStoreError> readKeychainText(Keychain& keychain, const QString& service,
                                                                  const QString& account,
                                                                  KeychainInteraction interaction) {
    const KeychainCopyResult result = keychain.copy(service, account, true, interaction);
    // Must come before the general status check, or a missing item would be reported as an error.
    if (result.status == errSecItemNotFound) return std::optional<QString>();
    if (result.status != errSecSuccess) return APIKeyStoreError::keychain(result.status);
    if (result.item && result.item->data) {
        if (std::optional<QString> text = decodeUtf8(*result.item->data)) {
            if (text->isEmpty()) return std::optional<QString>();
            return text;
        }
    }
    // An item that carries no data ends here too, like one that is not UTF-8.
    return APIKeyStoreError::keychain(errSecSuccess);
}

}  // namespace quenmar
