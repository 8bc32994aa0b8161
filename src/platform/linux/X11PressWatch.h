#pragma once

// The person's key presses and clicks as this process sees them, each told whether it reached a window of
// this process: the guard of a write does not take keys pressed in a menu or window of ours for a change of
// the selection in the program written to.
//
// Every press comes from the XInput 2 raw events on a connection and a thread of the watch's own
// (x11::PersonsHand, which leaves out the key events programs of ours post), with its server time. It
// reached us where the window it went to is one of this process's, or where one of our windows was handed
// the press itself: Qt gives our windows each key and click with the same server time, also where a popup
// of ours holds the keyboard while the person's program keeps the focus (the tray's menu). Anything else,
// and a press whose destination cannot be told, reached another program.
//
// Internal to the X11 backends: X11KeyEvents answers InputCounters' questions with it.

#include <cstdint>
#include <memory>
#include <optional>

namespace quenmar::platform {

class X11PressWatch {
public:
    // The watch of this process, listening from its first use (on the application's thread, or the next turn
    // of its event loop for what Qt hands our windows); stopped as the application object goes, or at exit.
    static X11PressWatch& shared();

    // A mark after every press made so far; nothing where presses cannot be watched.
    std::optional<std::uint64_t> mark();
    // Whether every press after `mark` reached a window of this process (none included); false where that
    // cannot be told (the watch lost track, or stopped).
    bool onlyOwnSince(std::uint64_t mark);

    void stop();

    struct State;

private:
    X11PressWatch();
    std::shared_ptr<State> state_;
};

}  // namespace quenmar::platform
