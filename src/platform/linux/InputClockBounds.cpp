/*
 * Bounds a device's last event from clock readings, stopping at 0 where unsigned subtraction would
 * wrap.
 */
#include "platform/linux/InputClockBounds.h"

#include <algorithm>

namespace quenmar::platform {

EventTimeBounds eventTimeBounds(std::uint64_t before, std::uint64_t idle, std::uint64_t after) {
    return {idle > before ? 0 : before - idle, idle > after ? 0 : after - idle};
}

// Keeps the overlap: 600 to 601 and 601 to 602 leave 601, which is exact.
EventTimeBounds narrowedEventTime(const EventTimeBounds& known, const EventTimeBounds& fresh) {
    const std::uint64_t earliest = std::max(known.earliest, fresh.earliest);
    const std::uint64_t latest = std::min(known.latest, fresh.latest);
    if (earliest > latest) return fresh;
    return {earliest, latest};
}

}  // namespace quenmar::platform
