#pragma once

// The tab host in memory: pages (any QObject) with their visibility, frame and group; groups as windows of
// their own (QObjects the host owns); other windows of the application added by tests; a key window and
// the front-to-back order. Every operation is recorded as one line in `calls` ("orderOut page2",
// "orderBelow page1 settings"), pages and windows named by their object names.

#include "app/assistwindow/AssistTabHost.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace quenmar::test {

class FakeAssistTabHost final : public AssistTabHost {
public:
    struct Page {
        bool visible = false;
        QRect frame;
        QString title;
        QSize minimumSize;
        bool recorded = false;
    };
    struct Group {
        std::unique_ptr<QObject> window;
        QList<QObject*> pages;
        QObject* selected = nullptr;
        bool visible = false;
        QRect frame;
    };

    // A window of the application outside the host (settings, history), shown at the front.
    QObject* addOtherWindow(const QString& name, bool key);

    std::map<QObject*, Page> pages;
    std::vector<std::unique_ptr<Group>> groups;
    std::vector<std::unique_ptr<QObject>> others;
    QObject* key = nullptr;
    QList<QObject*> front;
    QStringList calls;

    Page& page(QObject* page) { return pages[page]; }
    Group* groupOf(const QObject* page) const;
    QString nameOf(const QObject* object) const;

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
    QObject* keyWindow() const override { return key; }
    void makeKey(QObject* window) override;
    QList<QObject*> windowsFrontToBack() const override;
    void setPageTitle(QObject* page, const QString& title) override;
    void closePage(QObject* page) override;
    void setPageMinimumSize(QObject* page, const QSize& size) override;
    QScreen* screen(QObject*) const override { return nullptr; }

private:
    Group& makeGroup(QObject* page);
    void toFront(QObject* window);
    void dropEmpty();
};

}  // namespace quenmar::test
