#include "bridge/BridgeInputError.h"

namespace quenmar::bridge {

QString bridgeInputErrorMessage(BridgeInputError error) {
    switch (error) {
        case BridgeInputError::missingGuardedReplacementRequest:
            return QStringLiteral("Expected a guarded replacement request on stdin.");
    }
    return {};
}

}  // namespace quenmar::bridge
