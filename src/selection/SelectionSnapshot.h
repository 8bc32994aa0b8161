#pragma once

// One capture as the library keeps it: the element it came from, what was read, and how a replacement
// would be written.

#include "platform/Accessibility.h"
#include "selection/SelectionPayload.h"

namespace quenmar {

enum class ReplacementStrategy {
    directAccessibility,  // write into the element's selected-text attribute
    keyboardClipboard,    // paste with a synthesised Command-V
};

struct SelectionSnapshot {
    // The text element that was read on the direct route; the target's application element on the
    // keyboard-and-clipboard route.
    platform::AXElementRef element;
    SelectionPayload payload;
    // directAccessibility exactly when payload.supportsDirectReplacement.
    ReplacementStrategy replacementStrategy = ReplacementStrategy::keyboardClipboard;
};

}  // namespace quenmar
