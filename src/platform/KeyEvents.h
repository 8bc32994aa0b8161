#pragma once

// Synthesised key strokes for other applications, and the desktop's counters of real user input.

#include <cstdint>
#include <optional>

namespace quenmar::platform {

// Key codes of the standard layout, as callers name them.
namespace keycode {
inline constexpr std::uint16_t C = 8;
inline constexpr std::uint16_t V = 9;
inline constexpr std::uint16_t W = 13;
inline constexpr std::uint16_t R = 15;
inline constexpr std::uint16_t Delete = 51;  // backspace
}  // namespace keycode

// Modifier flags of a key event. Command is the platform's shortcut modifier (Control on Linux).
namespace keyflag {
inline constexpr std::uint64_t Shift = 0x20000;
inline constexpr std::uint64_t Control = 0x40000;
inline constexpr std::uint64_t Option = 0x80000;  // Alt
inline constexpr std::uint64_t Command = 0x100000;
}  // namespace keyflag

class KeyEventPoster {
public:
    virtual ~KeyEventPoster() = default;
    // Whether this process may post key events, without asking.
    virtual bool preflightPostEventAccess() = 0;
    // Asks for the right to post key events (the system may ask the user); whether it is granted.
    virtual bool requestPostEventAccess() = 0;
    // Posts a key-down then a key-up of `keyCode` with `flags`, to the session (nullopt) or straight to
    // one process. False when the events cannot be created; nothing is posted then.
    virtual bool postKeyPress(std::uint16_t keyCode, std::uint64_t flags,
                              std::optional<std::int32_t> toProcess) = 0;
};

// The keys the user holds down at this moment.
class HeldKeys {
public:
    virtual ~HeldKeys() = default;
    // Whether Shift, Control, Option (Alt) or Command (Super) is down; Caps Lock and Num Lock never count.
    // With `alsoKey` (a key position, as the key codes above) that key counts too.
    virtual bool modifiersHeld(std::optional<std::uint16_t> alsoKey = std::nullopt) = 0;
};

enum class InputEventType { keyDown, leftMouseDown, rightMouseDown, otherMouseDown };

// Counters of the user's key presses and mouse-button presses on the whole desktop. They only grow.
class InputCounters {
public:
    virtual ~InputCounters() = default;
    virtual std::uint32_t counter(InputEventType type) = 0;
    // A mark of this moment among the person's key presses and mouse-button presses, as this process sees
    // them from then on; nothing where it cannot see them, or while a key or a button is held (a held key
    // repeats where it went without being pressed again).
    virtual std::optional<std::uint64_t> markPresses() { return std::nullopt; }
    // Whether every press of the person's since `mark` (none at all included) reached a window of this
    // process, not another program's; false where that cannot be told.
    virtual bool onlyOwnPressesSince(std::uint64_t mark) {
        (void)mark;
        return false;
    }
};

}  // namespace quenmar::platform
