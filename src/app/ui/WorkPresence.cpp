/*
 * Takes a snapshot of the application's focus and one window's state, which userIsLooking then
 * judges.
 */
#include "app/ui/WorkPresence.h"

#include <QGuiApplication>
#include <QWindow>

namespace quenmar {

WorkPresence WorkPresence::current(const QWindow* window) {
    WorkPresence presence;
    presence.applicationActive = QGuiApplication::focusWindow() != nullptr;
    // The window fields keep their defaults, so userIsLooking is false even in an active
    // application.
    if (!window) return presence;
    presence.windowVisible = window->isVisible();
    presence.windowMiniaturized = (window->windowStates() & Qt::WindowMinimized) != 0;
    presence.windowOccluded = !window->isActive();
    return presence;
}

}  // namespace quenmar
