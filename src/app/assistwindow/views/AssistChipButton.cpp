#include "app/assistwindow/views/AssistChipButton.h"

#include "app/assistwindow/views/AssistDrawing.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/ExtensionGlyph.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/SymbolIcons.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quenmar {

namespace {

constexpr qreal kRadius = 11;
constexpr qreal kTitleX = 28;
constexpr qreal kTrailingPad = 10;
// The symbol's square at the default font; it grows with the font, as the chip does.
QRectF iconRect() {
    return {ui::scaledF(10), ui::scaledF(5), ui::scaledF(12), ui::scaledF(12)};
}
// The side of an extension glyph's picture.
constexpr int kGlyphSize = 24;

}  // namespace

AssistChipButton::AssistChipButton(const QString& symbol, const QString& title, QWidget* parent,
                                   const ui::TextMeasurer* measurer)
    : QAbstractButton(parent), measurer_(measurer ? *measurer : assistviews::fontMetricsMeasurer()) {
    setFont(chipFont());
    setFocusPolicy(Qt::TabFocus);
    // Wide as its title, never wider; squeezed before the views beside it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    configure(symbol, title);
}

QFont AssistChipButton::chipFont() {
    // Made afresh: the desktop's font and its resolution may change while the program runs.
    return ui::systemFont(11);
}

void AssistChipButton::configure(const QString& symbol, const QString& title) {
    icon_ = ui::symbolIcon(symbol);
    iconIsTemplate_ = true;
    finishConfigure(title);
}

void AssistChipButton::configureGlyph(const QString& command, const QString& title) {
    icon_ = ui::ExtensionGlyph::image(command, kGlyphSize);
    iconIsTemplate_ = false;
    finishConfigure(title);
}

void AssistChipButton::finishConfigure(const QString& title) {
    title_ = title;
    setText(title);
    // Qt reports every name it is given as a change: a reader would hear the chip again at each update.
    if (accessibleName() != title) setAccessibleName(title);
    refreshToolTip();
    updateGeometry();
    update();
}

void AssistChipButton::apply(const std::optional<AssistAccentPalette::Style>& style) {
    style_ = style;
    update();
}

void AssistChipButton::setBaseToolTip(const QString& toolTip) {
    baseToolTip_ = toolTip;
    refreshToolTip();
}

qreal AssistChipButton::textWidth() const {
    return std::ceil(measurer_.lineWidth(title_, chipFont()));
}

qreal AssistChipButton::naturalWidth() const {
    const qreal text = textWidth();
    const qreal insets = ui::scaledF(kInsets);
    return text <= 0 ? insets : std::min(text + insets, ui::scaledF(kMaximumWidth));
}

qreal AssistChipButton::floorWidth() const {
    return std::min(ui::scaledF(kFloor), naturalWidth());
}

bool AssistChipButton::isCut() const {
    const qreal text = textWidth();
    return text > 0 && text + ui::scaledF(kInsets) > ui::scaledF(kMaximumWidth);
}

void AssistChipButton::refreshToolTip() {
    if (isCut() && !title_.isEmpty()) {
        setToolTip(
            ui::literalToolTip(baseToolTip_.isEmpty() ? title_ : baseToolTip_ + QLatin1Char('\n') + title_));
    } else {
        setToolTip(ui::literalToolTip(baseToolTip_));
    }
}

QColor AssistChipButton::tint() const {
    if (style_) return style_->chipText.toColor();
    return ui::ColorRoles(palette()).color(ui::ColorRole::secondaryLabel);
}

QSize AssistChipButton::sizeHint() const {
    return {static_cast<int>(std::ceil(naturalWidth())), ui::scaled(kHeight)};
}

QSize AssistChipButton::minimumSizeHint() const {
    return {static_cast<int>(std::ceil(floorWidth())), ui::scaled(kHeight)};
}

void AssistChipButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ui::ColorRoles colours(palette());
    QColor background = Qt::transparent;
    QColor border = colours.color(ui::ColorRole::separator);
    if (style_) {
        background = style_->chipFill.toColor();
        border = style_->chipText.toColor(0.55);
    }
    const qreal radius = ui::scaledF(kRadius);
    assistviews::paintRoundedFrame(painter, rect(), radius, background, border);
    if (hasFocus()) assistviews::paintFocusRing(painter, rect(), radius, palette());
    const QRectF iconSquare = iconRect();
    const QColor colour = tint();
    if (!icon_.isNull()) {
        if (iconIsTemplate_) {
            assistviews::paintTemplateIcon(painter, icon_, iconSquare, colour);
        } else {
            // The glyph's 24-pixel picture, scaled down into the square: its fixed-width lines (the
            // cylinder's) shrink with it instead of being drawn at full width in 12 pixels.
            painter.save();
            painter.translate(iconSquare.topLeft());
            painter.scale(iconSquare.width() / kGlyphSize, iconSquare.height() / kGlyphSize);
            icon_.paint(&painter, QRect(0, 0, kGlyphSize, kGlyphSize));
            painter.restore();
        }
    }
    const qreal text = textWidth();
    const qreal area = text <= 0 ? 0 : (isCut() ? ui::scaledF(kMaximumWidth - kInsets) : text);
    const qreal titleX = ui::scaledF(kTitleX);
    const qreal shown = std::max<qreal>(0, std::min(area, width() - titleX - ui::scaledF(kTrailingPad)));
    if (shown <= 0) return;
    const QFontMetricsF metrics(chipFont());
    painter.setFont(chipFont());
    painter.setPen(colour);
    // A little room for rounding: a title that fits is never cut by the metrics' own arithmetic.
    painter.drawText(QRectF(titleX, (height() - metrics.height()) / 2, shown + 1, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(title_, Qt::ElideRight, shown + 0.5));
}

void AssistChipButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) update();
}

}  // namespace quenmar
