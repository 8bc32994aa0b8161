#pragma once

// Key posting through the XTest extension and the session's input counters.
//
// Input counters. Callers compare a reading taken in one process with a reading taken later, possibly in
// another process of the same session (a command-line read followed by a guarded write), and must see a
// difference whenever the user pressed a key or a mouse button in between. Counting events inside each
// process (for example XInput2 raw events) cannot do that: a process only sees events from the moment it
// starts listening. The X server itself keeps, per input device, the time of that device's last event
// (the SYNC extension's "DEVICEIDLETIME <id>" counters, read against "SERVERTIME"). A reading is therefore
// the time of the last event of any keyboard device (the key counter) and of any pointer device (the three
// mouse counters), computed exactly: SERVERTIME is read before and after the idle counters and the reading
// is retried until both agree, so the millisecond is the same for every process. Trade-offs: releases,
// auto-repeat, pointer motion and wheel turns advance the counters as well as presses do (stricter, never
// laxer), and the three mouse counters move together; only equality and growth carry meaning.
//
// Our own key events go through the synthetic (XTest) keyboard device like those of remote-desktop tools,
// so they cannot be told apart by device. Every post is recorded on the X server as a span of that device's
// history (a root-window property, see OwnInputLedger.h), and every reading, in any of our processes, walks
// that device's last event time back over the recorded spans. A foreign synthetic key event that lands
// inside one of our few-millisecond spans is the one thing this can miss; real keyboards and mice are
// separate devices and are never affected.

#include "platform/KeyEvents.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace quenmar::platform {

class X11Workspace;

class X11KeyEvents final : public KeyEventPoster, public InputCounters, public HeldKeys {
public:
    explicit X11KeyEvents(X11Workspace& workspace);
    ~X11KeyEvents() override;

    bool preflightPostEventAccess() override;
    bool requestPostEventAccess() override;
    bool postKeyPress(std::uint16_t keyCode, std::uint64_t flags,
                      std::optional<std::int32_t> toProcess) override;

    std::uint32_t counter(InputEventType type) override;
    // By the presses this process watches (X11PressWatch.h).
    std::optional<std::uint64_t> markPresses() override;
    bool onlyOwnPressesSince(std::uint64_t mark) override;

    // From the keyboard's state on the server (every key, whichever client's window has the focus).
    bool modifiersHeld(std::optional<std::uint16_t> alsoKey = std::nullopt) override;

    struct Reading {
        std::uint64_t keyboard = 0;  // server milliseconds of the last foreign keyboard event
        std::uint64_t pointer = 0;   // and of the last pointer event
        bool exact = false;
    };
    // A fresh reading of the session's input clocks; nothing without an X display or SYNC extension.
    std::optional<Reading> read();

    // Waits (at most `timeout` seconds) until no key is held down; whether that happened.
    bool waitUntilNoKeyIsDown(double timeout);

private:
    struct State;
    X11Workspace& workspace_;
    std::unique_ptr<State> state_;
};

}  // namespace quenmar::platform
