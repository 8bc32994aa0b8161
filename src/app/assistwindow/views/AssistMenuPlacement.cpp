#include "app/assistwindow/views/AssistMenuPlacement.h"

#include "app/assistwindow/core/AssistChips.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>

namespace quenmar::AssistMenuPlacement {

void popUp(QMenu& menu, QWidget& from) {
    QScreen* screen = from.screen() ? from.screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        menu.popup(from.mapToGlobal(QPoint(0, from.height() + 2)));
        return;
    }
    const QRectF anchor(from.mapToGlobal(QPoint(0, 0)), from.size());
    const QPointF point = topLeft(anchor, menu.sizeHint().height(), screen->availableGeometry());
    menu.popup(point.toPoint());
}

}  // namespace quenmar::AssistMenuPlacement
