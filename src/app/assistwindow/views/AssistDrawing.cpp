/*
 * Gives the Assist widgets their common look through free functions that paint, attach an effect
 * or adjust a palette. Painting helpers work on the caller's painter, while the shadow, the fade
 * and the scroll bar style attach an object that the widget owns. A QWidget holds one graphics
 * effect at a time, so the shadow and the fade cannot be combined on the same widget.
 */
#include "app/assistwindow/views/AssistDrawing.h"

#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"
#include "app/ui/SymbolIcons.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QPainterPath>
#include <QScrollBar>

namespace quenmar::assistviews {

QColor withAlpha(QColor colour, qreal alpha) {
    // Scales the alpha the colour already has: 0.5 times 0.3 gives 0.15.
    colour.setAlphaF(static_cast<float>(colour.alphaF() * alpha));
    return colour;
}

void paintRoundedFrame(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& fill,
                       const QColor& border, qreal borderWidth) {
    // Saved and restored so that antialiasing does not leak into what the caller paints next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outer;
    outer.addRoundedRect(bounds, radius, radius);
    if (fill.isValid() && fill.alpha() > 0) painter.fillPath(outer, fill);
    if (border.isValid() && border.alpha() > 0 && borderWidth > 0) {
        // The line lies inside the bounds, as a layer's border does.
        const qreal half = borderWidth / 2;
        QPainterPath line;
        line.addRoundedRect(bounds.adjusted(half, half, -half, -half), radius - half, radius - half);
        painter.strokePath(line, QPen(border, borderWidth));
    }
    painter.restore();
}

void paintFocusRing(QPainter& painter, const QRectF& bounds, qreal radius, const QPalette& palette) {
    paintRoundedFrame(painter, bounds, radius, QColor(), palette.color(QPalette::Highlight), 2);
}

void addFloatingShadow(QWidget& widget) {
    auto* shadow = new QGraphicsDropShadowEffect(&widget);
    // 0.22 * 255 is 56.1, so the alpha is 56.
    shadow->setColor(QColor(0, 0, 0, qRound(0.22 * 255)));
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    // The widget takes ownership of the effect and deletes the one it had before, a fade included.
    widget.setGraphicsEffect(shadow);
}

void setTextColour(QWidget& widget, const QColor& colour) {
    QPalette colours = widget.palette();
    // Labels draw with WindowText and text views with Text, so both roles are set.
    colours.setColor(QPalette::WindowText, colour);
    colours.setColor(QPalette::Text, colour);
    widget.setPalette(colours);
}

void setViewOpacity(QWidget& widget, qreal opacity) {
    if (opacity >= 1) {
        // Full opacity needs no effect, so the fade is removed. The cast makes sure that a shadow
        // stays in place.
        if (qobject_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect())) widget.setGraphicsEffect(nullptr);
        return;
    }
    // An existing fade is reused and only gets a new value; any other effect is replaced by the
    // new one.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(&widget);
        widget.setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

qreal viewOpacity(const QWidget& widget) {
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget.graphicsEffect());
    // A widget with no effect, or with one of another kind such as the shadow, counts as fully
    // opaque.
    return effect ? effect->opacity() : 1.0;
}

namespace {

// Writes the scroll bar's colours into its style sheet, again whenever the area's palette changes (a
// scroll bar with a style sheet of its own does not hear of palette changes).
class SlimScrollBarStyle final : public QObject {
public:
    // Being a child of the area, the object is deleted along with it, so the reference does not
    // outlive its target during normal use.
    explicit SlimScrollBarStyle(QAbstractScrollArea& area) : QObject(&area), area_(area) {}

    void apply() {
        const QColor label = ui::ColorRoles(area_.palette()).color(ui::ColorRole::label);
        // Each arg call fills the lowest markers still left: the two colours take %1 and %2, then
        // the scaled 9, 4, 2, 3 and 20 take %3 to %7 in turn. Keep the calls in this order.
        const QString sheet =
            QStringLiteral(
                "QScrollBar:vertical { width: %3px; background: transparent; margin: %4px %5px %4px 0; }"
                "QScrollBar::handle:vertical { background: %1; border-radius: %6px; min-height: %7px; }"
                "QScrollBar::handle:vertical:pressed { background: %2; }"
                "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                .arg(withAlpha(label, 0.3).name(QColor::HexArgb), withAlpha(label, 0.5).name(QColor::HexArgb))
                .arg(ui::scaled(9))
                .arg(ui::scaled(4))
                .arg(ui::scaled(2))
                .arg(ui::scaled(3))
                .arg(ui::scaled(20));
        QScrollBar* bar = area_.verticalScrollBar();
        // Setting a style sheet makes Qt restyle the bar, so an unchanged one is skipped.
        if (bar->styleSheet() != sheet) bar->setStyleSheet(sheet);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) apply();
        // The event is only observed; the area still has to handle its own palette change.
        return false;
    }

private:
    QAbstractScrollArea& area_;
};

}  // namespace

void useSlimScrollBar(QAbstractScrollArea& area) {
    // Call this once per area, because each call adds another filter object.
    auto* style = new SlimScrollBarStyle(area);
    style->apply();
    area.installEventFilter(style);
}

void paintTemplateIcon(QPainter& painter, const QIcon& icon, const QRectF& square, const QColor& tint) {
    if (icon.isNull() || square.isEmpty()) return;
    // toAlignedRect grows to whole pixels: a square from 1.5 to 11.5 is painted from 1 to 12.
    ui::tintedIcon(icon, tint).paint(&painter, square.toAlignedRect(), Qt::AlignCenter);
}

const ui::TextMeasurer& fontMetricsMeasurer() {
    // Made on the first call and kept until the program ends, so views can hold the reference.
    static const ui::FontMetricsMeasurer measurer;
    return measurer;
}

}  // namespace quenmar::assistviews
