#pragma once

// The last changes of the clipboard as the pasteboard saw them (XlibPasteboard.h), and whose each was:
// whether the person's hand (a key press or a click, PersonsHand.h) reached the program that made it since
// the change before it.

#include "platform/linux/ClipboardContents.h"

#include <QList>

// Xlib's macros (Bool, Status, ...) must come after every Qt header.
#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace quenmar::platform {

class ClipboardOwnerHistory {
public:
    // Each of the last changes, by the count it made: its owner's window (None where not told) and client,
    // whether it was our own write, the programs the person's presses reached since the change before it,
    // and the owner's processes once asked.
    struct OwnerChange {
        std::int64_t count;
        Window owner;
        bool ours;
        x11::XClient client;
        std::vector<x11::XClient> reached;
        std::optional<QList<std::int32_t>> processes;
    };

    // Whether the owners (XFixes) and the person's presses (XInput 2) are told at all.
    bool handTold = false;

    // A press of the person's reached this program.
    void press(const x11::XClient& reached);
    // The change that made the count `count`, with the presses since the last one.
    void changed(std::int64_t count, Window owner, bool ours, const x11::XClient& client);

    // Whether the person's hand reached the program that made the change at `index` of the history after
    // change `since`. Without XFixes or XInput 2 nothing tells: every change by another program is theirs.
    bool reachedOwner(std::size_t index, std::int64_t since) const;
    // Whether a change the person's hand made came after change `since`.
    bool personsChangeSince(std::int64_t since) const;
    // The programs the person's presses reached after change `since`, those after the last change too.
    std::vector<x11::XClient> reachedSince(std::int64_t since) const;

    std::deque<OwnerChange>& changes() { return ownerHistory_; }

private:
    // Enough for two clipboard managers copying each other's copies for a while between two looks.
    static constexpr std::size_t kOwnerHistory = 256;
    // The most presses of the person's kept between two changes of the clipboard.
    static constexpr std::size_t kMostPressesKept = 64;

    std::deque<OwnerChange> ownerHistory_;
    // The person's hand: presses that reached a program, since the last change.
    std::vector<x11::XClient> pendingPresses_;
};

}  // namespace quenmar::platform
