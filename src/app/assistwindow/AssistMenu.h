#pragma once

// A menu of the Assist window as its controller decides it: entries, their titles, tool tips, images and
// what choosing them does. The window turns it into a real menu each time one opens, so a menu always
// shows the controller's state of that moment.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace quenmar {

struct AssistMenu;

struct AssistMenuEntry {
    enum class Kind {
        item,
        separator,
        // One entry that is a scrolling list of rows, for more choices than a menu shows well.
        list,
    };

    Kind kind = Kind::item;
    QString title = {};
    bool enabled = true;
    QString toolTip = {};
    // A symbol name for the entry's image; empty for none.
    QString symbol = {};
    // What the entry stands for; handed to `chosen`.
    QVariant represented = {};
    // None: choosing the entry does nothing.
    std::function<void(const QVariant& represented)> chosen = {};
    std::shared_ptr<AssistMenu> submenu = {};
    // A list's rows, and what choosing row i does.
    QStringList rows = {};
    std::function<void(int row)> rowChosen = {};

    static AssistMenuEntry separator() { return {.kind = Kind::separator}; }
};

struct AssistMenu {
    QList<AssistMenuEntry> entries;

    bool isEmpty() const { return entries.isEmpty(); }
};

// Where a menu of the window pops up from.
enum class AssistMenuAnchor { systemChip, filesChip };

}  // namespace quenmar
