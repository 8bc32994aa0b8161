#pragma once

// The error of every keychain-backed store, and of callers that find a required key missing. A failure of
// the connection-secret store also says which secret it concerns and what was being done with it, so that
// the sentence names "the password of prod" rather than an API key.

#include <QString>

#include <cstdint>
#include <optional>

namespace quenmar {

class APIKeyStoreError {
public:
    enum class Case {
        // A keychain status the store does not handle itself.
        keychain,
        // No usable key.
        missing,
    };
    // What the connection-secret store was doing when the keyring failed.
    enum class Operation { read, keep, remove };

    static APIKeyStoreError keychain(std::int32_t status) { return APIKeyStoreError(Case::keychain, status); }
    static APIKeyStoreError missing() { return APIKeyStoreError(Case::missing, 0); }
    // A keyring failure over the secret of `account` ("pg/prod"); an empty account stands for every
    // connection secret (the listing).
    static APIKeyStoreError connectionSecret(std::int32_t status, Operation operation, QString account);

    Case kind() const { return kind_; }
    // The keychain status of the `keychain` case; 0 for `missing`.
    std::int32_t status() const { return status_; }
    // Set for failures of the connection-secret store only.
    std::optional<Operation> operation() const { return operation_; }
    const QString& account() const { return account_; }

    // The sentence shown to the user: for a connection secret "The password of prod could not be kept: the
    // keyring is locked."
    QString message() const;
    // Why the keyring failed, as a clause to end a sentence with: "the keyring is locked".
    QString reason() const;

    friend bool operator==(const APIKeyStoreError&, const APIKeyStoreError&) = default;

private:
    APIKeyStoreError(Case kind, std::int32_t status) : kind_(kind), status_(status) {}

    Case kind_;
    std::int32_t status_;
    std::optional<Operation> operation_;
    QString account_;
};

}  // namespace quenmar
