#pragma once

// Chooses an item of a program's menu just opened, with the keys alone, as a screen reader's user does: Down
// until the item has the focus, then Return. (A pop-up menu is no child of its application on the
// accessibility bus; its items are known by their focus.)

#include "AccessibleReader.h"
#include "RealPrograms.h"

#include <QString>

namespace quenmar::test::walk {

inline bool chooseMenuItem(AccessibleReader& reader, const QString& name) {
    for (int step = 0; step < 20; ++step) {
        const int seen = reader.focusChanges();
        if (!desktoptest::pressKeys({QStringLiteral("Down")})) return false;
        const std::optional<Control> item = reader.focusAfter(seen, 5000);
        if (!item) return false;
        if (item->name == name) return desktoptest::pressKeys({QStringLiteral("Return")});
    }
    return false;
}

}  // namespace quenmar::test::walk
