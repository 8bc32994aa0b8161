#pragma once

// One capture as the library keeps it: the element it came from, what was read, and how a replacement
// would be written.

#include "platform/Accessibility.h"
#include "selection/SelectionPayload.h"
#include "selection/WriteOutcome.h"

#include <optional>

namespace quenmar {

struct SelectionSnapshot {
    // The text element that was read on the direct route; the target's application element on the
    // keyboard-and-clipboard route.
    platform::AXElementRef element;
    // The window that held the selection when it was read, brought back before a write: a program may have
    // several, and raising "the program" may raise another one. None when the program names no window.
    platform::AXElementRef window;
    SelectionPayload payload;
    // directAccessibility exactly when payload.supportsDirectReplacement.
    ReplacementStrategy replacementStrategy = ReplacementStrategy::keyboardClipboard;
};

}  // namespace quenmar
