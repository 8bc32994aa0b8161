#pragma once

// The status item as a tray icon with the status menu.

#include "app/shell/StatusItem.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

namespace quenmar {

class TrayStatusItem final : public QObject, public StatusItem {
    Q_OBJECT

public:
    explicit TrayStatusItem(StatusMenuActions actions, QObject* parent = nullptr);
    ~TrayStatusItem() override;

    void setToolTip(const QString& text) override;
    void setBusy(bool busy) override;
    void setExtensionsVisible(bool visible) override;
    void setUpdateItem(const QString& title, bool visible) override;
    void popUp() override;

    QMenu* menu() { return &menu_; }
    QSystemTrayIcon* trayIcon() { return &tray_; }
    bool busy() const { return busy_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void repaintGlyph();

    StatusMenuActions actions_;
    QMenu menu_;
    QSystemTrayIcon tray_;
    QAction* update_ = nullptr;
    QAction* extensions_ = nullptr;
    bool busy_ = false;
};

}  // namespace quenmar
