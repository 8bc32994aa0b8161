#include "app/ui/views/WindowFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quenmar::ui {

void fitIntoScreen(QWidget& window, Placement placement) {
    const QWidget* parent = placement == Placement::overParent && window.parentWidget()
                                ? window.parentWidget()->window()
                                : nullptr;
    // A sheet stands on its parent's screen.
    const QScreen* screen = parent ? parent->screen() : window.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize decoration = window.frameGeometry().size() - window.geometry().size();
    window.resize(window.size().boundedTo(area.size() - decoration));
    QRect frame = window.frameGeometry();
    if (placement == Placement::centred || (placement == Placement::overParent && !parent)) {
        frame.moveCenter(area.center());
    } else {
        if (parent) frame.moveCenter(parent->frameGeometry().center());
        frame.moveLeft(
            std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width() + 1)));
        frame.moveTop(
            std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
    }
    if (frame.topLeft() != window.frameGeometry().topLeft()) window.move(frame.topLeft());
}

}  // namespace quenmar::ui
