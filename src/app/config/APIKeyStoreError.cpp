#include "app/config/APIKeyStoreError.h"

namespace quenmar {

QString APIKeyStoreError::message() const {
    switch (kind_) {
        case Case::keychain:
            return QStringLiteral("Could not access the API key in Keychain (status %1).").arg(status_);
        case Case::missing:
            return QStringLiteral("Enter an API key before enabling authentication.");
    }
    return {};
}

}  // namespace quenmar
