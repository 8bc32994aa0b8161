#pragma once

// The windows of the Assist conversations as the conversations arrange them. This desktop has no window
// tabs, so a host of our own keeps them. A conversation's window is a page here, named by its window
// object (AssistWindowView::windowObject()). A page either stands alone, a window of its own without a tab
// bar (tabs off, a standalone window, the side layout), or belongs to a tab group: one window of the host
// with a tab bar over the contents of its pages. Window operations on a grouped page act on its group's
// window; a group's window shows its selected page.
//
// While a page belongs to a group, the page hands its own window operations (title, present, close...) to
// the host as well. A page belongs to its controller, never to the host: a host that parents pages gives
// them back (setParent(nullptr)) before it lets them go or goes itself. "Windows" here are the application's
// top-level windows: a group's, a page standing alone, or any other one (settings, history). Main thread
// only. The real host is AssistWindowTabHost (views); tests use FakeAssistTabHost.

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QObject;
class QScreen;

namespace quenmar {

class AssistTabHost {
public:
    virtual ~AssistTabHost() = default;

    // --- A page's window ------------------------------------------------------------------------------
    // Shown and, in a group, the group's selected page.
    virtual bool isVisible(QObject* page) const = 0;
    virtual QRect frame(QObject* page) const = 0;
    virtual void setFrame(QObject* page, const QRect& frame) = 0;
    // Hidden; a grouped page leaves its group.
    virtual void orderOut(QObject* page) = 0;
    // Shown and raised without being made key.
    virtual void orderFront(QObject* page) = 0;
    // Brought on screen the way every window is presented: counted among the windows shown, raised and
    // made key; a grouped page becomes its group's selected page.
    virtual void present(QObject* page) = 0;
    // Counted among the windows shown, without being shown or raised.
    virtual void recordShown(QObject* page) = 0;
    // No longer counted among the windows shown.
    virtual void release(QObject* page) = 0;
    // Shown directly below `window` (one of ours) without taking its key status away.
    virtual void orderBelow(QObject* page, QObject* window) = 0;
    // The top-level window the page is seen in.
    virtual QObject* windowOf(QObject* page) const = 0;

    // --- Tab groups -------------------------------------------------------------------------------------
    // The pages of the page's group in tab order; none for a page standing alone.
    virtual std::optional<QList<QObject*>> tabGroup(QObject* page) const = 0;
    // Puts `page` into `anchor`'s group right after it; an anchor standing alone gets a group of its own
    // first, at its frame. The group is shown when either of them was.
    virtual void addTab(QObject* page, QObject* anchor) = 0;
    // The page stands alone again at its group's frame: shown when it was the selected page of a shown
    // group, hidden otherwise. A group left empty goes.
    virtual void removeFromGroup(QObject* page) = 0;
    virtual void selectTab(QObject* page) = 0;
    // True for the selected page of a group and for a page standing alone.
    virtual bool isSelectedTab(QObject* page) const = 0;
    virtual bool tabBarShown(QObject* page) const = 0;
    // A page standing alone gets a group of its own, so the bar shows even with one tab.
    virtual void showTabBar(QObject* page) = 0;

    // --- The application's windows ----------------------------------------------------------------------
    // The window that has the keyboard focus; none when the application is not active.
    virtual QObject* keyWindow() const = 0;
    virtual void makeKey(QObject* window) = 0;
    // The shown windows that can become key, front to back.
    virtual QList<QObject*> windowsFrontToBack() const = 0;

    // --- What a grouped page hands over -----------------------------------------------------------------
    virtual void setPageTitle(QObject* page, const QString& title) = 0;
    // The page leaves its group and is hidden, without asking anyone.
    virtual void closePage(QObject* page) = 0;
    virtual void setPageMinimumSize(QObject* page, const QSize& size) = 0;
    virtual QScreen* screen(QObject* page) const = 0;
};

}  // namespace quenmar
