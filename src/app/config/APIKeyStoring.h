#pragma once

// The provider API-key store as the engine runners and the settings window hold it.

#include "app/config/AIProvider.h"
#include "app/config/APIKeyStoreError.h"
#include "common/Result.h"

#include <QString>

#include <optional>

namespace quenmar {

class APIKeyStoring {
public:
    virtual ~APIKeyStoring() = default;
    // The provider's key, or nothing when none is stored.
    virtual Result<std::optional<QString>, APIKeyStoreError> load(AIProvider provider) = 0;
    // Stores the key, trimmed; a blank key fails with `missing`.
    virtual Result<void, APIKeyStoreError> save(const QString& key, AIProvider provider) = 0;
};

}  // namespace quenmar
