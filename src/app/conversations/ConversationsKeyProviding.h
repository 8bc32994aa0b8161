#pragma once

// Where the store key of the saved conversations is kept and made.

#include "app/config/APIKeyStoreError.h"
#include "common/Result.h"

#include <QString>

#include <optional>

namespace quenmar {

class ConversationsKeyProviding {
public:
    virtual ~ConversationsKeyProviding() = default;
    // The stored key, or none when there is none.
    virtual Result<std::optional<QString>, APIKeyStoreError> existingKey() = 0;
    // Makes, stores and gives a new key.
    virtual Result<QString, APIKeyStoreError> makeKey() = 0;
};

}  // namespace quenmar
