#include "bridge/BridgeInputError.h"

namespace quenmar::bridge {

QString BridgeInputError::message() const {
    switch (kind_) {
        case Case::missingGuardedReplacementRequest:
            return QStringLiteral("Expected a guarded replacement request on stdin.");
    }
    return {};
}

}  // namespace quenmar::bridge
