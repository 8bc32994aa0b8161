/*
 * Picks the screen a window frame belongs to and works out the frame a desired size gets there.
 * placement asks display for the usable area, shrinks the size to fit it, chooses an origin and
 * then clamps that origin into the area. The functions keep no state, so equal arguments give
 * equal frames.
 */
#include "app/settings/SettingsWindowGeometry.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace quenmar::SettingsWindowGeometry {
namespace {

double overlap(const QRectF& a, const QRectF& b) {
    const QRectF common = a.intersected(b);
    return common.isEmpty() ? 0.0 : common.width() * common.height();
}

double centreDistance(const QRectF& a, const QRectF& b) {
    return QLineF(a.center(), b.center()).length();
}

}  // namespace

double rounded(double value) {
    return std::round(value);
}

std::optional<QRectF> display(const QRectF& frame, const QList<QRectF>& visibleFrames) {
    if (visibleFrames.isEmpty()) return std::nullopt;
    QRectF held = visibleFrames.first();
    for (const QRectF& candidate : visibleFrames.mid(1)) {
        if (overlap(candidate, frame) > overlap(held, frame)) held = candidate;
    }
    if (overlap(held, frame) > 0) return held;
    held = visibleFrames.first();
    for (const QRectF& candidate : visibleFrames.mid(1)) {
        // The strict comparison leaves the earlier of two equally near screens in place.
        if (centreDistance(candidate, frame) < centreDistance(held, frame)) held = candidate;
    }
    return held;
}

Placement placement(const QSizeF& desired, const QRectF& current, const QList<QRectF>& visibleFrames,
                    bool userMoved) {
    const std::optional<QRectF> screen = display(current, visibleFrames);
    if (!screen) {
        // No screen at all: the desired size, keeping the top edge and the horizontal centre.
        return {QRectF(rounded(current.center().x() - desired.width() / 2), current.top(), desired.width(),
                       desired.height())};
    }
    const QRectF& usable = *screen;
    const double width = std::min(desired.width(), usable.width());
    const double height = std::min(desired.height(), usable.height());
    double x = 0;
    double y = 0;
    if (userMoved) {
        // Resizing happens around the horizontal centre: a frame from x 100 to 700 has its centre
        // at 400, so a width of 500 starts at 150.
        x = rounded(current.center().x() - width / 2);
        y = current.top();
    } else {
        x = rounded(usable.center().x() - width / 2);
        y = rounded(usable.center().y() - height / 2);
    }
    // The width was cut to the usable width above, so the right-hand limit is never left of the
    // left edge. In an area from 0 to 1000, a 600 wide frame at 700 moves to 400.
    x = std::min(std::max(x, usable.left()), usable.right() - width);
    // The top edge is kept inside above all, so the bottom gives way first.
    y = std::max(std::min(y, usable.bottom() - height), usable.top());
    const QRectF result(x, y, width, height);
    const auto near = [](double a, double b) { return std::abs(a - b) < 0.5; };
    if (near(x, current.x()) && near(y, current.y()) && near(width, current.width()) &&
        near(height, current.height())) {
        return {current};
    }
    return {result};
}

}  // namespace quenmar::SettingsWindowGeometry
