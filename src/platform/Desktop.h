#pragma once

// The desktop services the selection library works with, bundled so that callers can hand the library
// either the real desktop or fakes.

#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/KeyEvents.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

namespace quenmar::platform {

struct Desktop {
    Accessibility* accessibility = nullptr;
    Workspace* workspace = nullptr;
    Pasteboard* pasteboard = nullptr;
    KeyEventPoster* keyEvents = nullptr;
    InputCounters* inputCounters = nullptr;
    Clock* clock = nullptr;
    HeldKeys* heldKeys = nullptr;
};

// The real desktop of this session (process-wide objects, created on first use).
Desktop systemDesktop();

}  // namespace quenmar::platform
