#pragma once

// The user's keychain of generic-password items, each identified by a service and an account, with a
// label, an opaque "generic" attribute and the secret data. Calls block until the keyring answers (and,
// where interaction is allowed, until the user has answered an unlock prompt), so callers keep them off
// the UI thread. Results carry the status codes the stores reason about and show to users.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace quenmar::platform {

using OSStatus = std::int32_t;

// Status codes. Stores compare against these numbers and show them in error texts, so the values are part
// of the interface.
inline constexpr OSStatus errSecSuccess = 0;
// A service or account the keyring cannot hold (for example one with a NUL character).
inline constexpr OSStatus errSecParam = -50;
// The secret could not be produced (for example no random bytes were available).
inline constexpr OSStatus errSecAllocate = -108;
// The user dismissed an unlock prompt.
inline constexpr OSStatus errSecUserCanceled = -128;
// The keyring refused access.
inline constexpr OSStatus errSecAuthFailed = -25293;
// No keyring service is reachable in this session.
inline constexpr OSStatus errSecNotAvailable = -25291;
inline constexpr OSStatus errSecDuplicateItem = -25299;
inline constexpr OSStatus errSecItemNotFound = -25300;
// Reaching the item needs the user (the keyring is locked) and the call did not allow interaction.
inline constexpr OSStatus errSecInteractionNotAllowed = -25308;
// The keyring answered in a way this layer does not understand.
inline constexpr OSStatus errSecInternalComponent = -2070;

// When an item may be read. Recorded when an item is added; an update leaves it alone.
enum class KeychainAccessibility { afterFirstUnlockThisDeviceOnly };

struct KeychainItem {
    QString service;
    QString account;
    std::optional<QString> label;
    std::optional<QByteArray> generic;
    std::optional<KeychainAccessibility> accessibility;
    // Present only when the call asked for the data (and on items handed to add()).
    std::optional<QByteArray> data;
};

// The attributes an update replaces; absent fields stay as they are.
struct KeychainChanges {
    std::optional<QByteArray> data;
    std::optional<QString> label;
    std::optional<QByteArray> generic;
};

// Whether a read may ask the user (for example to unlock the keyring). Without interaction a read that
// would need the user answers errSecInteractionNotAllowed instead of prompting.
enum class KeychainInteraction { allowed, notAllowed };

struct KeychainCopyResult {
    OSStatus status = errSecSuccess;
    // Set exactly when status is errSecSuccess.
    std::optional<KeychainItem> item;
};

struct KeychainListResult {
    OSStatus status = errSecSuccess;
    QList<KeychainItem> items;
};

class Keychain {
public:
    virtual ~Keychain() = default;
    // Adds a new item; errSecDuplicateItem when one with the same service and account exists.
    virtual OSStatus add(const KeychainItem& item) = 0;
    // The item of a service and account, with its data when `withData` is set.
    virtual KeychainCopyResult copy(const QString& service, const QString& account, bool withData,
                                    KeychainInteraction interaction) = 0;
    // Changes the item of a service and account; errSecItemNotFound when there is none.
    virtual OSStatus update(const QString& service, const QString& account,
                            const KeychainChanges& changes) = 0;
    // Deletes the item of a service and account; errSecItemNotFound when there is none.
    virtual OSStatus remove(const QString& service, const QString& account) = 0;
    // Every item of a service; errSecItemNotFound when there is none.
    virtual KeychainListResult list(const QString& service, bool withData,
                                    KeychainInteraction interaction) = 0;
};

// Writes `changes` to the item of a service and account, adding the item (readable after the first unlock,
// on this device only) when there is none yet. What every secret store does to save.
OSStatus updateOrAdd(Keychain& keychain, const QString& service, const QString& account,
                     const KeychainChanges& changes);

// The keychain of this desktop session (a process-wide object, created on first use).
Keychain& systemKeychain();

}  // namespace quenmar::platform
