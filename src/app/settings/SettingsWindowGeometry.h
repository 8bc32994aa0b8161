#pragma once

// Where the settings window stands, as arithmetic over rectangles in Qt's coordinates (y grows downwards, so
// a window's top edge is its minimum y): the screen a frame belongs to, and the frame for a desired size,
// centred on that screen's usable area or, once the user has moved the window, keeping its top edge and
// horizontal centre; always inside the usable area and never larger. Pure.

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace quenmar::SettingsWindowGeometry {

struct Placement {
    QRectF frame;
    bool operator==(const Placement&) const = default;
};

// Halves away from zero: 100.5 gives 101, -100.5 gives -101.
double rounded(double value);

// The usable area of the screen the frame overlaps most (the earlier screen on a tie); for a frame on no
// screen the only one, or the one whose centre is nearest. None without screens.
std::optional<QRectF> display(const QRectF& frame, const QList<QRectF>& visibleFrames);

// The frame for `desired`; the current frame itself when the result is within half a point of it.
Placement placement(const QSizeF& desired, const QRectF& current, const QList<QRectF>& visibleFrames,
                    bool userMoved);

}  // namespace quenmar::SettingsWindowGeometry
