#pragma once

// The store key of the saved conversations: one keychain item (service "com.quenmar.app.conversations",
// account "key") holding 32 random bytes in Base64 (44 characters). Every installation makes its own on
// first use; it is never replaced, rotated or deleted afterwards. Calls block on the keychain, so they run
// on the conversations queue.

#include "app/conversations/ConversationsKeyProviding.h"
#include "platform/Keychain.h"

#include <QByteArray>

#include <functional>

namespace quenmar {

class KeychainConversationsKey final : public ConversationsKeyProviding {
public:
    // Fills the buffer with cryptographically secure random bytes; false when it cannot.
    using RandomBytes = std::function<bool(QByteArray& buffer)>;

    static inline const QString service = QStringLiteral("com.quenmar.app.conversations");
    static inline const QString account = QStringLiteral("key");

    explicit KeychainConversationsKey(platform::Keychain& keychain = platform::systemKeychain(),
                                      RandomBytes random = systemRandomBytes);

    Result<std::optional<QString>, APIKeyStoreError> existingKey() override;
    Result<QString, APIKeyStoreError> makeKey() override;

    // The kernel's random generator (getrandom).
    static bool systemRandomBytes(QByteArray& buffer);

private:
    platform::Keychain& keychain_;
    RandomBytes random_;
};

}  // namespace quenmar
