#pragma once

// One capture as the library keeps it: the element it came from, what was read, and how a replacement
// would be written.

#include "platform/Accessibility.h"
#include "selection/SelectionPayload.h"

#include <optional>

namespace quenmar {

enum class ReplacementStrategy {
    directAccessibility,  // write into the element's selected-text attribute
    keyboardClipboard,    // paste with a synthesised Command-V
};

// How far a write went, for the diagnostic log.
struct ReplacementWrite {
    std::optional<ReplacementStrategy> route;  // the route that wrote or pasted; none when refused before
    bool readBack = false;                     // the target's text was read back and holds the replacement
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
