#include "app/assistwindow/views/AssistMenuPlacement.h"

#include "app/assistwindow/core/AssistChips.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>

namespace quenmar::AssistMenuPlacement {

namespace {

QPoint placeFor(const QMenu& menu, const QWidget& from) {
    const QScreen* screen = from.screen() ? from.screen() : QGuiApplication::primaryScreen();
    if (!screen) return from.mapToGlobal(QPoint(0, from.height() + 2));
    const QRectF anchor(from.mapToGlobal(QPoint(0, 0)), from.size());
    return topLeft(anchor, menu.sizeHint().height(), screen->availableGeometry()).toPoint();
}

}  // namespace

void popUp(QMenu& menu, QWidget& from) {
    // The controls take the focus by keyboard only: one that has it was pressed from the keyboard, which
    // then goes on in the menu from its first entry.
    const bool fromKeyboard = from.hasFocus();
    menu.popup(placeFor(menu, from));
    if (!fromKeyboard) return;
    for (QAction* action : menu.actions()) {
        if (action->isEnabled() && action->isVisible() && !action->isSeparator()) {
            menu.setActiveAction(action);
            break;
        }
    }
}

}  // namespace quenmar::AssistMenuPlacement
