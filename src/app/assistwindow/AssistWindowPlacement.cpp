// Where the window opens: at the right edge of the screen the pointer is on, the sidebar window's frame,
// or the whole usable area when the Dock icon opened it; and how it is kept on its screen when screens
// change.

#include "app/assistwindow/AssistWindowController.h"

#include "app/assistwindow/AssistWindowGeometry.h"
#include "app/ui/Fonts.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace quenmar {

namespace {

constexpr int kSidebarWidth = 190;

}  // namespace

void AssistWindowController::positionAtRightEdge() {
    const QPoint pointer = screens_.pointer();
    std::optional<AssistScreens::Screen> screen;
    for (const AssistScreens::Screen& candidate : screens_.screens()) {
        if (candidate.frame.contains(pointer)) {
            screen = candidate;
            break;
        }
    }
    if (!screen) screen = screens_.mainScreen();
    if (!screen) return;
    // Placed once: the user's moves are kept, and a tab takes its group's frame.
    if (window_->isShown() || window_->tabGroupSize() > 1) return;

    const QRect visible = screen->available;
    const QSize least = minimumSizeOn(visible.size());
    window_->setWindowMinimumSize(least);
    if (sidebarFrameProvider) {
        if (const std::optional<QRect> frame = sidebarFrameProvider()) {
            window_->setFrame(*frame);
            openedFromDock = false;
            return;
        }
    }
    QRect frame = openedFromDock ? visible : AssistWindowGeometry::initialFrame(visible);
    if (usesSidebar_ && !openedFromDock) {
        // Widened to the left, making room for the sidebar (as wide as the desktop's text makes it).
        const int width = std::min(frame.width() + ui::scaled(kSidebarWidth), visible.width());
        const int x = std::max(visible.x(), frame.x() + frame.width() - width);
        frame = QRect(x, frame.y(), width, frame.height());
    }
    // Never narrower or shorter than the window may be (its least size grows with the desktop's text),
    // widened to the left from the same right edge, and kept on the screen.
    window_->setFrame(
        AssistWindowGeometry::constrained(AssistWindowGeometry::grownTo(frame, least), visible));
    openedFromDock = false;
}

void AssistWindowController::keepInsideScreen() {
    const std::optional<QRect> visible = window_->screenAvailableGeometry();
    if (!visible) return;
    window_->setWindowMinimumSize(minimumSizeOn(visible->size()));
    const QRect frame = window_->frame();
    const QRect inside = AssistWindowGeometry::constrained(frame, *visible);
    if (inside != frame) window_->setFrame(inside);
}

void AssistWindowController::windowDidChangeScreen() {
    keepInsideScreen();
}

// A frame planned before the window manager added its title bar and borders may reach past the screen
// (a window opened on the whole usable area): it is brought inside once they are known.
void AssistWindowController::windowFramed() {
    keepInsideScreen();
}

void AssistWindowController::screenParametersChanged() {
    keepInsideScreen();
}

void AssistWindowController::observeScreens() {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) return;
    const auto watch = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, &AssistWindowController::screenParametersChanged);
        connect(screen, &QScreen::availableGeometryChanged, this,
                &AssistWindowController::screenParametersChanged);
    };
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    connect(application, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
        watch(screen);
        screenParametersChanged();
    });
    connect(application, &QGuiApplication::screenRemoved, this,
            &AssistWindowController::screenParametersChanged);
    connect(application, &QGuiApplication::primaryScreenChanged, this,
            &AssistWindowController::screenParametersChanged);
}

}  // namespace quenmar
