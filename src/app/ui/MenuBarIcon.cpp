#include "app/ui/MenuBarIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quenmar::ui {
namespace {

QPixmap draw(const QColor& colour, qreal opacity, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    painter.scale(size / 20.0, size / 20.0);
    // The chevron.
    QPainterPath chevron;
    chevron.moveTo(4.5, 9.5);
    chevron.lineTo(10, 15);
    chevron.lineTo(15.5, 9.5);
    chevron.lineTo(13.2, 9.5);
    chevron.lineTo(10, 12.7);
    chevron.lineTo(6.8, 9.5);
    chevron.closeSubpath();
    painter.fillPath(chevron, colour);
    // The arc from left to right and its arrow head. Thicker than the original hairline so that it stays
    // visible at tray sizes.
    QPen pen(colour, 1.4, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(pen);
    QPainterPath arc;
    arc.moveTo(4, 7.5);
    arc.cubicTo(5.5, 2.5, 14.5, 2.5, 16, 7);
    painter.drawPath(arc);
    QPainterPath head;
    head.moveTo(13.6, 6.4);
    head.lineTo(16, 7);
    head.lineTo(16.8, 4.6);
    painter.drawPath(head);
    return pixmap;
}

}  // namespace

QIcon MenuBarIcon::make(const QColor& colour, qreal opacity) {
    QIcon icon;
    for (int size : {20, 40, 64}) icon.addPixmap(draw(colour, opacity, size));
    return icon;
}

QPixmap MenuBarIcon::picture(const QColor& colour, int side, qreal opacity) {
    return draw(colour, opacity, side);
}

}  // namespace quenmar::ui
