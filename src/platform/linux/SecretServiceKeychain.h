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
    // One call at a time: keeps add's duplicate check and the write that follows together, and keeps
    // libsecret's shared connection out of concurrent use.
    std::mutex mutex_;
};

}  // namespace quenmar::platform
