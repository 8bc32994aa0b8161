// The sidebar list and the tab groups: the order of the list, the groups and their names, the entries
// handed to every window's sidebar and the actions they carry.

#include "app/assist/AssistConversations.h"

#include "app/assist/core/AssistTabs.h"

#include <algorithm>

namespace quenmar {

std::vector<std::shared_ptr<AssistConversation>> AssistConversations::sidebarList() const {
    std::vector<std::shared_ptr<AssistConversation>> ordered;
    for (const auto& weak : sidebarOrder) {
        if (const auto held = weak.lock(); held && held->isOpen) ordered.push_back(held);
    }
    std::vector<std::shared_ptr<AssistConversation>> list;
    for (const auto& conversation : ordered) {
        if (!conversation->groupName) list.push_back(conversation);
    }
    for (const QString& group : liveGroups()) {
        for (const auto& conversation : ordered) {
            if (conversation->groupName == group) list.push_back(conversation);
        }
    }
    return list;
}

QStringList AssistConversations::liveGroups() const {
    QStringList live;
    for (const QString& group : groupOrder) {
        for (const auto& conversation : open()) {
            if (conversation->groupName == group) {
                live << group;
                break;
            }
        }
    }
    return live;
}

AssistSidebarItem AssistConversations::sidebarItem(const std::shared_ptr<AssistConversation>& conversation,
                                                   bool indented) {
    const QPointer<AssistConversations> self(this);
    const std::weak_ptr<AssistConversation> weak = conversation;
    // Every action does nothing once the collection or its conversation has gone.
    const auto with = [self, weak](auto action) {
        return [self, weak, action](auto&&... arguments) {
            if (const auto held = weak.lock(); self && held) action(*self, held, arguments...);
        };
    };
    AssistSidebarItem item;
    item.title = conversation->controller().window().title();
    item.asking = conversation->controller().isProcessing();
    item.selected = selected.lock() == conversation;
    item.indented = indented;
    item.currentGroup = conversation->groupName;
    for (const QString& group : liveGroups()) {
        if (group != conversation->groupName) item.otherGroups << group;
    }
    item.select = with([](AssistConversations& all, const auto& held) { all.show(held); });
    item.rename = with([](AssistConversations&, const auto& held, const QString& text) {
        if (!held->controller().tabbed()) return;
        held->controller().setCustomTitle(AssistTabs::name(text));
        held->keep();
    });
    item.close = with([](AssistConversations& all, const auto& held) {
        if (!all.tabCloseRequested(held)) held->controller().closeOrCancel();
    });
    item.moveToGroup = with(
        [](AssistConversations& all, const auto& held, const QString& name) { all.moveToGroup(held, name); });
    item.newGroup = with([](AssistConversations& all, const auto& held) {
        if (!all.groupNamePrompt) return;
        const QPointer<AssistConversations> self(&all);
        const std::weak_ptr<AssistConversation> weak = held;
        all.groupNamePrompt(
            {QStringLiteral("New Group"), AssistTabs::groupNameDetail(), QString(), QStringLiteral("Create")},
            all.pageOf(*held), [self, weak](std::optional<QString> typed) {
                const auto asked = weak.lock();
                if (self && asked && typed) self->moveToGroup(asked, *typed);
            });
    });
    item.removeFromGroup = with([](AssistConversations& all, const auto& held) {
        held->groupName.reset();
        all.groupChanged(held);
    });
    return item;
}

QList<AssistSidebarEntry> AssistConversations::sidebarEntries() {
    const auto list = sidebarList();
    QList<AssistSidebarEntry> entries;
    for (const auto& conversation : list) {
        if (!conversation->groupName) entries << sidebarItem(conversation, false);
    }
    const QPointer<AssistConversations> self(this);
    const auto chosen = selected.lock();
    for (const QString& group : liveGroups()) {
        std::vector<std::shared_ptr<AssistConversation>> members;
        for (const auto& conversation : list) {
            if (conversation->groupName == group) members.push_back(conversation);
        }
        const bool collapsed = collapsedGroups.contains(group);
        AssistSidebarGroupItem header;
        header.name = group;
        header.collapsed = collapsed;
        header.highlighted =
            collapsed && std::find(members.begin(), members.end(), chosen) != members.end() && chosen;
        header.tabCount = int(members.size());
        header.toggle = [self, group] {
            if (self) self->toggleCollapsed(group);
        };
        header.newTab = [self, group] {
            if (self) self->newTabInGroup(group);
        };
        header.rename = [self, group] {
            if (self) self->renameGroup(group);
        };
        header.ungroup = [self, group] {
            if (self) self->ungroup(group);
        };
        header.close = [self, group] {
            if (self) self->closeGroup(group);
        };
        entries << header;
        if (collapsed) continue;
        for (const auto& member : members) entries << sidebarItem(member, true);
    }
    return entries;
}

void AssistConversations::refreshSidebars() {
    if (!sideLayout()) return;
    const QStringList live = liveGroups();
    for (auto it = collapsedGroups.begin(); it != collapsedGroups.end();) {
        it = live.contains(*it) ? std::next(it) : collapsedGroups.erase(it);
    }
    const QList<AssistSidebarEntry> entries = sidebarEntries();
    const bool full = open().size() >= AssistTabs::kTabLimit;
    const auto toolTip = full ? std::optional<QString>(AssistTabs::tabLimitNote()) : std::nullopt;
    for (const auto& conversation : std::vector(all))
        conversation->controller().window().updateSidebar(entries, !full, toolTip);
}

void AssistConversations::toggleCollapsed(const QString& group) {
    if (!collapsedGroups.remove(group)) collapsedGroups.insert(group);
    refreshSidebars();
}

void AssistConversations::moveToGroup(const std::shared_ptr<AssistConversation>& conversation,
                                      const QString& typed) {
    if (!conversation->isOpen) return;
    auto name = AssistTabs::name(typed, AssistTabs::kGroupNameLimit);
    if (!name) return;
    for (const QString& group : liveGroups()) {
        if (group.compare(*name, Qt::CaseInsensitive) == 0) {
            name = group;
            break;
        }
    }
    if (!groupOrder.contains(*name)) groupOrder << *name;
    conversation->groupName = name;
    groupChanged(conversation);
}

void AssistConversations::groupChanged(const std::shared_ptr<AssistConversation>& conversation) {
    if (!conversation->isStandalone && keeper) keeper->save(*conversation);
    if (keeper) keeper->rememberOpenTabs(*this);
    refreshSidebars();
}

void AssistConversations::renameGroup(const QString& group) {
    if (!groupNamePrompt) return;
    const QPointer<AssistConversations> self(this);
    groupNamePrompt({QStringLiteral("Rename Group"), AssistTabs::groupNameDetail(), group},
                    frontWindow(nullptr), [self, group](std::optional<QString> typed) {
                        if (self && typed) self->groupRenamed(group, *typed);
                    });
}

void AssistConversations::groupRenamed(const QString& group, const QString& typed) {
    auto name = AssistTabs::name(typed, AssistTabs::kGroupNameLimit);
    if (!name) return;
    for (const QString& live : liveGroups()) {
        if (live != group && live.compare(*name, Qt::CaseInsensitive) == 0) {
            name = live;
            break;
        }
    }
    std::vector<std::shared_ptr<AssistConversation>> members;
    for (const auto& conversation : open()) {
        if (conversation->groupName == group) {
            conversation->groupName = name;
            members.push_back(conversation);
        }
    }
    if (*name != group) {
        if (groupOrder.contains(*name)) {
            groupOrder.removeAll(group);
        } else {
            groupOrder.replace(groupOrder.indexOf(group), *name);
        }
        if (collapsedGroups.remove(group)) collapsedGroups.insert(*name);
    }
    for (const auto& member : members) {
        if (!member->isStandalone && keeper) keeper->save(*member);
    }
    if (keeper) keeper->rememberOpenTabs(*this);
    refreshSidebars();
}

void AssistConversations::ungroup(const QString& group) {
    for (const auto& conversation : open()) {
        if (conversation->groupName != group) continue;
        conversation->groupName.reset();
        if (!conversation->isStandalone && keeper) keeper->save(*conversation);
    }
    if (keeper) keeper->rememberOpenTabs(*this);
    refreshSidebars();
}

void AssistConversations::newTabInGroup(const QString& group) {
    pendingGroup = group;
    if (const auto current = active(); current && current->controller().newTabHandler)
        current->controller().newTabHandler();
    pendingGroup.reset();
}

void AssistConversations::closeGroup(const QString& group) {
    std::vector<std::shared_ptr<AssistConversation>> members;
    for (const auto& conversation : sidebarList()) {
        if (conversation->groupName == group) members.push_back(conversation);
    }
    if (members.empty()) return;
    const QPointer<AssistConversations> self(this);
    std::vector<std::weak_ptr<AssistConversation>> weakMembers(members.begin(), members.end());
    const auto closeAll = [self, weakMembers] {
        if (!self) return;
        self->closingAll = true;
        for (const auto& weak : weakMembers) {
            const auto member = weak.lock();
            if (!member) continue;
            if (self->keeper) self->keeper->cleared(*member);
            member->controller().closeOrCancel();
        }
        self->closingAll = false;
        const auto list = self->sidebarList();
        const auto chosen = self->selected.lock();
        QObject* chosenPage = chosen ? self->pageOf(*chosen) : nullptr;
        const bool inSight = chosen && chosen->isOpen && chosenPage && self->tabHost->isVisible(chosenPage);
        if (!list.empty() && !inSight) self->show(list.front());
    };
    const bool deletes = std::any_of(members.begin(), members.end(), [this](const auto& member) {
        return (keeper && keeper->hasSavableContent(*member)) || member->controller().isProcessing();
    });
    // The group's tabs go together: a question typed in any of them is lost.
    const auto typed = std::count_if(members.begin(), members.end(), [](const auto& member) {
        return member->controller().holdsTypedQuestion();
    });
    if (!deletes && typed == 0) {
        closeAll();
        return;
    }
    const bool saved = std::any_of(members.begin(), members.end(),
                                   [](const auto& member) { return member->saveState.savedID.has_value(); });
    std::shared_ptr<AssistConversation> shown;
    for (const auto& member : members) {
        QObject* page = pageOf(*member);
        if (page && tabHost->isVisible(page)) {
            shown = member;
            break;
        }
    }
    askBeforeClosing(AssistCloseRequest{int(members.size()), group, saved, deletes, int(typed)}, shown,
                     [closeAll](bool confirmed) {
                         if (confirmed) closeAll();
                     });
}

}  // namespace quenmar
