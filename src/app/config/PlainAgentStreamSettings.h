#pragma once

// Whether Assist answers are streamed while they are written ("plainAgentStream", on when unset).

#include "platform/Preferences.h"

namespace quenmar {

struct PlainAgentStreamSettings {
    static inline const QString key = QStringLiteral("plainAgentStream");

    static bool isOn(const platform::Preferences& defaults) { return defaults.boolValue(key).value_or(true); }
};

}  // namespace quenmar
