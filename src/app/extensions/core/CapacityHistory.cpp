/*
 * Reads and writes the day count within its limits.
 */
#include "app/extensions/core/CapacityHistory.h"

#include <algorithm>

namespace quenmar::CapacityHistory {

qint64 storedDays(const platform::Preferences& preferences) {
    // A missing value becomes 0, below the minimum, and so takes the default; store() instead
    // raises 0 to 1.
    const qint64 stored = preferences.integerValue(key).value_or(0);
    if (stored < minimumDays) return defaultDays;
    return std::min(stored, maximumDays);
}

qint64 store(platform::Preferences& preferences, qint64 days) {
    const qint64 kept = std::clamp(days, minimumDays, maximumDays);
    preferences.setValue(key, QJsonValue(kept));
    return kept;
}

}  // namespace quenmar::CapacityHistory
