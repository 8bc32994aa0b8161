// The window's one size and its place: chosen when it opens to show the tallest of its tabs whole, as far as
// the pointer's screen allows, centred there, and kept while it stays open, so that neither a tab, a pane
// nor a row coming or going moves the tab bar under the pointer.

#include "app/settings/SettingsWindowController.h"
#include "app/settings/SettingsWindowGeometry.h"

#include <cmath>

namespace quenmar {
namespace {

bool sameSpot(const QPointF& a, const QPointF& b) {
    return std::abs(a.x() - b.x()) < 0.5 && std::abs(a.y() - b.y()) < 0.5;
}

}  // namespace

void SettingsWindowController::setFrame(const QRectF& frame) {
    placedFrame_ = frame;
    isPlacing_ = true;
    view_->setFrame(frame);
    isPlacing_ = false;
}

void SettingsWindowController::placeForOpening() {
    if (!view_->isVisible()) {
        placeMeasured();
        return;
    }
    // An open window keeps its size, and its place once the user has moved it.
    if (userMovedWindow_) return;
    const QSizeF kept = view_->frame().size();
    if (const std::optional<QRectF> target = screens_.pointerVisibleFrame()) {
        const QRectF start(target->center().x() - kept.width() * 0.5,
                           target->center().y() - kept.height() * 0.5, kept.width(), kept.height());
        const QRectF frame = SettingsWindowGeometry::placement(kept, start, {*target}, false).frame;
        if (frame != view_->frame()) setFrame(frame);
    }
}

void SettingsWindowController::placeMeasured() {
    userMovedWindow_ = false;
    const QSizeF desired = view_->largestFrameSize();
    std::optional<QRectF> target = desired.height() > 0 ? screens_.pointerVisibleFrame() : std::nullopt;
    if (desired.height() > 0 && !target) {
        const QList<QRectF> all = screens_.visibleFrames();
        if (!all.isEmpty()) target = all.first();
    }
    if (!target) {
        view_->centre();
        placedFrame_ = view_->frame();
        return;
    }
    const QRectF start(target->center().x() - desired.width() * 0.5,
                       target->center().y() - desired.height() * 0.5, desired.width(), desired.height());
    setFrame(SettingsWindowGeometry::placement(desired, start, {*target}, false).frame);
}

// The frame given at the opening did not count the title bar the window manager adds: measured again with
// it, once, before the user can have moved the window.
void SettingsWindowController::frameMarginsChanged() {
    if (!userMovedWindow_) placeMeasured();
}

// Qt reports every move, the window manager's and the user's alike: one that does not end where the window
// was put is the user's.
void SettingsWindowController::windowMoved() {
    if (isPlacing_ || !view_->isVisible()) return;
    if (placedFrame_ && sameSpot(view_->frame().topLeft(), placedFrame_->topLeft())) return;
    userMovedWindow_ = true;
}

}  // namespace quenmar
