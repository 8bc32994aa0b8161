#pragma once

// What the sidebar of the Assist windows lists, top to bottom: group headers and conversation tabs. The
// conversations build the entries and put into each one the handlers of its actions; the sidebar only
// shows the flags and calls the handlers (on the main thread, at any time).

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

namespace quenmar {

// One conversation tab.
struct AssistSidebarItem {
    QString title;
    // A question runs in it: the busy mark shows.
    bool asking = false;
    // The current conversation: highlighted, title semibold.
    bool selected = false;
    std::function<void()> select;
    // The text committed in the row's inline editor, as typed.
    std::function<void(const QString& text)> rename;
    std::function<void()> close;
    // Listed under a group header.
    bool indented = false;
    // The groups offered under "Move to Group".
    QStringList otherGroups;
    std::optional<QString> currentGroup;
    std::function<void(const QString& name)> moveToGroup;
    std::function<void()> newGroup;
    std::function<void()> removeFromGroup;
};

// One group header.
struct AssistSidebarGroupItem {
    QString name;
    bool collapsed = false;
    bool highlighted = false;
    int tabCount = 0;
    std::function<void()> toggle;
    std::function<void()> newTab;
    std::function<void()> rename;
    std::function<void()> ungroup;
    std::function<void()> close;
};

using AssistSidebarEntry = std::variant<AssistSidebarItem, AssistSidebarGroupItem>;

}  // namespace quenmar
