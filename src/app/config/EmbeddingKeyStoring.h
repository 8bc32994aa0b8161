#pragma once

// The key of the organization's metric-embedding service, as the engine runner and the metric-index view
// hold it.

#include "app/config/APIKeyStoreError.h"
#include "common/Result.h"

#include <QString>

#include <optional>

namespace quenmar {

class EmbeddingKeyStoring {
public:
    virtual ~EmbeddingKeyStoring() = default;
    // The stored key; nothing when there is none or it is empty.
    virtual Result<std::optional<QString>, APIKeyStoreError> load() = 0;
    // Stores the key, trimmed; a blank key removes the stored one.
    virtual Result<void, APIKeyStoreError> save(const QString& key) = 0;
    // Removing a key that is not there succeeds.
    virtual Result<void, APIKeyStoreError> remove() = 0;
};

}  // namespace quenmar
