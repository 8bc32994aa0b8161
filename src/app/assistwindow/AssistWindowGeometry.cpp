#include "app/assistwindow/AssistWindowGeometry.h"

#include <algorithm>
#include <cmath>

namespace quenmar::AssistWindowGeometry {

namespace {

constexpr double kMaximumMargin = 16;
constexpr double kWidthShare = 0.4;
constexpr double kLeastWidth = 460;
constexpr double kMostWidth = 760;
constexpr double kHeightShare = 0.86;
constexpr double kLeastHeight = 420;

// Halves away from zero.
int rounded(double value) {
    return int(std::round(value));
}

}  // namespace

QRect initialFrame(const QRect& visible) {
    const double visibleWidth = visible.width();
    const double visibleHeight = visible.height();
    double margin = std::min(visibleWidth, visibleHeight) / 10;
    margin = std::isnan(margin) ? 0 : std::clamp(margin, 0.0, kMaximumMargin);

    const double preferredWidth =
        std::min(std::max<double>(rounded(kWidthShare * visibleWidth), kLeastWidth), kMostWidth);
    const double width = std::min(visibleWidth - 2 * margin, preferredWidth);
    const double preferredHeight = std::max<double>(rounded(kHeightShare * visibleHeight), kLeastHeight);
    const double height = std::min(visibleHeight - 2 * margin, preferredHeight);

    const double x = visible.x() + visibleWidth - width - margin;
    const double y = visible.y() + rounded((visibleHeight - height) / 2);
    return {rounded(x), rounded(y), rounded(width), rounded(height)};
}

QRect constrained(const QRect& frame, const QRect& visible) {
    const int width = std::min(frame.width(), visible.width());
    const int height = std::min(frame.height(), visible.height());
    const int x = std::min(std::max(frame.x(), visible.x()), visible.x() + visible.width() - width);
    const int y = std::min(std::max(frame.y(), visible.y()), visible.y() + visible.height() - height);
    return {x, y, width, height};
}

QRect grownTo(const QRect& frame, const QSize& least) {
    QRect grown = frame;
    if (grown.width() < least.width()) grown.setLeft(grown.right() + 1 - least.width());
    if (grown.height() < least.height()) grown.setHeight(least.height());
    return grown;
}

}  // namespace quenmar::AssistWindowGeometry
