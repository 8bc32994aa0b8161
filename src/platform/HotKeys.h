#pragma once

// System-wide keyboard shortcuts: a key combination pressed in any application reaches us.
//
// Two steps, as the callers reason about them: a handler is installed, which gets every press of every
// registered combination with the id it was registered under and says whether it handled it (an
// unhandled press goes on to the handler installed before it); and combinations are registered, each
// under an id. Results are statuses: 0 for success, otherwise one of `hotKeyStatus`. Everything runs on
// the thread that made the object (the main thread); handlers are called there from its event loop.

#include <cstdint>
#include <functional>

namespace quenmar::platform {

namespace hotKeyStatus {
inline constexpr std::int32_t noError = 0;
// The event system could not take the handler or reach the keyboard (no display, no such session).
inline constexpr std::int32_t internalError = -9868;
// What a handler answers for a press it leaves to others.
inline constexpr std::int32_t notHandled = -9874;
// The combination is taken by another application.
inline constexpr std::int32_t alreadyTaken = -9878;
// The key or the modifiers cannot be grabbed on this keyboard.
inline constexpr std::int32_t invalidKey = -9879;
}  // namespace hotKeyStatus

// Modifier bits of a combination (the same bits as HotKeyChoice's masks). Command is Super, Option is Alt.
namespace hotKeyModifier {
inline constexpr std::uint32_t command = 0x0100;
inline constexpr std::uint32_t shift = 0x0200;
inline constexpr std::uint32_t option = 0x0800;
inline constexpr std::uint32_t control = 0x1000;
}  // namespace hotKeyModifier

class HotKeys {
public:
    using Reference = std::uint64_t;
    // Gets the id of the pressed combination; true when it handled the press.
    using Handler = std::function<bool(std::uint32_t id)>;

    virtual ~HotKeys() = default;

    virtual std::int32_t installHandler(Handler handler, Reference* reference) = 0;
    virtual void removeHandler(Reference reference) = 0;
    // `keyCode` is a key position of the standard layout (R is 15, V is 9), whatever the layout prints
    // there; `modifiers` are hotKeyModifier bits. Caps Lock and Num Lock never matter.
    virtual std::int32_t registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id,
                                        Reference* reference) = 0;
    virtual void unregisterHotKey(Reference reference) = 0;
};

}  // namespace quenmar::platform
