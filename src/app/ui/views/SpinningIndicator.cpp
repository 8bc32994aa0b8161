#include "app/ui/views/SpinningIndicator.h"

#include <QPainter>

namespace quenmar::ui {
namespace {

constexpr int kSpokes = 12;

}  // namespace

SpinningIndicator::SpinningIndicator(int diameter, QWidget* parent) : QWidget(parent), diameter_(diameter) {
    setFixedSize(diameter, diameter);
    // Keeps its place in a layout while hidden, so nothing beside it moves when it stops.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kSpokes;
        update();
    });
    hide();
}

QSize SpinningIndicator::sizeHint() const {
    return {diameter_, diameter_};
}

void SpinningIndicator::start() {
    show();
    timer_.start();
}

void SpinningIndicator::stop() {
    timer_.stop();
    hide();
}

void SpinningIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal radius = diameter_ / 2.0;
    QColor colour = palette().color(QPalette::WindowText);
    for (int i = 0; i < kSpokes; ++i) {
        // The leading spoke is darkest; the ones behind it fade.
        const int age = (step_ - i + kSpokes) % kSpokes;
        colour.setAlphaF(1.0 - 0.75 * age / kSpokes);
        painter.setPen(QPen(colour, radius / 4.0, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(i * 360.0 / kSpokes);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
        painter.restore();
    }
}

}  // namespace quenmar::ui
