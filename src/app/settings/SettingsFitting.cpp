// The window follows its content's height and stands on the pointer's screen: the fits that content
// changes ask for, the rule that it does not shrink under the user's hands while they type, and the
// placement when it opens.

#include "app/settings/SettingsWindowController.h"
#include "app/settings/SettingsWindowGeometry.h"

#include <cmath>

namespace quenmar {
namespace {

constexpr auto kDeferredFit = std::chrono::milliseconds(
    static_cast<long long>((SettingsWindowController::typingQuietPeriod + 0.1) * 1000));

bool sameSpot(const QPointF& a, const QPointF& b) {
    return std::abs(a.x() - b.x()) < 0.5 && std::abs(a.y() - b.y()) < 0.5;
}

}  // namespace

void SettingsWindowController::requestFit() {
    if (fitScheduled_) return;
    fitScheduled_ = true;
    delay_(std::chrono::milliseconds(0), this, [this] { fitWindowToContent(); });
}

bool SettingsWindowController::isEditingText() const {
    return view_->isEditingText() && lastTypedAt_ && clock_->now() - *lastTypedAt_ < typingQuietPeriod;
}

void SettingsWindowController::setFrame(const QRectF& frame) {
    placedFrame_ = frame;
    view_->setFrame(frame);
}

void SettingsWindowController::fitWindowToContent() {
    if (isFitting_) return;
    isFitting_ = true;
    fitScheduled_ = false;
    const QSizeF desired = view_->fittingFrameSize();
    if (desired.height() > 0) {
        const bool editing = isEditingText();
        const QRectF current = view_->frame();
        // While the user types the window keeps its top edge and centre, as if they had moved it.
        const QRectF frame = SettingsWindowGeometry::placement(desired, current, screens_.visibleFrames(),
                                                               userMovedWindow_ || editing)
                                 .frame;
        if (editing && frame.height() < current.height() - 0.5) {
            // A shrink waits until the typing has stopped; growing never waits.
            fitDeferredForTyping_ = true;
            delay_(kDeferredFit, this, [this] {
                if (fitDeferredForTyping_) requestFit();
            });
            isFitting_ = false;
            return;
        }
        fitDeferredForTyping_ = false;
        if (frame != current) setFrame(frame);
    }
    isFitting_ = false;
}

void SettingsWindowController::placeForOpening() {
    if (view_->isVisible() && userMovedWindow_) {
        fitWindowToContent();
        return;
    }
    userMovedWindow_ = false;
    const QSizeF desired = view_->fittingFrameSize();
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
    const QRectF frame = SettingsWindowGeometry::placement(desired, start, {*target}, false).frame;
    isFitting_ = true;
    setFrame(frame);
    isFitting_ = false;
}

// Qt reports every move, the window manager's and the user's alike: one that does not end where the window
// was put is the user's.
void SettingsWindowController::windowMoved() {
    if (isFitting_ || !view_->isVisible()) return;
    if (placedFrame_ && sameSpot(view_->frame().topLeft(), placedFrame_->topLeft())) return;
    userMovedWindow_ = true;
}

}  // namespace quenmar
