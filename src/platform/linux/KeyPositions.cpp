/*
 * Maps four key positions to evdev keycodes, which are the kernel's codes plus 8 (C: 46, so 54);
 * others give nothing.
 */
#include "platform/linux/KeyPositions.h"

#include "platform/KeyEvents.h"

namespace quenmar::platform {

std::optional<unsigned> x11KeycodeAtPosition(std::uint32_t position) {
    switch (position) {
        case keycode::C:
            return 54;
        case keycode::V:
            return 55;
        case keycode::R:
            return 27;
        case keycode::Delete:
            return 22;
        default:
            return std::nullopt;
    }
}

}  // namespace quenmar::platform
