#pragma once

// The five system-wide shortcuts the user can pick from. Settings store the raw value; the hot-key
// registration takes the key position and modifier mask; the title names the shortcut wherever it is shown.

#include "common/RawValues.h"

#include <QString>

#include <cstdint>

namespace quenmar {

enum class HotKeyChoice { commandShiftR, commandOptionR, controlShiftR, controlOptionR, commandShiftV };

// In the order the settings window lists them (allCases).
constexpr RawValueTable<HotKeyChoice, 5> rawValueTable(HotKeyChoice) {
    return {{{HotKeyChoice::commandShiftR, "commandShiftR"},
             {HotKeyChoice::commandOptionR, "commandOptionR"},
             {HotKeyChoice::controlShiftR, "controlShiftR"},
             {HotKeyChoice::controlOptionR, "controlOptionR"},
             {HotKeyChoice::commandShiftV, "commandShiftV"}}};
}

// Modifier bits of `carbonModifiers`. Command maps to Super and Option to Alt on this desktop.
inline constexpr std::uint32_t kCommandKeyMask = 0x0100;
inline constexpr std::uint32_t kShiftKeyMask = 0x0200;
inline constexpr std::uint32_t kOptionKeyMask = 0x0800;
inline constexpr std::uint32_t kControlKeyMask = 0x1000;

// Key positions (ANSI layout), not characters.
inline constexpr std::uint32_t kKeyCodeR = 15;
inline constexpr std::uint32_t kKeyCodeV = 9;

// "Super+Shift+R" and the like: the names this desktop gives the keys.
QString title(HotKeyChoice choice);
std::uint32_t keyCode(HotKeyChoice choice);
std::uint32_t carbonModifiers(HotKeyChoice choice);

}  // namespace quenmar
