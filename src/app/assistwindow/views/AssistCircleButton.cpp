/*
 * Paints a round button in layers: the fill, a darker veil while pressed, a focus ring, then the
 * icon or, without one, the title. applyFill, setAlpha and changeEvent keep the style and opacity
 * that paintEvent reads, and request the repaint when these change.
 */
#include "app/assistwindow/views/AssistCircleButton.h"

#include "app/assistwindow/views/AssistDrawing.h"
#include "app/ui/Fonts.h"

#include <QEvent>
#include <QPainter>

namespace quenmar {

AssistCircleButton::AssistCircleButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setFixedSize(ui::scaled(kSide), ui::scaled(kSide));
    setFocusPolicy(Qt::TabFocus);
    setIconSize(QSize(ui::scaled(14), ui::scaled(14)));
}

// Resets the opacity, so a further fade through setAlpha has to come after this call. The repaint
// for the new style also comes from setAlpha, which updates even when the opacity stays the same.
void AssistCircleButton::applyFill(const AssistAccentPalette::Style& style) {
    style_ = style;
    setAlpha(isEnabled() ? 1.0 : 0.4);
}

void AssistCircleButton::setAlpha(qreal alpha) {
    alpha_ = alpha;
    update();
}

void AssistCircleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(alpha_);
    // Until applyFill has run, the palette's highlight colours stand in.
    const QColor fill = style_ ? style_->fill.toColor() : palette().color(QPalette::Highlight);
    const QColor onFill = style_ ? style_->onFill.toColor() : palette().color(QPalette::HighlightedText);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()));
    if (isDown()) {
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawEllipse(QRectF(rect()));
    }
    if (hasFocus()) {
        // Inside the filled circle, in the colour drawn on the fill: the highlight would vanish on an accent.
        const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
        assistviews::paintRoundedFrame(painter, ring, ring.width() / 2, QColor(), onFill, 1.5);
    }
    if (!icon().isNull()) {
        const QSize size = iconSize();
        // Centred in the circle: a 14-pixel icon in a 30-pixel button starts at (30 - 14) / 2 = 8.
        const QRectF square((width() - size.width()) / 2.0, (height() - size.height()) / 2.0, size.width(),
                            size.height());
        assistviews::paintTemplateIcon(painter, icon(), square, onFill);
        return;
    }
    painter.setPen(onFill);
    painter.setFont(ui::systemFont(10, QFont::DemiBold));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void AssistCircleButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // A change of the enabled state replaces whatever opacity setAlpha was given before.
    if (event->type() == QEvent::EnabledChange) setAlpha(isEnabled() ? 1.0 : 0.4);
    if (event->type() == QEvent::PaletteChange) update();
}

}  // namespace quenmar
