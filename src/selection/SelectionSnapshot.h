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

// What the target's text showed after a write: applied, not applied, or unverified, with why. The numbers
// are the diagnostic log's.
enum class WriteCheck {
    notWritten = 0,     // refused before anything was written or pasted
    seenInPlace = 1,    // applied: the replacement stands where the selection stood
    seenAbsent = 2,     // not applied: the target's text does not show it there
    pasteNotTaken = 3,  // not applied: the target never took the paste from the clipboard
    refused = 4,        // not applied: the target refused the direct write; its text is as it was
    terminal = 5,       // not applied: a terminal's selection is its output, and nothing is typed into one
    noText = 6,         // unverified: the target shows no text (or not the selection) where the paste went
    readFailed = 7,     // unverified: its text could not be read back
    unconfirmed = 8,    // unverified: a direct write left a text that is neither the old one nor the new one
};

// Written, but what the target holds could not be seen: the person is told so and keeps the rewrite.
inline bool isUnverified(WriteCheck check) {
    return check == WriteCheck::noText || check == WriteCheck::readFailed || check == WriteCheck::unconfirmed;
}

// How far a write went, for the diagnostic log and for what the person is told.
struct ReplacementWrite {
    std::optional<ReplacementStrategy> route;  // the route that wrote or pasted; none when refused before
    WriteCheck check = WriteCheck::notWritten;
    // The target's text was read back and holds the replacement.
    bool readBack() const { return check == WriteCheck::seenInPlace; }
};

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
