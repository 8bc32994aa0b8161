/*
 * Keeps a window system's state in plain containers. A page either stands alone, with its own
 * frame, visibility and place in `front`, or belongs to a group, whose window then stands in
 * `front` for all its tabs and whose frame and visibility count instead of the page's. Most
 * operations therefore look up the group first and fall back to the page's entry. Joining and
 * leaving a group carry this state across, and `dropEmpty` removes a group when its last page has
 * left.
 */
#include "support/assistwindow/FakeAssistTabHost.h"

#include <algorithm>

namespace quenmar::test {

QObject* FakeAssistTabHost::addOtherWindow(const QString& name, bool makeItKey) {
    auto window = std::make_unique<QObject>();
    window->setObjectName(name);
    QObject* added = window.get();
    others.push_back(std::move(window));
    front.prepend(added);
    if (makeItKey) key = added;
    return added;
}

// Null means that the page stands alone.
FakeAssistTabHost::Group* FakeAssistTabHost::groupOf(const QObject* page) const {
    for (const auto& group : groups) {
        if (group->pages.contains(page)) return group.get();
    }
    return nullptr;
}

QString FakeAssistTabHost::nameOf(const QObject* object) const {
    return object ? object->objectName() : QStringLiteral("none");
}

// Removed before it is added, so a window is listed once; one that was not listed yet is added.
void FakeAssistTabHost::toFront(QObject* window) {
    front.removeAll(window);
    front.prepend(window);
}

bool FakeAssistTabHost::isVisible(QObject* page) const {
    // Of a group's tabs only the selected one can be visible.
    if (const Group* group = groupOf(page)) return group->visible && group->selected == page;
    // Looked up without the index operator, so that asking about an unknown page adds no entry.
    const auto found = pages.find(page);
    return found != pages.end() && found->second.visible;
}

QRect FakeAssistTabHost::frame(QObject* page) const {
    if (const Group* group = groupOf(page)) return group->frame;
    const auto found = pages.find(page);
    return found == pages.end() ? QRect() : found->second.frame;
}

void FakeAssistTabHost::setFrame(QObject* page, const QRect& frame) {
    calls << QStringLiteral("setFrame %1").arg(nameOf(page));
    if (Group* group = groupOf(page)) {
        // The frame is shared: setting it through one tab moves all of them.
        group->frame = frame;
        return;
    }
    pages[page].frame = frame;
}

void FakeAssistTabHost::orderOut(QObject* page) {
    calls << QStringLiteral("orderOut %1").arg(nameOf(page));
    if (Group* group = groupOf(page)) {
        // The page leaves its group and takes the group's frame along, for when it is shown again
        // alone.
        pages[page].frame = group->frame;
        group->pages.removeAll(page);
        // With tabs a, b, c and b selected, ordering b out leaves a, c and selects a. When no tab
        // is left this is null and `dropEmpty` removes the group.
        if (group->selected == page) group->selected = group->pages.value(0);
        dropEmpty();
    }
    pages[page].visible = false;
    front.removeAll(page);
}

void FakeAssistTabHost::orderFront(QObject* page) {
    calls << QStringLiteral("orderFront %1").arg(nameOf(page));
    if (Group* group = groupOf(page)) {
        group->selected = page;
        group->visible = true;
        toFront(group->window.get());
        return;
    }
    pages[page].visible = true;
    toFront(page);
}

// Goes further than `orderFront`: the page is also marked as recorded, and its window becomes the
// key window.
void FakeAssistTabHost::present(QObject* page) {
    calls << QStringLiteral("present %1").arg(nameOf(page));
    pages[page].recorded = true;
    if (Group* group = groupOf(page)) {
        group->selected = page;
        group->visible = true;
        toFront(group->window.get());
        key = group->window.get();
        return;
    }
    pages[page].visible = true;
    toFront(page);
    key = page;
}

void FakeAssistTabHost::recordShown(QObject* page) {
    calls << QStringLiteral("recordShown %1").arg(nameOf(page));
    pages[page].recorded = true;
}

void FakeAssistTabHost::release(QObject* page) {
    pages[page].recorded = false;
}

void FakeAssistTabHost::orderBelow(QObject* page, QObject* window) {
    calls << QStringLiteral("orderBelow %1 %2").arg(nameOf(page), nameOf(window));
    QObject* mine = windowOf(page);
    if (Group* group = groupOf(page)) {
        group->visible = true;
        // A tab already selected stays so: the group is shown, but this page is not brought
        // forward in it.
        if (!group->selected) group->selected = page;
    } else {
        pages[page].visible = true;
    }
    // Taken out before the other window is looked up, so the index fits the shortened list. With
    // settings, history, page1 in front order, page1 below settings gives settings, page1,
    // history. A window that is not listed puts the page at the very back.
    front.removeAll(mine);
    const qsizetype at = front.indexOf(window);
    front.insert(at < 0 ? front.size() : at + 1, mine);
}

QObject* FakeAssistTabHost::windowOf(QObject* page) const {
    if (const Group* group = groupOf(page)) return group->window.get();
    return page;
}

std::optional<QList<QObject*>> FakeAssistTabHost::tabGroup(QObject* page) const {
    if (const Group* group = groupOf(page)) return group->pages;
    return std::nullopt;
}

// The new group takes over the page's visibility and frame, its role as key window and its place
// in the order. The returned reference stays valid when `groups` grows, since each group is
// allocated on its own.
FakeAssistTabHost::Group& FakeAssistTabHost::makeGroup(QObject* page) {
    auto group = std::make_unique<Group>();
    group->window = std::make_unique<QObject>();
    group->window->setObjectName(QStringLiteral("group:") + nameOf(page));
    group->pages = {page};
    group->selected = page;
    group->visible = pages[page].visible;
    group->frame = pages[page].frame;
    if (key == page) key = group->window.get();
    const qsizetype at = front.indexOf(page);
    if (at >= 0) front[at] = group->window.get();
    groups.push_back(std::move(group));
    return *groups.back();
}

void FakeAssistTabHost::addTab(QObject* page, QObject* anchor) {
    calls << QStringLiteral("addTab %1 after %2").arg(nameOf(page), nameOf(anchor));
    if (page == anchor) return;
    // Done before the anchor's group is looked up, since leaving may dissolve a group. It also
    // settles the page's own visibility, which is read below, and records a line of its own in
    // `calls`.
    if (groupOf(page)) removeFromGroup(page);
    Group* group = groupOf(anchor);
    if (!group) group = &makeGroup(anchor);
    const bool shown = pages[page].visible;
    // Directly behind the anchor: adding a after c to the tabs a, b, c gives b, c, a.
    group->pages.insert(group->pages.indexOf(anchor) + 1, page);
    pages[page].visible = false;
    front.removeAll(page);
    // A visible page brings a hidden group onto the screen and is selected there; in a group
    // already visible it joins without changing the selection.
    if (shown && !group->visible) {
        group->visible = true;
        group->selected = page;
        toFront(group->window.get());
    }
}

// The page becomes a window of its own at the group's frame, visible only if it was the tab on
// show. For a page without a group nothing happens and nothing is recorded.
void FakeAssistTabHost::removeFromGroup(QObject* page) {
    Group* group = groupOf(page);
    if (!group) return;
    calls << QStringLiteral("removeFromGroup %1").arg(nameOf(page));
    // Read before the selection moves on to another tab.
    const bool shown = group->visible && group->selected == page;
    group->pages.removeAll(page);
    if (group->selected == page) group->selected = group->pages.value(0);
    Page& alone = pages[page];
    alone.frame = group->frame;
    alone.visible = shown;
    if (shown) toFront(page);
    dropEmpty();
}

void FakeAssistTabHost::dropEmpty() {
    std::erase_if(groups, [this](const std::unique_ptr<Group>& group) {
        if (!group->pages.isEmpty()) return false;
        // The group's window is destroyed with the group, so `front` and `key` must let go of it
        // first.
        front.removeAll(group->window.get());
        if (key == group->window.get()) key = nullptr;
        return true;
    });
}

// Changes neither the group's visibility nor the window order.
void FakeAssistTabHost::selectTab(QObject* page) {
    calls << QStringLiteral("selectTab %1").arg(nameOf(page));
    if (Group* group = groupOf(page)) group->selected = page;
}

bool FakeAssistTabHost::isSelectedTab(QObject* page) const {
    const Group* group = groupOf(page);
    // A page without a group counts as selected.
    return !group || group->selected == page;
}

bool FakeAssistTabHost::tabBarShown(QObject* page) const {
    return groupOf(page) != nullptr;
}

void FakeAssistTabHost::showTabBar(QObject* page) {
    // A tab bar is shown exactly when the page has a group, so a group of one is made.
    if (!groupOf(page)) makeGroup(page);
}

void FakeAssistTabHost::makeKey(QObject* window) {
    calls << QStringLiteral("makeKey %1").arg(nameOf(window));
    key = window;
    toFront(window);
}

QList<QObject*> FakeAssistTabHost::windowsFrontToBack() const {
    return front;
}

void FakeAssistTabHost::setPageTitle(QObject* page, const QString& title) {
    pages[page].title = title;
}

void FakeAssistTabHost::closePage(QObject* page) {
    calls << QStringLiteral("closePage %1").arg(nameOf(page));
    // Leaving a group can make the page visible and put it in front, so hiding it has to come
    // after. The page's entry stays in `pages`.
    if (groupOf(page)) removeFromGroup(page);
    pages[page].visible = false;
    pages[page].recorded = false;
    front.removeAll(page);
}

void FakeAssistTabHost::setPageMinimumSize(QObject* page, const QSize& size) {
    pages[page].minimumSize = size;
}

}  // namespace quenmar::test
