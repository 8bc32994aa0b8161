#include "app/assistwindow/views/AssistWindowTabHost.h"

#include "app/assistwindow/views/AssistTabBar.h"
#include "app/assistwindow/views/AssistWindow.h"
#include "app/assistwindow/views/AssistWindowParts.h"
#include "app/ui/views/MenuWindowPresenter.h"
#include "app/ui/views/WindowFit.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <optional>

namespace quenmar {

namespace {

// A reader's view of a widget is made once and kept, with the role it had then. A page that becomes a tab
// or a window of its own again is made anew, so that it reads as what it is now: a window with its title,
// not a nameless filler.
void renewAccessible(QWidget* page) {
    if (QAccessibleInterface* held = QAccessible::queryAccessibleInterface(page))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(held));
}

}  // namespace

// One tab group: the bar over the stack. Its pages are the stack's widgets, in the bar's order.
class AssistTabGroupWindow final : public QWidget {
public:
    explicit AssistTabGroupWindow(AssistWindowTabHost& host) : host_(host) {
        setObjectName(QStringLiteral("tabGroupWindow"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        bar_ = new AssistTabBar(this);
        bar_->setObjectName(QStringLiteral("tabBar"));
        bar_->setMovable(true);
        bar_->setDocumentMode(true);
        bar_->setExpanding(true);
        bar_->setElideMode(Qt::ElideRight);
        // Tabs that do not fit at their least width scroll, rather than each shrinking to a few letters.
        bar_->setUsesScrollButtons(true);
        bar_->setFocusPolicy(Qt::NoFocus);
        stack_ = new QStackedWidget(this);
        layout->addWidget(bar_);
        layout->addWidget(stack_, 1);
        connect(bar_, &QTabBar::currentChanged, this, [this](int index) { showIndex(index); });
        connect(bar_, &QTabBar::tabMoved, this, [this](int from, int to) { pages_.move(from, to); });
        connect(bar_, &QTabBar::tabCloseRequested, this, [this](int index) {
            if (index >= 0 && index < pages_.size()) host_.requestClose(pages_.at(index), false);
        });
        auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
        connect(next, &QShortcut::activated, this, [this] { step(1); });
        for (const QKeyCombination keys :
             {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab}) {
            auto* previous = new QShortcut(QKeySequence(keys), this);
            connect(previous, &QShortcut::activated, this, [this] { step(-1); });
        }
    }

    const QList<QWidget*>& pages() const { return pages_; }
    QWidget* selected() const { return stack_->currentWidget(); }
    AssistTabBar* bar() const { return bar_; }

    void insert(QWidget* page, int index, Qt::WindowFlags flags) {
        // Where the page had its focus (the question box): moving it into the group forgets it, and the
        // group would give the focus to its first control instead.
        const QPointer<QWidget> focus = page->focusWidget();
        const QRect before = frameGeometry();
        flags_.insert(page, flags);
        titles_.insert(page, page->windowTitle());
        pages_.insert(index, page);
        connect(page, &QObject::destroyed, &host_, &AssistWindowTabHost::pageGone, Qt::UniqueConnection);
        stack_->addWidget(page);
        renewAccessible(page);
        // Only the selected page is in sight: one shown behind it would still be in the reader's and the
        // keyboard's way.
        page->setVisible(stack_->currentWidget() == page);
        {
            const QSignalBlocker quiet(bar_);
            bar_->insertTitledTab(index, page->windowTitle());
        }
        showIndex(bar_->currentIndex());
        fitPages(before);
        if (focus && page->isAncestorOf(focus) && selected() == page) focus->setFocus(Qt::OtherFocusReason);
    }

    // The page's window flags from before it joined.
    Qt::WindowFlags take(QWidget* page) {
        const int index = int(pages_.indexOf(page));
        if (index < 0) return {};
        // The window remembers the widget that has its focus, and a page given a parent of its own takes
        // that widget along unnoticed: the window would go on pointing at it after the page is destroyed,
        // and the next key it is sent, or the next look at the focus, reads freed memory. The focus leaves
        // the page first.
        if (waiting_ == page) waiting_ = nullptr;
        const bool hadFocus = focusWidget() && page->isAncestorOf(focusWidget());
        if (hadFocus) focusWidget()->clearFocus();
        const QRect before = frameGeometry();
        pages_.removeAt(index);
        {
            const QSignalBlocker quiet(bar_);
            bar_->removeTab(index);
        }
        stack_->removeWidget(page);
        showIndex(bar_->currentIndex());
        fitPages(before);
        // The tab now in front takes the focus back where it had it.
        if (hadFocus && selected() && selected()->focusWidget()) selected()->focusWidget()->setFocus();
        titles_.remove(page);
        return flags_.take(page);
    }

    // A page destroyed while it was here: only its tab goes.
    void forget(QWidget* page) {
        const int index = int(pages_.indexOf(page));
        if (index < 0) return;
        pages_.removeAt(index);
        if (waiting_ == page) waiting_ = nullptr;
        flags_.remove(page);
        titles_.remove(page);
        {
            const QSignalBlocker quiet(bar_);
            bar_->removeTab(index);
        }
        // Once the page's own going is over: the stack still counts it until then.
        QMetaObject::invokeMethod(
            this, [this] { fitPages(frameGeometry()); }, Qt::QueuedConnection);
    }

    void select(QWidget* page) {
        // A prompt stays over the tab it asks about: another tab asked for comes in front once it is
        // answered, and until then the bar and the window both still show the prompt's tab.
        if (QDialog* sheet = page != selected() ? AssistWindow::shownSheet(this) : nullptr) {
            waiting_ = page;
            sheet->installEventFilter(this);
            return;
        }
        waiting_ = nullptr;
        const int index = int(pages_.indexOf(page));
        if (index >= 0) bar_->setCurrentIndex(index);
        showIndex(index);
    }

    void setTitle(QWidget* page, const QString& title) {
        const int index = int(pages_.indexOf(page));
        if (index < 0) return;
        titles_.insert(page, title);
        bar_->setTitle(index, title);
        if (page == selected()) setWindowTitle(title);
    }

    void step(int offset) {
        const int count = int(pages_.size());
        if (count < 2) return;
        select(pages_.at(((bar_->currentIndex() + offset) % count + count) % count));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && qobject_cast<QDialog*>(watched)) {
            watched->removeEventFilter(this);
            // Once the prompt's answer has been dealt with (it may close the tab it asked about).
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (waiting_ && pages_.contains(waiting_.data())) select(waiting_);
                },
                Qt::QueuedConnection);
        }
        return QWidget::eventFilter(watched, event);
    }
    void closeEvent(QCloseEvent* event) override {
        // The group window's close button is its selected page's.
        event->ignore();
        if (QWidget* page = selected()) host_.requestClose(page, true);
    }
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (host_.hints_ && winId() != hinted_) {
            hinted_ = winId();
            host_.hints_->showOnAllDesktops(hinted_);
        }
        // The window manager frames the window a moment after it shows: a frame planned without its title
        // bar (a page opened on the whole usable area) is brought inside the screen then.
        awaitingFrame_ = frameGeometry().size() == geometry().size();
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        fitOnceFramed();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        fitOnceFramed();
    }

private:
    // The group asks for the room its pages need (its bar scrolls its tabs). A page that needs more width
    // than the group has grows it to the left from its right edge (the side an Ask window opens at), within
    // its screen, as a window widened for the sidebar does; as such pages leave it gives back what they
    // took, unless its width was changed since. `before` is its frame before its pages changed.
    void fitPages(const QRect& before) {
        // The stack hears of a page that came or went only on its next layout pass: the window's least
        // size is to follow it now.
        stack_->updateGeometry();
        if (QLayout* rows = layout()) rows->activate();
        if (widened_ && before.width() != widened_->to) widened_.reset();
        QRect wanted = before;
        if (widened_) wanted.setLeft(wanted.right() + 1 - widened_->from);
        placeWindowFrame(*this, wanted, frameGeometry().size() - geometry().size());
        const int from = widened_ ? widened_->from : before.width();
        const int now = frameGeometry().width();
        widened_.reset();
        if (now > from) widened_ = Widening{from, now};
    }

    void fitOnceFramed() {
        if (!awaitingFrame_ || frameGeometry().size() == geometry().size()) return;
        awaitingFrame_ = false;
        ui::fitIntoScreen(*this, ui::Placement::kept);
    }

    void showIndex(int index) {
        if (index < 0 || index >= pages_.size()) return;
        QWidget* page = pages_.at(index);
        // The page's title as it last set it (its tab shows it literally, its "&" doubled).
        setWindowTitle(titles_.value(page));
        if (stack_->currentWidget() == page) return;
        stack_->setCurrentWidget(page);
        // The page now in front is the key one when its group is active, as a window made key would be.
        if (isActiveWindow()) {
            QEvent activation(QEvent::ActivationChange);
            QCoreApplication::sendEvent(page, &activation);
        }
    }

    AssistWindowTabHost& host_;
    AssistTabBar* bar_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QList<QWidget*> pages_;
    QHash<QWidget*, Qt::WindowFlags> flags_;
    // Each page's title as set, shown by the window while its tab is selected.
    QHash<QWidget*, QString> titles_;
    // The tab asked for while a prompt was shown: it comes in front when the prompt goes.
    QPointer<QWidget> waiting_;
    WId hinted_ = 0;
    bool awaitingFrame_ = false;
    // The outer width the group had before its pages widened it, and the width they widened it to.
    struct Widening {
        int from;
        int to;
    };
    std::optional<Widening> widened_;
};

namespace {

QWidget* widget(QObject* object) {
    return qobject_cast<QWidget*>(object);
}

// Whether the page was just presented and waits to be made key.
bool awaitsKey(const QWidget* page) {
    const auto* window = qobject_cast<const AssistWindow*>(page);
    return window && window->awaitingKey();
}

// Shows a window in place of one that was in sight (a group made of a page, or a page leaving its group):
// in front with the keyboard when the one it replaces had it (`key`, the window that had it before) or was
// just presented; otherwise where it is, the keyboard left where it is: with another window of ours (a
// setting changed there rearranges the Ask windows without taking it away), or with another program (a
// window shown quietly while the person works there).
void showInPlaceOf(QWidget* window, const QWidget* replaced, QWidget* key, bool presented) {
    if (presented || (key && (key == window || key == replaced))) {
        MenuWindowPresenter::present(window);
        return;
    }
    MenuWindowPresenter::shown(window);
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->show();
    window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    if (!key) return;
    // Without a window manager to honour that, a window shown takes the keyboard: it goes back at once.
    key->raise();
    key->activateWindow();
}

QSize decorationOf(const QWidget* window) {
    return window->frameGeometry().size() - window->geometry().size();
}

// A frame is the window's outer rectangle, its decoration included. A window not framed yet takes the
// decoration of the window it stands in for.
void placeFrame(QWidget* window, const QRect& frame, std::optional<QSize> like = std::nullopt) {
    placeWindowFrame(*window, frame, like.value_or(decorationOf(window)));
}

}  // namespace

AssistWindowTabHost::AssistWindowTabHost(platform::WindowHints* hints, QObject* parent)
    : QObject(parent), hints_(hints) {
    qApp->installEventFilter(this);
}

AssistWindowTabHost::~AssistWindowTabHost() {
    qApp->removeEventFilter(this);
    // The pages are their controllers': they leave before their groups go.
    const auto groups = std::move(groups_);
    groups_.clear();
    for (const auto& group : groups) {
        MenuWindowPresenter::dismissed(group.get());
        for (QWidget* page : QList<QWidget*>(group->pages())) giveBack(*group, page);
    }
}

QList<QWidget*> AssistWindowTabHost::groupWindows() const {
    QList<QWidget*> windows;
    for (const auto& group : groups_) windows.append(group.get());
    return windows;
}

AssistTabGroupWindow* AssistWindowTabHost::groupOf(const QObject* page) const {
    for (const auto& group : groups_) {
        for (const QWidget* member : group->pages())
            if (member == page) return group.get();
    }
    return nullptr;
}

QWidget* AssistWindowTabHost::topOf(QObject* page) const {
    if (AssistTabGroupWindow* group = groupOf(page)) return group;
    return widget(page);
}

// --- A page's window ----------------------------------------------------------------------------------

bool AssistWindowTabHost::isVisible(QObject* page) const {
    if (AssistTabGroupWindow* group = groupOf(page)) return group->isVisible() && group->selected() == page;
    const QWidget* alone = widget(page);
    return alone && alone->isVisible();
}

QRect AssistWindowTabHost::frame(QObject* page) const {
    const QWidget* top = topOf(page);
    return top ? top->frameGeometry() : QRect();
}

void AssistWindowTabHost::setFrame(QObject* page, const QRect& frame) {
    if (QWidget* top = topOf(page)) placeFrame(top, frame);
}

void AssistWindowTabHost::orderOut(QObject* page) {
    QWidget* alone = widget(page);
    if (!alone) return;
    if (groupOf(page)) detach(alone);
    alone->hide();
}

void AssistWindowTabHost::orderFront(QObject* page) {
    if (AssistTabGroupWindow* group = groupOf(page)) group->select(widget(page));
    QWidget* top = topOf(page);
    if (!top) return;
    if (!top->isVisible()) {
        top->setAttribute(Qt::WA_ShowWithoutActivating, true);
        top->show();
        top->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    top->raise();
}

void AssistWindowTabHost::present(QObject* page) {
    if (AssistTabGroupWindow* group = groupOf(page)) group->select(widget(page));
    // A group asking something keeps its prompt in front, with the keyboard: no key would reach it else.
    AssistWindow::presentWithSheet(topOf(page));
}

void AssistWindowTabHost::recordShown(QObject* page) {
    if (QWidget* top = topOf(page)) MenuWindowPresenter::shown(top);
}

void AssistWindowTabHost::release(QObject* page) {
    if (QWidget* top = topOf(page)) MenuWindowPresenter::dismissed(top);
}

void AssistWindowTabHost::orderBelow(QObject* page, QObject* window) {
    QWidget* above = widget(window);
    const bool wasKey = above && above->isActiveWindow();
    orderFront(page);
    if (!above) return;
    above->raise();
    if (wasKey) above->activateWindow();
}

QObject* AssistWindowTabHost::windowOf(QObject* page) const {
    return topOf(page);
}

// --- Tab groups -----------------------------------------------------------------------------------------

std::optional<QList<QObject*>> AssistWindowTabHost::tabGroup(QObject* page) const {
    const AssistTabGroupWindow* group = groupOf(page);
    if (!group) return std::nullopt;
    QList<QObject*> pages;
    for (QWidget* member : group->pages()) pages.append(member);
    return pages;
}

AssistTabGroupWindow* AssistWindowTabHost::makeGroup(QWidget* page) {
    const bool shown = page->isVisible();
    const bool presented = awaitsKey(page);
    const QRect frame = page->frameGeometry();
    const QSize decoration = decorationOf(page);
    const Qt::WindowFlags flags = page->windowFlags();
    auto group = std::make_unique<AssistTabGroupWindow>(*this);
    AssistTabGroupWindow* made = group.get();
    groups_.push_back(std::move(group));
    if (shown) MenuWindowPresenter::dismissed(page);
    made->insert(page, 0, flags);
    if (auto* window = qobject_cast<AssistWindow*>(page)) window->setTabHost(this);
    placeFrame(made, frame, decoration);
    if (shown) showInPlaceOf(made, page, QApplication::activeWindow(), presented);
    return made;
}

void AssistWindowTabHost::addTab(QObject* page, QObject* anchor) {
    QWidget* adding = widget(page);
    QWidget* anchorWidget = widget(anchor);
    if (!adding || !anchorWidget || adding == anchorWidget) return;
    AssistTabGroupWindow* group = groupOf(anchor);
    if (!group) group = makeGroup(anchorWidget);
    if (groupOf(page)) detach(adding);
    const bool shown = adding->isVisible();
    const bool presented = awaitsKey(adding);
    const Qt::WindowFlags flags = adding->windowFlags();
    if (shown) MenuWindowPresenter::dismissed(adding);
    group->insert(adding, int(group->pages().indexOf(anchorWidget)) + 1, flags);
    if (auto* window = qobject_cast<AssistWindow*>(adding)) window->setTabHost(this);
    if (shown && !group->isVisible()) {
        group->select(adding);
        showInPlaceOf(group, adding, QApplication::activeWindow(), presented);
    }
}

void AssistWindowTabHost::detach(QWidget* page) {
    AssistTabGroupWindow* group = groupOf(page);
    if (!group) return;
    giveBack(*group, page);
    dropIfEmpty(group);
}

void AssistWindowTabHost::giveBack(AssistTabGroupWindow& group, QWidget* page) {
    const QRect frame = group.frameGeometry();
    const Qt::WindowFlags flags = group.take(page);
    page->setParent(nullptr, flags | Qt::Window);
    renewAccessible(page);
    page->hide();
    placeFrame(page, frame, decorationOf(&group));
    if (auto* window = qobject_cast<AssistWindow*>(page)) window->setTabHost(nullptr);
}

void AssistWindowTabHost::dropIfEmpty(AssistTabGroupWindow* group) {
    if (!group->pages().isEmpty()) return;
    MenuWindowPresenter::dismissed(group);
    group->hide();
    const auto found = std::find_if(groups_.begin(), groups_.end(),
                                    [group](const auto& held) { return held.get() == group; });
    if (found == groups_.end()) return;
    // It may be inside one of its own signals (a tab's close button): it goes once that has returned.
    found->release()->deleteLater();
    groups_.erase(found);
}

void AssistWindowTabHost::removeFromGroup(QObject* page) {
    QWidget* leaving = widget(page);
    AssistTabGroupWindow* group = groupOf(page);
    if (!leaving || !group) return;
    const bool shown = group->isVisible() && group->selected() == leaving;
    // Asked before the group may go: its going could hand the keyboard on.
    QWidget* key = QApplication::activeWindow();
    detach(leaving);
    if (shown) showInPlaceOf(leaving, group, key, false);
}

void AssistWindowTabHost::selectTab(QObject* page) {
    if (AssistTabGroupWindow* group = groupOf(page)) group->select(widget(page));
}

bool AssistWindowTabHost::isSelectedTab(QObject* page) const {
    const AssistTabGroupWindow* group = groupOf(page);
    return !group || group->selected() == page;
}

bool AssistWindowTabHost::tabBarShown(QObject* page) const {
    return groupOf(page) != nullptr;
}

void AssistWindowTabHost::showTabBar(QObject* page) {
    if (QWidget* alone = widget(page); alone && !groupOf(page)) makeGroup(alone);
}

// --- The application's windows ------------------------------------------------------------------------

QObject* AssistWindowTabHost::keyWindow() const {
    return QApplication::activeWindow();
}

void AssistWindowTabHost::makeKey(QObject* window) {
    if (QWidget* key = widget(window)) {
        key->raise();
        key->activateWindow();
    }
}

QList<QObject*> AssistWindowTabHost::windowsFrontToBack() const {
    QList<QObject*> windows;
    const auto eligible = [](const QWidget* window) {
        return window && window->isWindow() && window->isVisible() &&
               !(window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip ||
                 window->windowType() == Qt::SplashScreen);
    };
    for (const QPointer<QWidget>& window : activated_) {
        if (eligible(window) && !windows.contains(window.data())) windows.append(window.data());
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (eligible(window) && !windows.contains(window)) windows.append(window);
    }
    return windows;
}

bool AssistWindowTabHost::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        if (QWidget* window = widget(watched); window && window->isWindow()) {
            activated_.removeIf([window](const QPointer<QWidget>& held) { return !held || held == window; });
            activated_.prepend(window);
        }
    }
    return false;
}

// --- What a grouped page hands over ---------------------------------------------------------------------

void AssistWindowTabHost::setPageTitle(QObject* page, const QString& title) {
    if (AssistTabGroupWindow* group = groupOf(page)) group->setTitle(widget(page), title);
}

void AssistWindowTabHost::closePage(QObject* page) {
    QWidget* closing = widget(page);
    if (!closing) return;
    detach(closing);
    closing->hide();
}

void AssistWindowTabHost::setPageMinimumSize(QObject* page, const QSize& size) {
    // The group window's layout takes its pages' minimum sizes.
    if (QWidget* sized = widget(page)) sized->setMinimumSize(size);
}

QScreen* AssistWindowTabHost::screen(QObject* page) const {
    const QWidget* top = topOf(page);
    return top ? top->screen() : nullptr;
}

void AssistWindowTabHost::requestClose(QWidget* page, bool fromWindowButton) {
    if (auto* window = qobject_cast<AssistWindow*>(page)) {
        // A close from the bar is a command like Close Tab; the group window's is the window button's.
        window->performClose(fromWindowButton ? nullptr : this);
        return;
    }
    closePage(page);
}

void AssistWindowTabHost::pageGone(QObject* page) {
    // Only its address is left: the widget is past its own destructor.
    AssistTabGroupWindow* group = groupOf(page);
    if (!group) return;
    group->forget(static_cast<QWidget*>(page));
    dropIfEmpty(group);
}

}  // namespace quenmar
