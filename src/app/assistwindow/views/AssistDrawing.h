#pragma once

// Small drawing helpers the Assist widgets share: rounded frames painted in place of layer borders and
// backgrounds, the drop shadow of floating lists, template symbols drawn as a mask in one colour, and the
// measurer views use when they are given none.

#include "app/ui/TextMeasurer.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QRectF>
#include <QWidget>

namespace quenmar::assistviews {

// `colour` with its alpha multiplied by `alpha`.
QColor withAlpha(QColor colour, qreal alpha);

// A rounded rect filled with `fill` (none when invalid or clear) and outlined inside its bounds with a
// `borderWidth` line of `border` (none when invalid).
void paintRoundedFrame(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& fill,
                       const QColor& border, qreal borderWidth = 1);

// The shadow of a list floating over the window: black at 22%, blur 12, two pixels down.
void addFloatingShadow(QWidget& widget);

// Draws a label's (or a text view's) text in `colour`.
void setTextColour(QWidget& widget, const QColor& colour);

// Fades a whole view (1 shows it as it is).
void setViewOpacity(QWidget& widget, qreal opacity);
qreal viewOpacity(const QWidget& widget);

// A thin scroll bar without arrows or track for a scrolling area inside a rounded view, coloured from the
// palette again whenever the palette changes.
void useSlimScrollBar(QAbstractScrollArea& area);

// The keyboard focus ring of a control that draws itself: a line two pixels wide in the palette's
// highlight, inside `bounds`, following its corner radius.
void paintFocusRing(QPainter& painter, const QRectF& bounds, qreal radius, const QPalette& palette);

// Paints a template symbol as a mask in `tint`, fitted into `square` keeping its proportions.
void paintTemplateIcon(QPainter& painter, const QIcon& icon, const QRectF& square, const QColor& tint);

// The font's own metrics, for views built without a measurer.
const ui::TextMeasurer& fontMetricsMeasurer();

}  // namespace quenmar::assistviews
