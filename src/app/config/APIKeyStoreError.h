#pragma once

// The error of every keychain-backed store, and of callers that find a required key missing.

#include <QString>

#include <cstdint>

namespace quenmar {

class APIKeyStoreError {
public:
    enum class Case {
        // A keychain status the store does not handle itself.
        keychain,
        // No usable key.
        missing,
    };

    static APIKeyStoreError keychain(std::int32_t status) { return APIKeyStoreError(Case::keychain, status); }
    static APIKeyStoreError missing() { return APIKeyStoreError(Case::missing, 0); }

    Case kind() const { return kind_; }
    // The keychain status of the `keychain` case; 0 for `missing`.
    std::int32_t status() const { return status_; }

    // The sentence shown to the user.
    QString message() const;

    friend bool operator==(const APIKeyStoreError&, const APIKeyStoreError&) = default;

private:
    APIKeyStoreError(Case kind, std::int32_t status) : kind_(kind), status_(status) {}

    Case kind_;
    std::int32_t status_;
};

}  // namespace quenmar
