/*
 * Gives each shortcut choice its shown title, key position and modifier mask, through three
 * functions that share no state. A new choice needs a look at all three, since keyCode() gives the
 * R position to everything but commandShiftV.
 */
#include "app/config/HotKeyChoice.h"

namespace quenmar {

QString title(HotKeyChoice choice) {
    switch (choice) {
        case HotKeyChoice::commandShiftR:
            return QStringLiteral("Super+Shift+R");
        case HotKeyChoice::commandOptionR:
            return QStringLiteral("Super+Alt+R");
        case HotKeyChoice::controlShiftR:
            return QStringLiteral("Ctrl+Shift+R");
        case HotKeyChoice::controlOptionR:
            return QStringLiteral("Ctrl+Alt+R");
        case HotKeyChoice::commandShiftV:
            return QStringLiteral("Super+Shift+V");
    }
    // Reached only by a value outside the enumeration, which gets an empty title.
    return {};
}

std::uint32_t keyCode(HotKeyChoice choice) {
    return choice == HotKeyChoice::commandShiftV ? kKeyCodeV : kKeyCodeR;
}

std::uint32_t carbonModifiers(HotKeyChoice choice) {
    switch (choice) {
        case HotKeyChoice::commandShiftR:
        case HotKeyChoice::commandShiftV:
            // The bits combine to 0x0100 | 0x0200 = 0x0300.
            return kCommandKeyMask | kShiftKeyMask;
        case HotKeyChoice::commandOptionR:
            return kCommandKeyMask | kOptionKeyMask;
        case HotKeyChoice::controlShiftR:
            return kControlKeyMask | kShiftKeyMask;
        case HotKeyChoice::controlOptionR:
            return kControlKeyMask | kOptionKeyMask;
    }
    return 0;
}

}  // namespace quenmar
