#pragma once

// The hold's selection on the pasteboard's connection (XlibPasteboard.h): where this process holds the
// person's contents in their place for another process of ours, and where it asks another process of ours
// that holds them (platform/HoldSelectionProtocol.h). Clipboard managers leave the selection alone, and the X
// server gives it up for us when this process ends.

#include "platform/Pasteboard.h"
#include "platform/linux/XlibPasteboard.h"

#include <QByteArray>

// Xlib's macros (Bool, Status, ...) must come after every Qt header.
#include "platform/linux/ForeignSelectionReader.h"
#include "platform/linux/X11SelectionServer.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>

namespace quenmar::platform {

class XlibHoldSelection {
public:
    // On the pasteboard's connection, owned by its window.
    XlibHoldSelection(Display* display, Window window, Atom selection);

    // This process holds the person's contents for another process of ours (offerHeldContents): it owns the
    // hold's selection and answers its one type from `offer`; an empty offer gives the selection up. With
    // `state` locked.
    void offer(XlibPasteboard::State& state, HeldContentsOffer offer);
    // Handles a request for the selection, or its loss; false for any other event.
    bool handle(const XEvent& event) { return server_.handle(event); }

    // Whether another process holds the selection.
    bool heldElsewhere() const;
    // The answer of the process that holds it, read by `reader` (see Pasteboard::heldContentsElsewhere).
    static std::optional<QByteArray> ask(ForeignSelectionReader& reader, std::int64_t epoch,
                                         const PasteboardReadLimits& limits);

private:
    Display* display_;
    Window window_;
    Atom selection_;
    x11::SelectionServer server_;
    HeldContentsOffer offer_;
};

}  // namespace quenmar::platform
