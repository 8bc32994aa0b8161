#pragma once

// The main menu as a menu bar on one of our windows, built from the delegate's description. Each bar
// rebuilds only when the description changed, so actions stay the same objects otherwise. A bar holds what
// acts on its window: the File menu (the tab commands and History) only on an Assist window.
//
// It is reached as on other Linux desktops' windows: Alt with a menu's underlined letter opens that menu,
// F10 opens the first one; the File and application menus' keys work anywhere in the window, the Edit keys
// belong to the focused field.

#include "app/shell/ApplicationMainMenu.h"
#include "app/shell/MenuValidation.h"

#include <QMenuBar>
#include <QPointer>

#include <functional>

namespace quenmar {

class MainMenuBar final : public QMenuBar {
    Q_OBJECT

public:
    struct Handlers {
        std::function<void(const QString& action)> perform;  // actions the delegate owns
        std::function<MenuItemState(const QString& action)> validate;
    };

    // With the File menu when `parent` is an Assist window.
    MainMenuBar(const ApplicationMainMenu& menu, Handlers handlers, QWidget* parent = nullptr);
    // With or without the File menu, whatever the window.
    MainMenuBar(const ApplicationMainMenu& menu, Handlers handlers, bool withFileMenu, QWidget* parent);

    // Builds the bar again from the description.
    void rebuild();

protected:
    bool event(QEvent* event) override;

private:
    class EchoedAltFilter;

    void openFirstMenu();
    // One of the bar's menus opens or closes: the filter of echoed Alt keys is there while any is open.
    void menuShown();
    void menuHidden(const QMenu* menu);
    void addEntry(QMenu* menu, const MenuEntry& entry);
    bool routeToFocus(const QString& action);
    void closeWindow(QAction* action);

    const ApplicationMainMenu& menu_;
    Handlers handlers_;
    bool withFileMenu_;
    QPointer<EchoedAltFilter> echoedAltFilter_;
};

}  // namespace quenmar
