#pragma once

// The bridge's own error about its standard input.

#include <QString>

namespace quenmar::bridge {

enum class BridgeInputError { missingGuardedReplacementRequest };

QString bridgeInputErrorMessage(BridgeInputError error);

}  // namespace quenmar::bridge
