#pragma once

// The tab host of this desktop. A tab group is one top-level window of the host: a tab bar (always shown,
// closable tabs) over a stack of its pages' contents. A page outside a group is its own top-level window
// without a bar. Pages are the Assist windows (or any top-level widget); an Assist window that joins a
// group hands its window operations to the host until it leaves.
//
// Ordering one window below another: the window is shown without being activated, the other is raised,
// and it gets the focus back when it had it. This desktop tells no stacking order, so "front to back" is
// the order in which the windows were last activated, then the other shown windows.
//
// Construct it once, on the main thread, before the first page is grouped; it outlives no page it holds
// (it gives them back when it goes).

#include "app/assistwindow/AssistTabHost.h"
#include "platform/WindowHints.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QStackedWidget;
class QTabBar;

namespace quenmar {

class AssistTabGroupWindow;

class AssistWindowTabHost final : public QObject, public AssistTabHost {
    Q_OBJECT

public:
    explicit AssistWindowTabHost(platform::WindowHints* hints = nullptr, QObject* parent = nullptr);
    ~AssistWindowTabHost() override;

    // The group windows, for tests and pictures.
    QList<QWidget*> groupWindows() const;

    bool isVisible(QObject* page) const override;
    QRect frame(QObject* page) const override;
    void setFrame(QObject* page, const QRect& frame) override;
    void orderOut(QObject* page) override;
    void orderFront(QObject* page) override;
    void present(QObject* page) override;
    void recordShown(QObject* page) override;
    void release(QObject* page) override;
    void orderBelow(QObject* page, QObject* window) override;
    QObject* windowOf(QObject* page) const override;

    std::optional<QList<QObject*>> tabGroup(QObject* page) const override;
    void addTab(QObject* page, QObject* anchor) override;
    void removeFromGroup(QObject* page) override;
    void selectTab(QObject* page) override;
    bool isSelectedTab(QObject* page) const override;
    bool tabBarShown(QObject* page) const override;
    void showTabBar(QObject* page) override;

    QObject* keyWindow() const override;
    void makeKey(QObject* window) override;
    QList<QObject*> windowsFrontToBack() const override;

    void setPageTitle(QObject* page, const QString& title) override;
    void closePage(QObject* page) override;
    void setPageMinimumSize(QObject* page, const QSize& size) override;
    QScreen* screen(QObject* page) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class AssistTabGroupWindow;

    AssistTabGroupWindow* groupOf(const QObject* page) const;
    QWidget* topOf(QObject* page) const;
    // A group of its own for a page standing alone, at its frame, shown when the page was.
    AssistTabGroupWindow* makeGroup(QWidget* page);
    // Takes the page out of its group and gives it back as a window of its own (hidden).
    void detach(QWidget* page);
    void giveBack(AssistTabGroupWindow& group, QWidget* page);
    void dropIfEmpty(AssistTabGroupWindow* group);
    // The bar's close button, or the group window's: through the page's own close decision.
    void requestClose(QWidget* page, bool fromWindowButton);
    void pageGone(QObject* page);

    platform::WindowHints* hints_;
    std::vector<std::unique_ptr<AssistTabGroupWindow>> groups_;
    // Top-level windows, most recently activated first.
    QList<QPointer<QWidget>> activated_;
};

}  // namespace quenmar
