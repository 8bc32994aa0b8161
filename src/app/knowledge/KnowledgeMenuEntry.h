#pragma once

// One item of the knowledge pane's Add Source, More and Update menus, as the controller decides it; the
// view only draws the list it is given. Menus are built anew on every press.

#include <QList>
#include <QString>

#include <functional>

namespace quenmar {

struct KnowledgeMenuEntry {
    QString title;
    bool enabled = true;
    // The item's tool tip: its description when enabled, its reason when disabled (empty: none).
    QString toolTip;
    // Only on a disabled item that has a reason: the view puts a disabled line right under the item,
    // indented 11 px, in small secondary text, holding this reason. Empty: no such line.
    QString reason;
    // Run when the user picks the item; never for a disabled one.
    std::function<void()> action;
};

using KnowledgeMenu = QList<KnowledgeMenuEntry>;

}  // namespace quenmar
