#pragma once

// What the AT-SPI backend asks of one object of another application: its states, children, role, name,
// process, the unit its toolkit counts text in. Each is one call (or a few), bounded by the call layer.
//
// Internal to the AT-SPI backend: include only from platform/linux.

#include "platform/linux/AtspiCall.h"

#include <QList>

namespace quenmar::platform::atspi {

struct States {
    AXError error = kAXErrorSuccess;
    std::shared_ptr<AtspiStateSet> set;
    // The object answered at once with no state at all: an embedding toolkit's socket and the root of the
    // content embedded there (a browser's page from another process) do. `error` is set as for a failed call.
    bool stateless = false;
    bool has(AtspiStateType s) const { return set && atspi_state_set_contains(set.get(), s); }
};

States statesOf(AtspiAccessible* a);

// An object that makes its children as they are asked for (a table, a sheet, a tree, a long list: a sheet
// can count billions of cells) says so. Asking it for its children makes the program create them, so no
// walk or listing of ours goes in there.
inline bool managesDescendants(const States& s) {
    return s.has(ATSPI_STATE_MANAGES_DESCENDANTS);
}

// At most this many children of one object are asked for: nothing of ours walks a longer list, and an
// object that counts more without saying it makes them is read no further.
inline constexpr int kChildrenLimit = 500;
// A program answering each child slowly gets this long for all of them.
inline constexpr double kChildrenSeconds = 1.0;

// The first kChildrenLimit children of an object. A child that ran out of time, or the list running out of
// kChildrenSeconds, ends the list with "cannot complete".
Got<QList<Obj>> childrenOf(AtspiAccessible* a);
// The children a caller may list and walk: none for an object that manages its descendants.
Got<QList<Obj>> listedChildrenOf(AtspiAccessible* a);
Got<AtspiRole> roleOf(AtspiAccessible* a);
QString roleName(AtspiRole role);
Got<QString> nameOf(AtspiAccessible* a);
bool isWindowRole(AtspiRole role);
// Whether the object offers the text interface.
bool hasText(AtspiAccessible* a);
// The unit the object's toolkit counts text offsets in (learnt once per application).
TextUnit unitOf(AtspiAccessible* a);
Got<std::int32_t> pidOf(AtspiAccessible* a);
// The application object of a process on the accessibility bus; nothing when it exposes none.
Obj applicationForPid(std::int32_t pid);

}  // namespace quenmar::platform::atspi
