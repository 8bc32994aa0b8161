#pragma once

// How many days of metrics history the engine reads for its disk and headroom forecasts: the preference
// "capacityHistoryDays", 14 when it is missing or below 1, at most 90. The Extensions view shows and
// stores it; the engine gateway hands it to every extension run.

#include "platform/Preferences.h"

#include <QString>

namespace quenmar::CapacityHistory {

inline const QString key = QStringLiteral("capacityHistoryDays");
inline constexpr qint64 defaultDays = 14;
inline constexpr qint64 minimumDays = 1;
inline constexpr qint64 maximumDays = 90;

qint64 storedDays(const platform::Preferences& preferences);

// Clamps to 1…90, stores the value and gives what was stored.
qint64 store(platform::Preferences& preferences, qint64 days);

}  // namespace quenmar::CapacityHistory
