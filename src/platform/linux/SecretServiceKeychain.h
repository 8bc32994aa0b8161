#pragma once

// The keychain over the desktop's Secret Service (gnome-keyring, KWallet's bridge and the like).
//
// Items live in the default collection under a schema of their own, with the attributes "service" and
// "account" that identify them, "generic" (the opaque attribute, Base64) and "accessible". A locked
// collection answers a lookup with nothing, so reads check the lock state themselves: without interaction
// they answer errSecInteractionNotAllowed, with interaction they ask the keyring to unlock (which may show
// the desktop's password prompt). Writes may always prompt.

#include "platform/Keychain.h"

#include <mutex>

namespace quenmar::platform {

class SecretServiceKeychain final : public Keychain {
public:
    OSStatus add(const KeychainItem& item) override;
    KeychainCopyResult copy(const QString& service, const QString& account, bool withData,
                            KeychainInteraction interaction) override;
    OSStatus update(const QString& service, const QString& account, const KeychainChanges& changes) override;
    OSStatus remove(const QString& service, const QString& account) override;
    KeychainListResult list(const QString& service, bool withData, KeychainInteraction interaction) override;

private:
    // Keeps add's duplicate check and the creation that follows together. Other calls run side by side
    // (libsecret's synchronous calls may come from any thread), so a call waiting for an unlock prompt
    // holds up no other.
    std::mutex addMutex_;
};

}  // namespace quenmar::platform
