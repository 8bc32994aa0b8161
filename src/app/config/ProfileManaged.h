#pragma once

// Whether an administrator forces a preference. Passed wherever a reader or writer takes such a test, so
// that tests can hand in their own.

#include "platform/Preferences.h"

#include <functional>

namespace quenmar {

using ManagedTest = std::function<bool(const platform::Preferences&, const QString&)>;

inline bool profileManaged(const platform::Preferences& defaults, const QString& key) {
    return defaults.objectIsForced(key);
}

}  // namespace quenmar
