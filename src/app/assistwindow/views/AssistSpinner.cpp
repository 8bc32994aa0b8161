/*
 * Draws a ring of twelve fading spokes whose darkest one moves on by one place at each timer tick,
 * with the timer's running state serving as the only record of whether the spinner is on.
 */
#include "app/assistwindow/views/AssistSpinner.h"

#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"

#include <QPainter>

namespace quenmar {

namespace {

constexpr int kSpokes = 12;
constexpr int kInterval = 80;

}  // namespace

AssistSpinner::AssistSpinner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("progressIndicator"));
    setAccessibleName(QStringLiteral("Working"));
    setFixedSize(ui::scaled(kSide), ui::scaled(kSide));
    timer_.setInterval(kInterval);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kSpokes;
        update();
    });
    hide();
}

void AssistSpinner::setSpinning(bool spinning) {
    // Without this, a repeated start would restart the timer's interval and delay the next step.
    if (spinning == isSpinning()) return;
    if (spinning) {
        timer_.start();
    } else {
        timer_.stop();
    }
    // Not shown while stopped.
    setVisible(spinning);
}

void AssistSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    QColor colour = ui::ColorRoles(palette()).color(ui::ColorRole::secondaryLabel);
    QPen pen(colour, 1.6, Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The newest spoke is the darkest; the others fade behind it.
        const int age = (step_ - i + kSpokes) % kSpokes;
        colour.setAlphaF(1.0 - 0.8 * age / kSpokes);
        pen.setColor(colour);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * i / kSpokes);
        painter.drawLine(QPointF(0, -width() / 2.0 + 1.5), QPointF(0, -width() / 4.0));
        painter.restore();
    }
}

}  // namespace quenmar
