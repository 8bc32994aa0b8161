#pragma once

// The value of one keychain item as text, as the single-item secret stores read it.

#include "app/config/APIKeyStoreError.h"
#include "common/Result.h"
#include "platform/Keychain.h"

#include <QString>

#include <optional>

namespace quenmar {

// None when there is no item or its value is empty; the keychain's status as the error, and status 0 for
// a value that is not UTF-8. With interaction allowed the read may ask the user to unlock the keychain.
Result<std::optional<QString>, APIKeyStoreError> readKeychainText(
    platform::Keychain& keychain, const QString& service, const QString& account,
    platform::KeychainInteraction interaction = platform::KeychainInteraction::allowed);

}  // namespace quenmar
