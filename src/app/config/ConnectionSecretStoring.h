#pragma once

// Secrets of extension connections and knowledge sources, one per account. An account is the engine's
// command word, a slash and the connection or source name ("pg/prod"); the stores treat it as opaque text.

#include "app/config/APIKeyStoreError.h"
#include "common/Result.h"

#include <QMap>
#include <QString>

#include <optional>

namespace quenmar {

class ConnectionSecretStoring {
public:
    virtual ~ConnectionSecretStoring() = default;
    // The secret of the account, or nothing when none is stored.
    virtual Result<std::optional<QString>, APIKeyStoreError> load(const QString& account) = 0;
    // Stores or replaces the secret of the account.
    virtual Result<void, APIKeyStoreError> save(const QString& secret, const QString& account) = 0;
    // Deletes the secret of the account; deleting a missing one is no error.
    virtual Result<void, APIKeyStoreError> remove(const QString& account) = 0;
    // Every stored secret of this store, by account.
    virtual Result<QMap<QString, QString>, APIKeyStoreError> all() = 0;
};

}  // namespace quenmar
