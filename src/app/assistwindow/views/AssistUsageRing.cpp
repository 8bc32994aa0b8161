#include "app/assistwindow/views/AssistUsageRing.h"

#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quenmar {

AssistUsageRing::AssistUsageRing(QWidget* parent)
    : QWidget(parent), stroke_(palette().color(QPalette::Highlight)) {
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("Model window used"));
}

void AssistUsageRing::setUsage(std::optional<double> fraction, const AssistAccentPalette::Style& style) {
    setVisible(fraction.has_value());
    const double value = fraction.value_or(0);
    fraction_ = std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
    stroke_ = style.graphic.toColor();
    const bool underOne = fraction_ > 0 && percent() == 0;
    const QString percentText = QString::number(percent());
    // Told to readers only when the figure changed, not at every update of the window.
    const QString description =
        underOne ? QStringLiteral("less than 1 percent") : percentText + QStringLiteral(" percent");
    if (accessibleDescription() != description) setAccessibleDescription(description);
    setToolTip((underOne ? QStringLiteral("Less than 1") : percentText) +
               QStringLiteral("% of the model's context window is used by this conversation."));
    update();
}

QString AssistUsageRing::shownText() const {
    if (fraction_ > 0 && percent() == 0) return QStringLiteral("<1%");
    return QString::number(percent()) + QLatin1Char('%');
}

QSize AssistUsageRing::sizeHint() const {
    return {ui::scaled(50), ui::scaled(22)};
}

int AssistUsageRing::percent() const {
    return static_cast<int>(std::round(fraction_ * 100));
}

void AssistUsageRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ui::ColorRoles colours(palette());
    const qreal side = ui::scaledF(16);
    const QRectF circle(ui::scaledF(2), (height() - side) / 2.0, side, side);
    painter.setPen(QPen(colours.color(ui::ColorRole::separator), 2));
    painter.drawEllipse(circle);
    if (fraction_ > 0) {
        // From the top, clockwise.
        painter.setPen(QPen(stroke_, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(circle, 90 * 16, -static_cast<int>(std::round(360 * 16 * fraction_)));
    }
    const QFont font = ui::systemFont(11);
    painter.setFont(font);
    painter.setPen(colours.color(ui::ColorRole::secondaryLabel));
    const qreal textX = ui::scaledF(22);
    painter.drawText(QRectF(textX, 0, width() - textX, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     shownText());
}

void AssistUsageRing::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) update();
}

}  // namespace quenmar
