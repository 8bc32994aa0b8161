#pragma once

// Searches of another application's tree over AT-SPI: its windows, the focused object of a window, its
// menu bar. Each is a walk of ours bounded in objects, depth and time, since every step is a call into the
// application, and none goes where asking makes the application create objects (AtspiTree.cpp).
//
// Internal to the AT-SPI backend: include only from platform/linux.

#include "platform/linux/AtspiCall.h"

#include <QList>

namespace quenmar::platform::atspi {

struct Windows {
    AXError error = kAXErrorSuccess;
    QList<Obj> all;
    Obj active;
};

// The application's windows and the active one among them.
Windows windowsOf(const Obj& app);

// The application's focused object, found by a walk of its active window, else of its showing ones: a
// focused text, else the active text within a focused object (the text an office program edits in a slide
// or sheet), else the first focused object. kAXErrorNoValue when none is found within the walk's bounds.
Got<Obj> focusedObjectOf(const Obj& app);

// The menu bar of the application's active window, else of its other windows. kAXErrorNoValue when none is
// found.
Got<Obj> menuBarOf(const Obj& app);

}  // namespace quenmar::platform::atspi
