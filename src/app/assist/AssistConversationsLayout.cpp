// The arrangement of the conversations' windows: the Tabs switch and the layout applied when they change,
// hiding and revealing the Ask windows as a whole, showing one conversation, stepping through them, and
// placing restored windows so that they do not jump in front of another window the user works in.

#include "app/assist/AssistConversations.h"

#include <algorithm>

namespace quenmar {

namespace {

using Conversations = std::vector<std::shared_ptr<AssistConversation>>;

// Compares by address, so two conversations count as the same only when they are the same object.
bool contains(const Conversations& list, const AssistConversation* conversation) {
    return std::any_of(list.cbegin(), list.cend(),
                       [conversation](const auto& member) { return member.get() == conversation; });
}

}  // namespace

// With a conversation open, the windows have to be rearranged, so the work goes through
// settingsChanged; with none, only the flag changes. The flag must be settled before the loop
// below, because sideLayout() reads it.
void AssistConversations::applyLayout() {
    if (!open().empty()) {
        settingsChanged();
    } else {
        sidebarInEffect = tabsEnabled() && sidebarLayout();
    }
    for (const auto& conversation : all) {
        conversation->controller().setTabbed(tabsEnabled());
        conversation->controller().setUsesSidebar(sideLayout());
    }
}

// The arrangement comes first because switching tabs off closes conversations; open() is asked
// again afterwards.
void AssistConversations::settingsChanged() {
    arrangeForSettings();
    // Switching tabs off keeps only the front conversation and its History out of reach; keeping switched
    // off keeps nothing more.
    for (const auto& conversation : open()) conversation->controller().setKeeping(conversation->keepingNow());
    settleTabLimitNote();
}

// Moves the windows from the layout in effect to the one the settings ask for. Until it is
// overwritten, sidebarInEffect holds the old layout, and the first open conversation's tabbed()
// stands for the old Tabs switch; comparing both with the wanted values picks the transition. The
// early returns for a missing order or page leave sidebarInEffect as it was.
void AssistConversations::arrangeForSettings() {
    const bool tabs = tabsEnabled();
    // The sidebar needs tabs: with tabs off and the sidebar layout chosen, this is false.
    const bool sideWanted = tabs && sidebarLayout();
    const auto opened = open();
    if (opened.empty()) {
        sidebarInEffect = sideWanted;
        for (const auto& conversation : all) {
            conversation->controller().setTabbed(tabs);
            conversation->controller().setUsesSidebar(sidebarInEffect && tabs);
        }
        return;
    }
    if (sideWanted == sidebarInEffect && opened.front()->controller().tabbed() == tabs) return;

    const auto order = openInTabOrder();
    if (order.empty()) return;
    auto front = selected.lock();
    if (!front || !front->isOpen) front = order.back();
    // A page exists only with a tab host, so this check also covers the tabHost calls below.
    QObject* frontPage = pageOf(*front);
    if (!frontPage) return;
    // Read before any window leaves its group, so that the windows can all take the place of the
    // front one.
    const QRect frame = tabHost->frame(frontPage);
    const bool hidden = windowHidden;

    if (!tabs) {
        tabsSwitchedOff(order, front, frame, hidden);
        return;
    }
    // Must be taken before windows are regrouped or shown, since those steps can change which
    // window is in front.
    const auto record = windowInFrontOutsideAsk();
    if (sideWanted && !sidebarInEffect) {
        // The order of the tab bar becomes the order of the sidebar list, saved before the groups
        // are taken apart.
        sidebarOrder.assign(order.begin(), order.end());
        for (const auto& conversation : order) {
            if (QObject* page = pageOf(*conversation)) tabHost->removeFromGroup(page);
        }
        sidebarInEffect = true;
        for (const auto& conversation : all) {
            conversation->controller().setTabbed(true);
            conversation->controller().setUsesSidebar(true);
        }
        for (const auto& conversation : order) {
            QObject* page = pageOf(*conversation);
            if (!page) continue;
            // In the side layout the windows lie at one place and a single one shows, so that
            // switching between them looks like one window changing its content.
            tabHost->setFrame(page, frame);
            if (conversation != front) tabHost->orderOut(page);
        }
    } else if (sidebarInEffect && !sideWanted) {
        sidebarInEffect = false;
        for (const auto& conversation : all) {
            conversation->controller().setUsesSidebar(false);
            conversation->controller().setTabbed(true);
        }
        formTabGroup(order, front, frame);
    } else {
        // Reached when tabs come on and the sidebar flag already matches. The conversations only
        // need telling; the tab bar is shown by the next step.
        for (const auto& conversation : all) conversation->controller().setTabbed(true);
    }
    if (!sidebarInEffect && !tabHost->tabBarShown(frontPage)) tabHost->showTabBar(frontPage);
    selected = front;
    // The Ask windows were hidden before the change and stay so: pages that regrouping may have
    // brought up are ordered out again, and windowHidden is left set.
    if (hidden) {
        for (const auto& conversation : order) {
            if (QObject* page = pageOf(*conversation)) tabHost->orderOut(page);
        }
    } else if (record) {
        placeBeneath(*record, order);
    } else {
        tabHost->orderFront(frontPage);
    }
    refreshSidebars();
}

// Predicts what tabsSwitchedOff would close, so the choice of the front conversation and the
// exception for hidden windows must match the code there. With three tabs that each hold a typed
// question, the result is 2 while the windows are visible and 3 while they are hidden.
int AssistConversations::questionsLostWithoutTabs() const {
    if (!tabsEnabled()) return 0;
    const auto order = openInTabOrder();
    // The front one as the switch decides it.
    auto front = selected.lock();
    if (!front || !front->isOpen) front = order.empty() ? nullptr : order.back();
    // Without its window nothing is rearranged, and nothing closes.
    if (!front || !pageOf(*front)) return 0;
    int lost = 0;
    for (const auto& conversation : order) {
        if (conversation == front && !windowHidden) continue;
        if (conversation->controller().holdsTypedQuestion()) ++lost;
    }
    return lost;
}

// Leaves at most the front conversation. The windows are first taken out of their groups and given
// one frame, then the others are closed, or put aside in leftOver while a request runs. `hidden`
// is the state from before the switch.
void AssistConversations::tabsSwitchedOff(const Conversations& order,
                                          const std::shared_ptr<AssistConversation>& front,
                                          const QRect& frame, bool hidden) {
    const auto record = windowInFrontOutsideAsk();
    sidebarInEffect = false;
    for (const auto& conversation : all) {
        conversation->controller().setUsesSidebar(false);
        conversation->controller().setTabbed(false);
    }
    for (const auto& conversation : order) {
        QObject* page = pageOf(*conversation);
        if (!page) continue;
        tabHost->removeFromGroup(page);
        tabHost->setFrame(page, frame);
    }
    std::shared_ptr<AssistConversation> stays = front;
    // Hidden windows must not reappear because a setting changed. With `stays` empty, the loop
    // below passes over no conversation, so the front one goes too.
    if (hidden) {
        windowHidden = false;
        hiddenOrder.clear();
        selected.reset();
        stays.reset();
    }
    for (const auto& conversation : order) {
        if (conversation == stays) continue;
        // Closing now would cut off the answer still being worked on, so the window only
        // disappears and leftOver remembers the conversation, without keeping it alive.
        if (conversation->controller().isProcessing() || isRunning(*conversation)) {
            if (QObject* page = pageOf(*conversation)) tabHost->orderOut(page);
            leftOver.push_back({conversation});
        } else {
            conversation->controller().closeOrCancel();
        }
    }
    if (!stays) {
        refreshSidebars();
        return;
    }
    // Set after the other conversations are closed, so the selection is the remaining one whatever
    // those closes did to it.
    selected = stays;
    if (QObject* page = pageOf(*stays)) {
        if (record) {
            placeBeneath(*record, {stays});
        } else {
            tabHost->orderFront(page);
        }
    }
    refreshSidebars();
}

// Makes the pages of `order` one tab group in that order and selects one of them. A group that
// already matches is not rebuilt; with a single page only the selection and the tab bar matter.
void AssistConversations::formTabGroup(const Conversations& order,
                                       const std::shared_ptr<AssistConversation>& selecting,
                                       const QRect& frame) {
    QList<QObject*> pages;
    for (const auto& conversation : order) {
        if (QObject* page = pageOf(*conversation)) pages << page;
    }
    QObject* selectedPage = selecting ? pageOf(*selecting) : nullptr;
    if (pages.isEmpty() || !selectedPage) return;
    if (pages.size() >= 2) {
        QList<QObject*> current;
        // Pages in the group that are not in `order` are left out of the comparison. For wanted
        // pages A, B, C, a group A, X, B, C counts as right, while A, C, B is rebuilt.
        if (const auto group = tabHost->tabGroup(pages.front())) {
            for (QObject* page : *group) {
                if (pages.contains(page)) current << page;
            }
        }
        if (current != pages) {
            // The group is asked for anew on each turn, because every removal changes it; a page
            // left alone in its group needs no removal.
            for (QObject* page : pages) {
                const auto group = tabHost->tabGroup(page);
                if (group && group->size() > 1) tabHost->removeFromGroup(page);
            }
            for (QObject* page : pages) tabHost->setFrame(page, frame);
            // Each page is added relative to the one before it, which gives the order: for A, B,
            // C, first B to A, then C to B.
            for (qsizetype i = 1; i < pages.size(); ++i) tabHost->addTab(pages[i], pages[i - 1]);
        }
    }
    tabHost->selectTab(selectedPage);
    if (!tabHost->tabBarShown(selectedPage)) tabHost->showTabBar(selectedPage);
}

// Skips pages that are not visible, so that ordering them does not bring them back. The keyboard
// returns to the front window only if it had it when the record was taken and has lost it since.
void AssistConversations::placeBeneath(const FrontWindow& front, const Conversations& list) {
    for (const auto& conversation : list) {
        QObject* page = pageOf(*conversation);
        if (page && tabHost->isVisible(page)) tabHost->orderBelow(page, front.window);
    }
    if (front.wasKey && tabHost->keyWindow() != front.window) tabHost->makeKey(front.window);
}

// The key window decides first: if it belongs to Ask there is nothing to stay behind, otherwise it
// is the answer. The window stack counts only when no window is key. Standalone windows count as
// Ask windows too.
std::optional<AssistConversations::FrontWindow> AssistConversations::windowInFrontOutsideAsk() const {
    if (!tabHost) return std::nullopt;
    QList<QObject*> askWindows;
    for (const auto* list : {&all, &standaloneWindows}) {
        for (const auto& conversation : *list) {
            // Both the page and the window around it are listed, so a match with either one counts
            // as Ask.
            if (QObject* page = pageOf(*conversation)) askWindows << page << tabHost->windowOf(page);
        }
    }
    if (QObject* key = tabHost->keyWindow()) {
        if (askWindows.contains(key)) return std::nullopt;
        return FrontWindow{key, true};
    }
    // Without a key window only the topmost one matters; wasKey is false, so placeBeneath will not
    // give it the keyboard.
    const QList<QObject*> windows = tabHost->windowsFrontToBack();
    if (windows.isEmpty() || askWindows.contains(windows.front())) return std::nullopt;
    return FrontWindow{windows.front(), false};
}

QObject* AssistConversations::frontWindow(const AssistConversation* excluding) const {
    Conversations candidates;
    // The selected conversation goes first so that its window wins over other visible ones. It may
    // appear twice in the list, which does no harm.
    if (const auto chosen = selected.lock()) candidates.push_back(chosen);
    for (const auto& conversation : open()) candidates.push_back(conversation);
    for (const auto& conversation : candidates) {
        if (conversation.get() == excluding || !conversation->isOpen) continue;
        QObject* page = pageOf(*conversation);
        if (page && tabHost->isVisible(page)) return page;
    }
    return nullptr;
}

// Takes the next one in the sidebar list, or the previous one at the end: in A, B, C the neighbour
// of B is C and that of C is B. A conversation that is not listed, or stands alone, has none.
std::shared_ptr<AssistConversation> AssistConversations::neighbour(
    const AssistConversation& conversation) const {
    const auto list = sidebarList();
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const auto& member) { return member.get() == &conversation; });
    if (found == list.end() || list.size() < 2) return nullptr;
    if (std::next(found) != list.end()) return *std::next(found);
    return *std::prev(found);
}

// Hidden Ask windows are brought back first, with this conversation as the target. After that the
// side layout swaps the visible window, while otherwise the tab host just presents the page. The
// conversation must not be null.
void AssistConversations::show(const std::shared_ptr<AssistConversation>& conversation) {
    revealAskWindow(conversation);
    QObject* page = pageOf(*conversation);
    if (!page) {
        conversation->controller().present();
        if (conversation->isOpen) selected = conversation;
        return;
    }
    if (sideLayout() && conversation->isOpen) {
        if (QObject* front = frontWindow(conversation.get());
            front && tabHost->frame(front) != tabHost->frame(page))
            tabHost->setFrame(page, tabHost->frame(front));
        // The new window is presented before the others are ordered out, so the swap does not pass
        // through a moment without an Ask window.
        selected = conversation;
        tabHost->present(page);
        for (const auto& other : open()) {
            QObject* otherPage = pageOf(*other);
            if (other != conversation && otherPage) tabHost->orderOut(otherPage);
        }
        refreshSidebars();
        return;
    }
    tabHost->present(page);
    // A conversation that is not open is presented without becoming the selected one.
    if (conversation->isOpen) selected = conversation;
}

void AssistConversations::showOffset(int offset) {
    const auto current = selected.lock();
    if (!sideLayout()) {
        // In the top layout the bar's own order, wrapping.
        const auto front = current && current->isOpen ? current : active();
        QObject* page = front ? pageOf(*front) : nullptr;
        const auto group = page ? tabHost->tabGroup(page) : std::nullopt;
        if (!tabsEnabled() || !group || group->size() < 2) return;
        const auto count = group->size();
        // The remainder of a negative number is negative in C++, hence the second one. From the
        // first of three tabs, offset -1 gives (-1 + 3) % 3 = 2, the last tab.
        QObject* next = group->at(((group->indexOf(page) + offset) % count + count) % count);
        for (const auto& conversation : open()) {
            if (pageOf(*conversation) == next) show(conversation);
        }
        return;
    }
    Conversations candidates;
    for (const auto& conversation : sidebarList()) {
        const bool folded = conversation->groupName && collapsedGroups.contains(*conversation->groupName);
        // Conversations in folded groups are passed over, but the current one stays in the list
        // even when folded, because the step is counted from it.
        if (!folded || conversation == current) candidates.push_back(conversation);
    }
    if (candidates.size() < 2) return;
    const auto found = std::find(candidates.begin(), candidates.end(), current);
    const int position = found == candidates.end() ? 0 : int(found - candidates.begin());
    const int count = int(candidates.size());
    // One added count keeps the sum from going negative for offsets down to minus the count: from
    // position 0 of 4, offset -1 gives 3. A current conversation missing from the list counts as
    // position 0.
    show(candidates[std::size_t((position + offset + count) % count)]);
}

// Remembers order and front tab before ordering the windows out, because neither can be read from
// the windows afterwards. The conversations stay open; revealAskWindow uses what is stored here.
void AssistConversations::hideAskWindow() {
    const auto order = openInTabOrder();
    hiddenOrder.assign(order.begin(), order.end());
    std::shared_ptr<AssistConversation> frontTab;
    for (const auto& conversation : open()) {
        QObject* page = pageOf(*conversation);
        if (page && tabHost->isSelectedTab(page) && tabHost->isVisible(page)) {
            frontTab = conversation;
            break;
        }
    }
    // In the top layout the tab host's visible selected tab takes precedence over `selected`,
    // which serves as the fallback and as the answer in the side layout.
    hiddenSelected = sideLayout() || !frontTab ? selected : frontTab;
    windowHidden = true;
    for (const auto& conversation : open()) {
        if (QObject* page = pageOf(*conversation)) {
            tabHost->orderOut(page);
            tabHost->release(page);
        }
    }
}

// Returns whether the windows were hidden, even if no conversation was left to show. The target is
// the first open one among the one asked for, the one in front when hidden, and the selected one;
// failing these, the last open one.
bool AssistConversations::revealAskWindow(const std::shared_ptr<AssistConversation>& selecting) {
    if (!windowHidden) return false;
    windowHidden = false;
    std::shared_ptr<AssistConversation> target;
    for (const auto& candidate : {selecting, hiddenSelected.lock(), selected.lock()}) {
        if (candidate && candidate->isOpen) {
            target = candidate;
            break;
        }
    }
    const auto opened = open();
    if (!target && !opened.empty()) target = opened.back();
    if (!target) return true;
    if (QObject* page = pageOf(*target)) {
        if (!sideLayout()) {
            Conversations order;
            // Keeps the remembered order for those still open and appends the ones missing from
            // it. Hidden as A, B, with B closed and C opened since, the order becomes A, C.
            for (const auto& weak : hiddenOrder) {
                if (const auto held = weak.lock(); held && held->isOpen) order.push_back(held);
            }
            for (const auto& conversation : opened) {
                if (!contains(order, conversation.get())) order.push_back(conversation);
            }
            formTabGroup(order, target, tabHost->frame(page));
        }
        hiddenOrder.clear();
        selected = target;
        // Brought back, the window's first keys are a question, as when it first opened.
        target->controller().focusQuestion();
        tabHost->present(page);
        refreshSidebars();
    }
    return true;
}

// Decides once, from the state at the time of the call, how the restored windows will be shown,
// and returns that as a function. The guarded pointers let the function outlive this object and
// the window in front, in which case it skips the steps that need them.
AssistConversations::Placement AssistConversations::restorePlacement(bool inFront) {
    const QPointer<AssistConversations> self(this);
    const auto record = [self](QObject* page) {
        if (self && page && self->tabHost) self->tabHost->recordShown(page);
    };
    bool anyVisible = false;
    for (const auto& conversation : open()) {
        QObject* page = pageOf(*conversation);
        anyVisible = anyVisible || (page && tabHost->isVisible(page));
    }
    // With the Ask windows hidden or one already visible, a restored page is only recorded as
    // shown and not brought forward.
    if (windowHidden || anyVisible) return record;
    if (const auto front = inFront ? std::nullopt : windowInFrontOutsideAsk()) {
        QPointer<QObject> above = front->window;
        return [self, record, above](QObject* page) {
            record(page);
            if (self && page && self->tabHost && above) self->tabHost->orderBelow(page, above);
        };
    }
    return [self](QObject* page) {
        if (self && page && self->tabHost) self->tabHost->present(page);
    };
}

// Joining comes first, so that the tab bar is checked for the page in its final place.
void AssistConversations::openedInBackground(const std::shared_ptr<AssistConversation>& conversation) {
    join(conversation);
    QObject* page = pageOf(*conversation);
    if (!sideLayout() && tabsEnabled() && page && !tabHost->tabBarShown(page)) tabHost->showTabBar(page);
    refreshSidebars();
}

// Selects a conversation once restoring is done. Unless `inFront` is set, hidden windows stay
// hidden and another window in front keeps its place; otherwise show() brings the conversation
// forward. With nothing to select, only the sidebars are refreshed.
void AssistConversations::finishedRestoring(const std::shared_ptr<AssistConversation>& selecting,
                                            bool inFront) {
    QObject* page = selecting ? pageOf(*selecting) : nullptr;
    if (selecting && tabsEnabled() && selecting->isOpen) {
        // Without a tab host there is no other window to stay behind.
        const auto record = inFront || !page ? std::nullopt : windowInFrontOutsideAsk();
        selected = selecting;
        if (!inFront && windowHidden) {
            // The next revealAskWindow without an open conversation of its own to show will pick
            // this one.
            hiddenSelected = selecting;
        } else if (record) {
            if (sideLayout()) {
                // A page already visible needs no move. Otherwise it takes the frame of the Ask
                // window it replaces and goes beneath the other window, and the remaining Ask
                // pages are ordered out.
                if (!tabHost->isVisible(page)) {
                    if (QObject* front = frontWindow(selecting.get());
                        front && tabHost->frame(front) != tabHost->frame(page))
                        tabHost->setFrame(page, tabHost->frame(front));
                    tabHost->recordShown(page);
                    tabHost->orderBelow(page, record->window);
                    for (const auto& other : open()) {
                        QObject* otherPage = pageOf(*other);
                        if (other != selecting && otherPage) tabHost->orderOut(otherPage);
                    }
                }
            } else if (!tabHost->isSelectedTab(page)) {
                tabHost->selectTab(page);
                // Selecting a tab can raise its window, so the Ask windows are put back beneath
                // the other one afterwards.
                placeBeneath(*record, open());
            }
        } else {
            show(selecting);
        }
    }
    refreshSidebars();
}

}  // namespace quenmar
