#pragma once

// The status item as a tray icon with the status menu. The glyph is drawn in the tray's colours, not the
// application's: the tray host's own foreground where it publishes one, else black on a light panel and
// white on a dark one as the tray's own background is seen beside the icon, else by the desktop's light or
// dark style; only when none is known does the application palette's text colour decide.

#include "app/shell/StatusItem.h"
#include "platform/Appearance.h"
#include "platform/TrayColors.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

namespace quenmar {

// What the tray glyph's colour follows; either may be missing. An item stops following one destroyed
// before it.
struct TrayGlyphColours {
    platform::TrayColors* tray = nullptr;
    platform::Appearance* appearance = nullptr;
};

class TrayStatusItem final : public QObject, public StatusItem {
    Q_OBJECT

public:
    explicit TrayStatusItem(StatusMenuActions actions, TrayGlyphColours colours = {},
                            QObject* parent = nullptr);
    ~TrayStatusItem() override;

    void setToolTip(const QString& text) override;
    void setBusy(bool busy) override;
    void setExtensionsVisible(bool visible) override;
    void setUpdateItem(const QString& title, bool visible) override;
    void popUp() override;

    // The actions the menu's items call from now on. The program shows its icon before the delegate that
    // acts exists.
    void setActions(StatusMenuActions actions);
    // Follows these colour sources in place of those given before, and repaints the glyph.
    void followColours(TrayGlyphColours colours);

    QMenu* menu() { return &menu_; }
    QSystemTrayIcon* trayIcon() { return &tray_; }
    bool busy() const { return busy_; }
    // The colour the glyph is drawn in now.
    QColor glyphColour() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Repaints the glyph now and looks at the tray again for a few seconds.
    void lookAtTray();
    void repaintGlyph();

    StatusMenuActions actions_;
    QPointer<platform::TrayColors> trayColours_;
    QPointer<platform::Appearance> appearance_;
    QMenu menu_;
    QSystemTrayIcon tray_;
    QAction* update_ = nullptr;
    QAction* extensions_ = nullptr;
    bool busy_ = false;
    QColor drawnColour_;
    bool drawnBusy_ = false;
    static constexpr int kLookInterval = 250;
    static constexpr int kLooks = 20;
    QTimer lookAgain_;
    int looks_ = 0;
};

}  // namespace quenmar
