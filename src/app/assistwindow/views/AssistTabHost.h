#pragma once

// A window that holds Assist windows as its pages (tabs, or the sidebar's list). While a host holds an
// Assist window, the window's operations act on its page in the host instead of on a window of its own.
// A page belongs to its controller, never to the host: a host that parents pages gives them back
// (setParent(nullptr)) before it lets them go or goes itself.

#include "app/assistwindow/AssistWindowView.h"

#include <QRect>
#include <QSize>
#include <QString>

class QScreen;
class QWidget;

namespace quenmar {

class AssistWindow;

class AssistTabHost {
public:
    virtual ~AssistTabHost() = default;

    virtual void setPageTitle(AssistWindow& page, const QString& title) = 0;
    virtual bool isPageShown(const AssistWindow& page) const = 0;
    // The page is selected and the host shown, raised and activated.
    virtual void presentPage(AssistWindow& page) = 0;
    virtual void orderPageOut(AssistWindow& page) = 0;
    // The page leaves the host; the page tells its controller that it closed.
    virtual void closePage(AssistWindow& page) = 0;
    // The page no longer counts among the windows shown.
    virtual void releasePage(AssistWindow& page) = 0;
    virtual void setPageMinimumSize(AssistWindow& page, const QSize& size) = 0;
    // The host's frame and screen, and the number of pages in the page's group.
    virtual QRect frame(const AssistWindow& page) const = 0;
    virtual QScreen* screen(const AssistWindow& page) const = 0;
    virtual int tabGroupSize(const AssistWindow& page) const = 0;
    // The window sheets go on.
    virtual QWidget* hostWindow(const AssistWindow& page) const = 0;
};

}  // namespace quenmar
