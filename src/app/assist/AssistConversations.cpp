#include "app/assist/AssistConversations.h"

#include "app/assist/core/AssistTabs.h"
#include "app/ui/WorkNotifier.h"
#include "platform/Preferences.h"

#include <QTimer>

#include <algorithm>

namespace quenmar {

namespace {

template <class List>
void eraseWeak(List& list, const AssistConversation* conversation) {
    std::erase_if(list, [&](const auto& entry) {
        const auto held = entry.lock();
        return !held || held.get() == conversation;
    });
}

bool pointsTo(const std::weak_ptr<AssistConversation>& weak, const AssistConversation* conversation) {
    return weak.lock().get() == conversation;
}

}  // namespace

AssistConversations::AssistConversations(Construction construction, platform::Preferences* defaults,
                                         QObject* parent)
    : QObject(parent),
      tabsEnabled(std::move(construction.tabsEnabled)),
      sidebarLayout(std::move(construction.sidebarLayout)),
      makeController(std::move(construction.makeController)),
      configure(std::move(construction.configure)),
      parallelLimit(std::move(construction.parallelLimit)),
      workNotifier([](const WorkEvent& event, const WorkPresence& presence) {
          WorkNotifier::shared()->notify(event, presence);
      }) {
    lastLimit = limit();
    if (defaults) {
        connect(defaults, &platform::Preferences::changed, this, &AssistConversations::limitMayHaveChanged,
                Qt::QueuedConnection);
    }
}

AssistConversations::~AssistConversations() = default;

// --- The collection ---------------------------------------------------------------------------------------

std::shared_ptr<AssistConversation> AssistConversations::makeConversation() {
    auto conversation = std::make_shared<AssistConversation>(makeController());
    conversation->owner = this;
    all.push_back(conversation);
    if (configure) configure(conversation);
    AssistWindowController& controller = conversation->controller();
    controller.setTabbed(tabsEnabled());
    controller.setUsesSidebar(sidebarInEffect && tabsEnabled());
    installCollectionHandlers(conversation);
    refreshBusy(false);
    return conversation;
}

void AssistConversations::installCollectionHandlers(const std::shared_ptr<AssistConversation>& conversation) {
    AssistWindowController& handlers = conversation->controller();
    const QPointer<AssistConversations> self(this);
    const std::weak_ptr<AssistConversation> weak = conversation;
    handlers.sidebarChanged = [self] {
        if (self) self->refreshSidebars();
    };
    handlers.closeWindowHandler = [self] {
        if (!self) return false;
        if (self->tabsEnabled() && !self->open().empty()) {
            self->hideAskWindow();
            return true;
        }
        return false;
    };
    handlers.closeTabHandler = [self, weak] {
        const auto conversation = weak.lock();
        if (!self || !conversation) return false;
        return self->tabCloseRequested(conversation);
    };
    handlers.closeDeletesConversation = [self, weak] {
        const auto conversation = weak.lock();
        return self && conversation && self->closeDeletes(*conversation);
    };
    handlers.sidebarFrameProvider = [self, weak]() -> std::optional<QRect> {
        const auto conversation = weak.lock();
        if (!self || !conversation || !self->sideLayout()) return std::nullopt;
        QObject* front = self->frontWindow(conversation.get());
        if (!front) return std::nullopt;
        return self->tabHost->frame(front);
    };
}

std::vector<std::shared_ptr<AssistConversation>> AssistConversations::open() const {
    std::vector<std::shared_ptr<AssistConversation>> result;
    for (const auto& conversation : all) {
        if (conversation->isOpen) result.push_back(conversation);
    }
    return result;
}

std::shared_ptr<AssistConversation> AssistConversations::active() const {
    if (const auto chosen = selected.lock(); chosen && chosen->isOpen) return chosen;
    const auto opened = open();
    if (!opened.empty()) return opened.back();
    return all.empty() ? nullptr : all.front();
}

std::vector<std::shared_ptr<AssistConversation>> AssistConversations::openInTabOrder() const {
    if (sideLayout()) return sidebarList();
    const auto opened = open();
    if (opened.empty()) return opened;
    QObject* first = pageOf(*opened.front());
    const auto group = first ? tabHost->tabGroup(first) : std::nullopt;
    if (!group) return opened;
    std::vector<std::shared_ptr<AssistConversation>> ordered;
    for (QObject* page : *group) {
        for (const auto& conversation : opened) {
            if (pageOf(*conversation) == page) ordered.push_back(conversation);
        }
    }
    return ordered.size() == opened.size() ? ordered : opened;
}

QObject* AssistConversations::pageOf(const AssistConversation& conversation) const {
    return tabHost ? conversation.controller().window().windowObject() : nullptr;
}

std::shared_ptr<AssistConversation> AssistConversations::conversationForNewWork() {
    revealAskWindow(nullptr);
    const bool tabs = tabsEnabled();
    applyLayout();
    // `all` is never empty once the application made its first conversation.
    const auto current = all.empty() ? makeConversation() : active();
    if (tabs) {
        if (!current->isOpen || current->isEmpty()) return current;
        if (open().size() >= AssistTabs::kTabLimit) return nullptr;
        return newTab(nullptr);
    }
    if (!isLeftOver(*current)) return current;
    for (const auto& conversation : all) {
        if (!conversation->isOpen) return conversation;
    }
    return makeConversation();
}

std::shared_ptr<AssistConversation> AssistConversations::conversationForSelectionWork() {
    if (!tabsEnabled()) return conversationForNewWork();
    auto conversation = std::make_shared<AssistConversation>(makeController());
    conversation->owner = this;
    conversation->isStandalone = true;
    if (configure) configure(conversation);
    AssistWindowController& controller = conversation->controller();
    controller.setTabbed(false);
    controller.setUsesSidebar(false);
    controller.standalone = true;
    AssistWindowController& handlers = controller;
    handlers.sidebarChanged = nullptr;
    handlers.becameKeyHandler = nullptr;
    handlers.closeWindowHandler = nullptr;
    handlers.closeTabHandler = nullptr;
    handlers.sidebarFrameProvider = nullptr;
    handlers.historyAvailable = [] { return false; };
    standaloneWindows.push_back(conversation);
    refreshBusy(false);
    return conversation;
}

std::shared_ptr<AssistConversation> AssistConversations::conversationForRestore() {
    if (!tabsEnabled()) return nullptr;
    if (restoringBesideOpen && open().empty()) {
        restoreWithheld = true;
        return nullptr;
    }
    applyLayout();
    const auto current = all.empty() ? makeConversation() : active();
    // Beside an open window, the empty conversation in front is the one the person just asked for: the
    // remembered tabs come as tabs of their own behind it, never in its place.
    if (!current->isOpen || (current->isEmpty() && !restoringBesideOpen)) return current;
    if (open().size() >= AssistTabs::kTabLimit) return nullptr;
    const auto ordered = openInTabOrder();
    return newTab(ordered.empty() ? nullptr : ordered.back());
}

std::shared_ptr<AssistConversation> AssistConversations::newTab(std::shared_ptr<AssistConversation> anchor) {
    if (!anchor) anchor = active();
    std::shared_ptr<AssistConversation> tab;
    for (const auto& conversation : all) {
        if (!conversation->isOpen) {
            tab = conversation;
            break;
        }
    }
    if (!tab) tab = makeConversation();
    tab->controller().setTabbed(true);
    tab->controller().setUsesSidebar(sidebarInEffect && tabsEnabled());
    QObject* anchorPage = anchor ? pageOf(*anchor) : nullptr;
    QObject* tabPage = pageOf(*tab);
    if (!sideLayout() && anchor && anchor->isOpen && anchor != tab && anchorPage && tabPage &&
        !tabHost->tabGroup(tabPage))
        tabHost->addTab(tabPage, anchorPage);
    return tab;
}

void AssistConversations::opened(const std::shared_ptr<AssistConversation>& conversation) {
    if (conversation->isStandalone) {
        conversation->isOpen = true;
        return;
    }
    join(conversation);
    selected = conversation;
    QObject* page = pageOf(*conversation);
    if (sideLayout()) {
        // One Ask window in sight at a time, all at one frame.
        for (const auto& other : open()) {
            QObject* otherPage = pageOf(*other);
            if (other == conversation || !page || !otherPage || !tabHost->isVisible(otherPage)) continue;
            if (tabHost->frame(page) != tabHost->frame(otherPage))
                tabHost->setFrame(page, tabHost->frame(otherPage));
            tabHost->orderOut(otherPage);
        }
        refreshSidebars();
    } else if (tabsEnabled() && page && !tabHost->tabBarShown(page)) {
        // The bar shows even with one tab: a window alone gets a group of its own.
        tabHost->showTabBar(page);
    }
}

void AssistConversations::join(const std::shared_ptr<AssistConversation>& conversation) {
    conversation->isOpen = true;
    const bool listed = std::any_of(sidebarOrder.cbegin(), sidebarOrder.cend(),
                                    [&](const auto& entry) { return pointsTo(entry, conversation.get()); });
    if (!listed) sidebarOrder.push_back(conversation);
    if (pendingGroup) conversation->groupName = pendingGroup;
    if (conversation->groupName && !groupOrder.contains(*conversation->groupName))
        groupOrder << *conversation->groupName;
}

void AssistConversations::closed(const std::shared_ptr<AssistConversation>& conversation) {
    AssistConversation* const closing = conversation.get();
    // The close that ends here is still running inside this conversation's window controller (its Close
    // button, Ctrl+W, the tab host's close): whatever the lists below let go, the conversation, its
    // controller and its window stay until that close has returned to the event loop.
    QTimer::singleShot(0, this, [held = conversation] {});
    if (conversation->isStandalone) {
        conversation->isOpen = false;
        std::erase(standaloneWindows, conversation);
        if (pointsTo(lastNotified, closing)) lastNotified.reset();
        std::erase_if(running, [&](const RunningRequest& entry) {
            const auto held = entry.conversation.lock();
            return !held || held.get() == closing;
        });
        recomputeReasons();
        return;
    }
    std::shared_ptr<AssistConversation> next;
    QObject* page = pageOf(*conversation);
    if (conversation->isOpen && sideLayout() && !closingAll && page && tabHost->isVisible(page))
        next = neighbour(*conversation);
    const QRect frame = page ? tabHost->frame(page) : QRect();
    conversation->isOpen = false;
    conversation->startedNew();
    if (pointsTo(selected, closing)) selected.reset();
    if (pointsTo(lastNotified, closing)) lastNotified.reset();
    if (all.size() > 1) std::erase(all, conversation);
    eraseWeak(sidebarOrder, closing);
    std::erase_if(sidebarOrder, [](const auto& entry) { return entry.expired(); });
    if (open().empty()) windowHidden = false;
    if (next && page) {
        if (QObject* nextPage = pageOf(*next)) tabHost->setFrame(nextPage, frame);
        show(next);
    }
    refreshSidebars();
    settleTabLimitNote();
    if (keeper) keeper->rememberOpenTabs(*this);
}

bool AssistConversations::isLeftOver(const AssistConversation& conversation) const {
    return std::any_of(leftOver.cbegin(), leftOver.cend(), [&](const WeakConversation& entry) {
        return pointsTo(entry.conversation, &conversation);
    });
}

void AssistConversations::settleLeftOver(AssistConversation& conversation) {
    std::erase_if(leftOver, [](const WeakConversation& entry) { return entry.conversation.expired(); });
    if (tabsEnabled() || !isLeftOver(conversation) || pointsTo(selected, &conversation) ||
        !conversation.isOpen)
        return;
    std::erase_if(leftOver,
                  [&](const WeakConversation& entry) { return pointsTo(entry.conversation, &conversation); });
    conversation.controller().closeOrCancel();
}

bool AssistConversations::closeDeletes(const AssistConversation& conversation) const {
    return tabsEnabled() && conversation.isOpen && keeper && keeper->hasSavableContent(conversation);
}

bool AssistConversations::closeLosesTypedQuestion(const AssistConversation& conversation) const {
    // `closed` keeps the last conversation for the next Ask window, its question box as it was.
    return conversation.isOpen && conversation.controller().holdsTypedQuestion() && all.size() > 1;
}

bool AssistConversations::tabCloseRequested(const std::shared_ptr<AssistConversation>& conversation) {
    if (!tabsEnabled() || !conversation->isOpen) return false;
    AssistCloseRequest request{1, std::nullopt, conversation->saveState.savedID.has_value()};
    request.deletesConversations = closeDeletes(*conversation) || conversation->controller().isProcessing();
    request.typedQuestions = closeLosesTypedQuestion(*conversation) ? 1 : 0;
    if (!request.deletesConversations && request.typedQuestions == 0) return false;
    const QPointer<AssistConversations> self(this);
    const std::weak_ptr<AssistConversation> weak = conversation;
    askBeforeClosing(request, conversation,
                     [self, weak, deletes = request.deletesConversations](bool confirmed) {
                         const auto closing = weak.lock();
                         if (!confirmed || !closing) return;
                         if (deletes && self && self->keeper) self->keeper->cleared(*closing);
                         closing->controller().closeOrCancel();
                     });
    return true;
}

namespace {

// One open close prompt: ended once, when its answer came or when nothing can answer it any more.
class ClosePromptTicket {
public:
    explicit ClosePromptTicket(std::function<void()> ended) : ended_(std::move(ended)) {}
    ~ClosePromptTicket() { end(); }
    ClosePromptTicket(const ClosePromptTicket&) = delete;
    ClosePromptTicket& operator=(const ClosePromptTicket&) = delete;
    void end() {
        if (const auto ended = std::exchange(ended_, nullptr)) ended();
    }

private:
    std::function<void()> ended_;
};

}  // namespace

void AssistConversations::askBeforeClosing(const AssistCloseRequest& request,
                                           const std::shared_ptr<AssistConversation>& asking,
                                           std::function<void(bool)> completion) {
    if (!closeConfirmer) return;
    ++promptsOpen_;
    prompting_ = asking;
    const QPointer<AssistConversations> self(this);
    const auto ticket = std::make_shared<ClosePromptTicket>([self] {
        if (self) self->closePromptEnded();
    });
    closeConfirmer(request, asking ? &asking->controller() : nullptr,
                   [ticket, completion = std::move(completion)](bool confirmed) {
                       if (completion) completion(confirmed);
                       ticket->end();
                   });
}

void AssistConversations::closePromptEnded() {
    if (--promptsOpen_ > 0) return;
    promptsOpen_ = 0;
    prompting_.reset();
    auto waiting = std::exchange(afterPrompt_, {});
    if (waiting.empty()) return;
    // Once the prompt is gone from the screen.
    QTimer::singleShot(0, this, [waiting = std::move(waiting)] {
        for (const auto& step : waiting) step();
    });
}

void AssistConversations::afterClosePrompt(std::function<void()> step) {
    if (!closePromptOpen()) {
        step();
        return;
    }
    afterPrompt_.push_back(std::move(step));
    if (const auto asking = prompting_.lock(); asking && asking->isOpen) show(asking);
}

std::shared_ptr<AssistConversation> AssistConversations::find(const AssistConversation& conversation) const {
    for (const auto* list : {&all, &standaloneWindows}) {
        for (const auto& held : *list) {
            if (held.get() == &conversation) return held;
        }
    }
    return nullptr;
}

// --- The tab limit ----------------------------------------------------------------------------------------

void AssistConversations::showTabLimitNote() {
    const auto front = active();
    if (!front) return;
    // One note at most: a refusal said in another tab moves here.
    for (const auto& conversation : all) {
        if (conversation != front) conversation->controller().withdrawRefusalNote();
    }
    front->controller().showRefusalNote(AssistTabs::tabLimitNote());
}

void AssistConversations::settleTabLimitNote() {
    if (tabsEnabled() && open().size() >= AssistTabs::kTabLimit) return;
    for (const auto& conversation : all) conversation->controller().withdrawRefusalNote();
}

}  // namespace quenmar
