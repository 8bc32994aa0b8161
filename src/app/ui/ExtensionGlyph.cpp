/*
 * Draws small line pictures as vector paths and wraps them in icons that paint themselves on
 * demand. A word is looked up in one static table, the result picks a draw function, and that
 * function works on a Canvas holding the painter, the rect and the colours taken from the palette.
 * The table is filled through useDrawings; until then each word gets the cylinder. Later shapes
 * lie over earlier ones, so the order of calls inside a draw function decides what hides what.
 */
#include "app/ui/ExtensionGlyph.h"

#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

namespace quenmar::ui::ExtensionGlyph {

namespace {

// The drawings are written in fractions of the rect with y growing upwards; the canvas maps them into the
// painter's y-down rect and paints with the glyph's three colours.
class Canvas {
public:
    Canvas(QPainter& painter, const QRectF& rect, const QPalette& palette)
        : painter_(painter),
          rect_(rect),
          accent_(strokeColour(palette)),
          window_(palette.color(QPalette::Window)),
          tint_(accent_) {
        // At 16% whatever lies beneath still shows through, which is why masked() lays down the
        // opaque window colour first.
        tint_.setAlphaF(0.16f);
    }

    qreal width() const { return rect_.width(); }
    qreal height() const { return rect_.height(); }
    // The base line width.
    qreal w() const { return 0.04 * rect_.width(); }
    const QColor& accent() const { return accent_; }

    // A point given in fractions of the rect, y up.
    QPointF at(qreal x, qreal y) const { return atPixels(x * width(), y * height()); }
    // A point given in pixels from the rect's bottom-left corner, y up.
    QPointF atPixels(qreal x, qreal y) const { return {rect_.left() + x, rect_.bottom() - y}; }
    // A rect whose bottom-left corner and size are fractions of the rect.
    QRectF box(qreal x, qreal y, qreal boxWidth, qreal boxHeight) const {
        return pixelBox(x * width(), y * height(), boxWidth * width(), boxHeight * height());
    }
    // A square whose side is a fraction of the width.
    QRectF square(qreal x, qreal y, qreal side) const {
        return pixelBox(x * width(), y * height(), side * width(), side * width());
    }
    // QRectF starts at its top-left corner, so the box's height comes off as well. In a 100-pixel
    // rect at the origin, y 20 with height 30 gives a top of 50 and a bottom of 80.
    QRectF pixelBox(qreal x, qreal y, qreal boxWidth, qreal boxHeight) const {
        return {rect_.left() + x, rect_.bottom() - y - boxHeight, boxWidth, boxHeight};
    }

    // The radius is a fraction of the width on both axes, so corners stay circular when the rect
    // is not square.
    QPainterPath roundedBox(qreal x, qreal y, qreal boxWidth, qreal boxHeight, qreal radius) const {
        QPainterPath path;
        path.addRoundedRect(box(x, y, boxWidth, boxHeight), radius * width(), radius * width());
        return path;
    }
    static QPainterPath oval(const QRectF& bounds) {
        QPainterPath path;
        path.addEllipse(bounds);
        return path;
    }
    QPainterPath polyline(std::initializer_list<std::pair<qreal, qreal>> points, bool closed = false) const {
        QPainterPath path;
        bool first = true;
        for (const auto& [x, y] : points) {
            if (first) {
                // An empty QPainterPath starts at (0, 0); without this move the first line would
                // come from the painter's origin.
                path.moveTo(at(x, y));
            } else {
                path.lineTo(at(x, y));
            }
            first = false;
        }
        if (closed) path.closeSubpath();
        return path;
    }
    // A cubic segment to (x, y) with control points (ax, ay) and (bx, by), all fractions.
    void curve(QPainterPath& path, qreal x, qreal y, qreal ax, qreal ay, qreal bx, qreal by) const {
        // The end point comes first in this method's arguments but last in cubicTo. The segment
        // starts at the path's current position, so a path needs its starting point before the
        // first call.
        path.cubicTo(at(ax, ay), at(bx, by), at(x, y));
    }

    void stroke(const QPainterPath& path, qreal lineWidth, Qt::PenCapStyle cap = Qt::FlatCap,
                Qt::PenJoinStyle join = Qt::MiterJoin, const QColor* colour = nullptr) {
        painter_.strokePath(path, QPen(colour ? *colour : accent_, lineWidth, Qt::SolidLine, cap, join));
    }
    // An open path is filled as if it were closed, but its stroke leaves the gap open. The
    // dolphin's fin and the cylinder's side depend on this.
    void fillAndStroke(const QPainterPath& path, qreal lineWidth, Qt::PenJoinStyle join = Qt::MiterJoin) {
        painter_.fillPath(path, tint_);
        stroke(path, lineWidth, Qt::FlatCap, join);
    }
    // Hides what lies under it: the window colour, then the tint, then the stroke.
    void masked(const QPainterPath& path, qreal lineWidth, Qt::PenJoinStyle join = Qt::MiterJoin) {
        painter_.fillPath(path, window_);
        fillAndStroke(path, lineWidth, join);
    }
    void dot(const QPainterPath& path) { painter_.fillPath(path, accent_); }
    void fill(const QPainterPath& path, const QColor& colour) { painter_.fillPath(path, colour); }

    QPainter& painter() { return painter_; }

private:
    // Borrowed: the canvas lives only as long as one call of paint().
    QPainter& painter_;
    QRectF rect_;
    // Must stay declared before tint_, which copies it: members are initialised in the order of
    // their declaration.
    QColor accent_;
    QColor window_;
    QColor tint_;
};

// Undoes the sRGB curve of each channel, then weighs the channels by how bright they look. The
// weights add up to 1, so black gives 0 and white 1. Alpha is ignored.
double relativeLuminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// Mixes channel by channel in sRGB: share 0 gives `from`, share 1 gives `to`. The result is opaque
// whatever the alpha of the two.
QColor mixed(const QColor& from, const QColor& to, double share) {
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * share),
                            float(a.greenF() + (b.greenF() - a.greenF()) * share),
                            float(a.blueF() + (b.blueF() - a.blueF()) * share));
}

constexpr Qt::PenCapStyle kRound = Qt::RoundCap;
constexpr Qt::PenJoinStyle kRoundJoin = Qt::RoundJoin;

// Built from back to front. The large oval covers the parts of the legs and tail that reach into
// it; the tail, for one, starts at (0.12, 0.56), just inside its edge. The next oval covers part
// of the large one, and the last covers parts of both.
void drawElephant(Canvas& c) {
    const qreal w = c.w();
    for (qreal x : {0.18, 0.30, 0.48, 0.58}) c.masked(c.roundedBox(x, 0.14, 0.09, 0.24, 0.03), w, kRoundJoin);
    QPainterPath tail(c.at(0.12, 0.56));
    c.curve(tail, 0.06, 0.40, 0.07, 0.54, 0.06, 0.46);
    c.stroke(tail, w, kRound);
    c.masked(Canvas::oval(c.box(0.10, 0.28, 0.60, 0.44)), w, kRoundJoin);
    c.masked(Canvas::oval(c.box(0.56, 0.46, 0.32, 0.32)), w, kRoundJoin);
    QPainterPath trunk(c.at(0.84, 0.54));
    c.curve(trunk, 0.86, 0.20, 0.90, 0.42, 0.84, 0.30);
    c.curve(trunk, 0.95, 0.24, 0.88, 0.12, 0.96, 0.16);
    // Stroked after the oval it starts in, so its thick round end lies on top instead of being
    // masked.
    c.stroke(trunk, 2.2 * w, kRound);
    c.masked(Canvas::oval(c.box(0.50, 0.40, 0.20, 0.34)), w, kRoundJoin);
    c.dot(Canvas::oval(c.square(0.76, 0.64, 0.05)));
}

void drawDolphin(Canvas& c) {
    const qreal w = c.w();
    QPainterPath body(c.at(0.20, 0.36));
    c.curve(body, 0.80, 0.62, 0.30, 0.74, 0.62, 0.84);
    body.lineTo(c.at(0.92, 0.58));
    c.curve(body, 0.78, 0.52, 0.88, 0.54, 0.82, 0.52);
    c.curve(body, 0.26, 0.32, 0.60, 0.50, 0.38, 0.36);
    body.closeSubpath();
    c.fillAndStroke(body, w, kRoundJoin);
    // Left open, so the base from (0.58, 0.75) back to (0.46, 0.72) gets no line of its own. The
    // body's outline passes close by, at about (0.47, 0.715), and serves as the edge.
    c.fillAndStroke(c.polyline({{0.46, 0.72}, {0.40, 0.88}, {0.58, 0.75}}), w, kRoundJoin);
    c.fillAndStroke(c.polyline({{0.23, 0.34}, {0.06, 0.40}, {0.14, 0.30}, {0.10, 0.16}}, true), w,
                    kRoundJoin);
    c.dot(Canvas::oval(c.square(0.72, 0.60, 0.05)));
    QPainterPath wave(c.at(0.10, 0.12));
    c.curve(wave, 0.50, 0.12, 0.22, 0.20, 0.38, 0.04);
    // The first control point mirrors the previous one about the joint at (0.50, 0.12): (0.38,
    // 0.04) becomes (0.62, 0.20). Moving one without the other puts a kink in the wave.
    c.curve(wave, 0.90, 0.12, 0.62, 0.20, 0.78, 0.04);
    c.stroke(wave, 0.8 * w, kRound);
}

void drawSearchIndex(Canvas& c) {
    const qreal w = c.w();
    c.fillAndStroke(c.roundedBox(0.14, 0.18, 0.50, 0.66, 0.06), w);
    QPainterPath lines;
    // The first element names the pair type and the bare braces after it take that type, so
    // whichever element comes first has to spell it out.
    for (const auto& [end, y] : {std::pair{0.56, 0.70}, {0.48, 0.56}, {0.52, 0.42}}) {
        lines.moveTo(c.at(0.22, y));
        lines.lineTo(c.at(end, y));
    }
    c.stroke(lines, w, kRound);
    const qreal radius = 0.17 * c.width();
    const QRectF lens = c.pixelBox(0.46 * c.width(), 0.24 * c.height(), 2 * radius, 2 * radius);
    // Masked, because the lowest text line ends at 0.52 while the lens begins at 0.46: the line
    // must stop at the lens's edge.
    c.masked(Canvas::oval(lens), 1.2 * w);
    // The handle leaves the lens at 45 degrees down and to the right (y up: minus).
    QPainterPath handle(lens.center() + QPointF(0.72 * radius, 0.72 * radius));
    // The start was added in painter coordinates, where a positive y points down. 0.72 of the
    // radius on both axes is 1.02 radii along the diagonal, so the handle starts just at the rim.
    handle.lineTo(c.at(0.90, 0.10));
    c.stroke(handle, 2 * w, kRound);
}

void drawFlame(Canvas& c) {
    const qreal w = c.w();
    // Fractions of the rect inset by 0.24 of its width at the sides and 0.08 of its height above and below.
    const auto inner = [&](qreal x, qreal y) { return c.at(0.24 + x * 0.52, 0.08 + y * 0.84); };
    // Takes its arguments in the order of Canvas::curve, but in fractions of the inset rect:
    // (0.38, 1.00) lands at about (0.44, 0.92) of the whole.
    const auto curve = [&](QPainterPath& path, qreal x, qreal y, qreal ax, qreal ay, qreal bx, qreal by) {
        path.cubicTo(inner(ax, ay), inner(bx, by), inner(x, y));
    };
    QPainterPath flame(inner(0.38, 1.00));
    curve(flame, 1.00, 0.34, 0.86, 0.80, 1.00, 0.66);
    curve(flame, 0.00, 0.34, 1.00, -0.04, 0.00, -0.04);
    curve(flame, 0.30, 0.72, 0.00, 0.58, 0.04, 0.66);
    // Ends at the tip where the outline began, which closes it without closeSubpath.
    curve(flame, 0.38, 1.00, 0.54, 0.80, 0.18, 0.86);
    c.fillAndStroke(flame, w);
    QPainterPath core(inner(0.50, 0.22));
    curve(core, 0.46, 0.62, 0.80, 0.30, 0.70, 0.54);
    curve(core, 0.50, 0.22, 0.26, 0.50, 0.24, 0.30);
    c.stroke(core, 0.8 * w);
}

// A dot `side` of the width across, centred on a point given in fractions.
QPainterPath centredDot(const Canvas& c, qreal x, qreal y, qreal side) {
    // The size comes from the width alone, so the dot stays round in a rect that is not square.
    const qreal d = side * c.width();
    return Canvas::oval(c.pixelBox(x * c.width() - d / 2, y * c.height() - d / 2, d, d));
}

void drawLogPage(Canvas& c) {
    const qreal w = c.w();
    c.fillAndStroke(c.roundedBox(0.14, 0.14, 0.72, 0.72, 0.08), w);
    for (const auto& [y, end] : {std::pair{0.70, 0.74}, {0.56, 0.62}, {0.42, 0.70}, {0.28, 0.56}}) {
        c.dot(centredDot(c, 0.25, y, 0.06));
        c.stroke(c.polyline({{0.34, y}, {end, y}}), w, kRound);
    }
}

void drawTimeSeries(Canvas& c) {
    const qreal w = c.w();
    c.fillAndStroke(c.roundedBox(0.14, 0.18, 0.72, 0.64, 0.07), w);
    c.stroke(c.polyline({{0.22, 0.34}, {0.38, 0.52}, {0.52, 0.42}, {0.66, 0.66}, {0.78, 0.58}}), w, kRound,
             kRoundJoin);
    // The same points as the line above; the two lists must change together or the dots leave the
    // line.
    for (const auto& [x, y] : {std::pair{0.22, 0.34}, {0.38, 0.52}, {0.52, 0.42}, {0.66, 0.66}, {0.78, 0.58}})
        c.dot(centredDot(c, x, y, 0.06));
}

void drawTable(Canvas& c) {
    const qreal w = c.w();
    const QPainterPath frame = c.roundedBox(0.14, 0.18, 0.72, 0.64, 0.07);
    c.fillAndStroke(frame, w);
    c.painter().save();
    // The band is a plain rectangle, and the clip cuts its top corners to the frame's rounding.
    // Intersecting keeps the clip paint() has set, and the restore below lifts this one before the
    // grid is drawn.
    c.painter().setClipPath(frame, Qt::IntersectClip);
    QColor band = c.accent();
    band.setAlphaF(0.55f);
    QPainterPath header;
    header.addRect(c.box(0.14, 0.64, 0.72, 0.18));
    c.fill(header, band);
    c.painter().restore();
    QPainterPath grid;
    for (qreal y : {0.64, 0.46, 0.32}) {
        grid.moveTo(c.at(0.14, y));
        grid.lineTo(c.at(0.86, y));
    }
    // The columns stop at 0.64, the lower edge of the band, so the header stays undivided.
    for (qreal x : {0.38, 0.62}) {
        grid.moveTo(c.at(x, 0.18));
        grid.lineTo(c.at(x, 0.64));
    }
    c.stroke(grid, 0.8 * w);
    c.stroke(frame, w);
}

void drawKey(Canvas& c) {
    const qreal w = c.w();
    c.fillAndStroke(c.roundedBox(0.66, 0.31, 0.08, 0.16, 0.015), w);
    c.fillAndStroke(c.roundedBox(0.78, 0.35, 0.07, 0.12, 0.015), w);
    c.fillAndStroke(c.roundedBox(0.42, 0.45, 0.44, 0.10, 0.03), w);
    // Reaches to 0.52 and so hides the left end of the shaft, which starts at 0.42. It has to be
    // drawn after the shaft.
    c.masked(Canvas::oval(c.box(0.12, 0.30, 0.40, 0.40)), w);
    c.stroke(Canvas::oval(c.box(0.24, 0.42, 0.16, 0.16)), w);
}

void drawHelm(Canvas& c) {
    const qreal w = c.w();
    const qreal cx = 0.5 * c.width();
    const qreal cy = 0.5 * c.height();
    std::vector<qreal> angles;
    // Seven directions, the first straight up at 90 degrees. With y up they run counterclockwise,
    // about 51.4 degrees apart, so the second is at 141.4.
    for (int k = 0; k < 7; ++k) angles.push_back((90.0 + k * 360.0 / 7.0) * std::numbers::pi / 180.0);
    // A point at `radius` pixels (horizontally and vertically) in the direction of `angle`, y up.
    const auto polar = [&](qreal angle, qreal rx, qreal ry) {
        return c.atPixels(cx + rx * std::cos(angle), cy + ry * std::sin(angle));
    };
    QPainterPath heptagon;
    for (std::size_t k = 0; k < angles.size(); ++k) {
        // The corners scale with width and height separately, while the circles and spokes use the
        // width alone; the parts line up only in a square rect, which is what the icon engine
        // passes.
        const QPointF vertex = polar(angles[k], 0.40 * c.width(), 0.40 * c.height());
        if (k == 0) {
            heptagon.moveTo(vertex);
        } else {
            heptagon.lineTo(vertex);
        }
    }
    heptagon.closeSubpath();
    c.fillAndStroke(heptagon, w);
    const auto circle = [&](qreal radius) {
        return Canvas::oval(c.pixelBox(cx - radius, cy - radius, 2 * radius, 2 * radius));
    };
    c.stroke(circle(0.30 * c.width()), w);
    for (qreal angle : angles) {
        QPainterPath spoke(polar(angle, 0.09 * c.width(), 0.09 * c.width()));
        // Passes the ring at 0.30 and stops short of the corner at 0.40.
        spoke.lineTo(polar(angle, 0.36 * c.width(), 0.36 * c.width()));
        c.stroke(spoke, w);
    }
    c.stroke(circle(0.09 * c.width()), w);
}

void drawShield(Canvas& c) {
    const qreal w = c.w();
    QPainterPath shield(c.at(0.50, 0.88));
    c.curve(shield, 0.18, 0.74, 0.38, 0.80, 0.27, 0.76);
    c.curve(shield, 0.50, 0.12, 0.18, 0.42, 0.30, 0.22);
    // From here the right half mirrors the left: x becomes 1 - x, and the control points swap
    // places because the side is travelled the other way. The 0.38 and 0.27 of the first curve
    // return as 0.73 and 0.62 in the last, so an edit to one half needs its twin.
    c.curve(shield, 0.82, 0.74, 0.70, 0.22, 0.82, 0.42);
    c.curve(shield, 0.50, 0.88, 0.73, 0.76, 0.62, 0.80);
    shield.closeSubpath();
    c.fillAndStroke(shield, w, kRoundJoin);
    c.stroke(c.polyline({{0.36, 0.50}, {0.46, 0.39}, {0.65, 0.60}}), 1.4 * w, kRound, kRoundJoin);
}

void drawBook(Canvas& c) {
    const qreal w = c.w();
    // The left page, and its mirror image about the middle.
    for (const qreal side : {1.0, -1.0}) {
        // Offsets count from the spine at 0.5. For -0.36 the first pass gives 0.14 and the second
        // 0.86, so one set of numbers draws both pages.
        const auto x = [side](qreal fromMiddle) { return 0.5 + side * fromMiddle; };
        QPainterPath page(c.at(x(0.0), 0.24));
        c.curve(page, x(-0.36), 0.30, x(-0.16), 0.30, x(-0.28), 0.30);
        page.lineTo(c.at(x(-0.36), 0.76));
        c.curve(page, x(0.0), 0.70, x(-0.28), 0.76, x(-0.16), 0.76);
        page.closeSubpath();
        c.fillAndStroke(page, w, kRoundJoin);
        QPainterPath lines;
        for (qreal y : {0.60, 0.50, 0.40}) {
            lines.moveTo(c.at(x(-0.08), y));
            lines.lineTo(c.at(x(-0.28), y));
        }
        c.stroke(lines, 0.8 * w, kRound);
    }
}

// The fallback. Its lines keep 1.6 pixels at every size, and the bottom arc, half a circle as wide as the
// cylinder, runs past the bottom of a square rect and is cut off there.
void drawCylinder(Canvas& c) {
    constexpr qreal kLine = 1.6;
    const qreal minX = 0.18 * c.width();
    const qreal maxX = 0.82 * c.width();
    const qreal minY = 0.12 * c.height();
    const qreal maxY = 0.88 * c.height();
    const qreal bodyWidth = maxX - minX;
    // The height of the top ellipse and of the rings. In a 100-pixel square the body is 64 wide
    // and 76 high, and e is 19.76.
    const qreal e = 0.26 * (maxY - minY);
    const qreal radius = bodyWidth / 2;
    const qreal midX = (minX + maxX) / 2;

    QPainterPath side(c.atPixels(minX, maxY - e / 2));
    side.lineTo(c.atPixels(minX, minY + e / 2));
    // The lower half of the circle, from its left end through its bottom to its right end.
    const QPointF centre = c.atPixels(midX, minY + e / 2);
    // Angles count counterclockwise from the right, so 180 is the left end, where the path already
    // stands. In a 100-pixel square the centre is 21.88 above the bottom and the radius 32, which
    // puts the lowest point about 10 pixels below the rect, where the clip in paint() cuts it.
    side.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 180, 180);
    side.lineTo(c.atPixels(maxX, maxY - e / 2));
    c.fillAndStroke(side, kLine);

    // Supplies the top edge that the open side path leaves unstroked.
    c.fillAndStroke(Canvas::oval(c.pixelBox(minX, maxY - e, bodyWidth, e)), kLine);
    for (qreal below : {0.34, 0.68}) {
        const qreal centreY = maxY - e / 2 - below * (maxY - minY);
        c.stroke(Canvas::oval(c.pixelBox(minX, centreY - e / 2, bodyWidth, e)), kLine);
    }
}

using Draw = void (*)(Canvas&);

// A new drawing needs its own case here; without one it leaves the switch and is drawn as the
// cylinder.
Draw drawingFor(Drawing drawing) {
    switch (drawing) {
        case Drawing::elephant:
            return drawElephant;
        case Drawing::dolphin:
            return drawDolphin;
        case Drawing::searchIndex:
            return drawSearchIndex;
        case Drawing::flame:
            return drawFlame;
        case Drawing::logPage:
            return drawLogPage;
        case Drawing::timeSeries:
            return drawTimeSeries;
        case Drawing::table:
            return drawTable;
        case Drawing::key:
            return drawKey;
        case Drawing::helm:
            return drawHelm;
        case Drawing::shield:
            return drawShield;
        case Drawing::book:
            return drawBook;
        case Drawing::cylinder:
            break;
    }
    return drawCylinder;
}

// Written once at start-up, before any window draws a glyph; read from the UI thread only.
QHash<QString, Drawing>& drawings() {
    static QHash<QString, Drawing> table;
    return table;
}

// Keeps the word and not a picture, so both the table and the palette are consulted at every
// paint. Mode and state are ignored: a disabled or selected icon looks like a normal one.
class GlyphIconEngine final : public QIconEngine {
public:
    GlyphIconEngine(QString word, int size) : word_(std::move(word)), size_(size) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        // Square, centred in what it is given.
        const qreal side = std::min(rect.width(), rect.height());
        // A 40 by 24 rect gives a 24-pixel square starting 8 pixels in. The side is a qreal, so an
        // odd remainder keeps its half pixel.
        const QRectF square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side,
                            side);
        // Qualified because the member paint() would otherwise hide the free function.
        ExtensionGlyph::paint(*painter, square, word_, QGuiApplication::palette());
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new pixmap's contents are undefined, and the glyph does not cover all of it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // Never larger than the size the icon was made for: with 24, a request for 64 by 32 yields 24
    // by 24, and one for 16 by 16 stays at 16.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min({size.width(), size.height(), size_});
        return {side, side};
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(size_, size_)}; }
    QIconEngine* clone() const override { return new GlyphIconEngine(word_, size_); }
    QString key() const override { return QStringLiteral("quenmar-extension-glyph"); }

private:
    QString word_;
    int size_;
};

}  // namespace

// The lighter colour always goes on top, so the order of the arguments does not matter: equal
// colours give 1, black and white 1.05 / 0.05 = 21. Unlike the function of the same name in
// ColorRoles.h, this one takes no account of opacity.
double contrastRatio(const QColor& a, const QColor& b) {
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor strokeColour(const QPalette& palette) {
    // A little above 3:1, so that rounding to 8-bit channels cannot take it under.
    constexpr double kWanted = 3.1;
    const QColor accent = palette.color(QPalette::Highlight);
    const QColor window = palette.color(QPalette::Window);
    if (contrastRatio(accent, window) >= kWanted) return accent;
    // Towards white over a dark window, towards black over a light one: the first share that is enough.
    const QColor end = relativeLuminance(window) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    // Steps of 5%, so the hue moves no further than needed. The highlight (42, 111, 219) on a
    // window of grey 50 has about 2.7; 5% white gives about 2.9 and 10% about 3.2, so the second
    // step is returned. At a luminance of 0.18 white and black both stand near 4.6:1, so the
    // chosen end itself is enough on any window.
    for (int step = 1; step <= 20; ++step) {
        const QColor candidate = mixed(accent, end, step / 20.0);
        if (contrastRatio(candidate, window) >= kWanted) return candidate;
    }
    return end;
}

void paint(QPainter& painter, const QRectF& rect, const QString& word, const QPalette& palette) {
    // Returns before save(), so saves and restores stay paired.
    if (rect.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Narrows the caller's clip instead of replacing it, and keeps shapes that overshoot, such as
    // the cylinder's arc, inside the rect.
    painter.setClipRect(rect, Qt::IntersectClip);
    Canvas canvas(painter, rect, palette);
    drawingFor(drawingOf(word))(canvas);
    painter.restore();
}

void useDrawings(QHash<QString, Drawing> byWord) {
    drawings() = std::move(byWord);
}

Drawing drawingOf(const QString& word) {
    // value() returns the fallback without adding the word to the table, as operator[] would.
    return drawings().value(word, Drawing::cylinder);
}

QIcon image(const QString& word, int size) {
    // The QIcon takes ownership of the engine.
    return QIcon(new GlyphIconEngine(word, size));
}

}  // namespace quenmar::ui::ExtensionGlyph
