/*
 * Supplies the logo as an icon: the application's own if it can be drawn, else one backed by an
 * engine that draws the glyph on demand. The engine holds no pixels and no colour; each request
 * asks for the palette's text colour again.
 */
#include "app/assistwindow/views/AssistLogo.h"

#include "app/ui/MenuBarIcon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace quenmar::AssistLogo {

namespace {

// The glyph as a template image: coloured when painted, so a palette change recolours it.
class GlyphEngine final : public QIconEngine {
    static QPixmap glyph(int side) {
        return ui::MenuBarIcon::picture(QGuiApplication::palette().color(QPalette::WindowText), side);
    }

public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        // Drawn at the size asked for, however large the font has grown it, centred in the rectangle.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = std::min(rect.width(), rect.height());
        // `side` is in logical pixels and the glyph is made in device pixels, rounded up: 21 at a
        // ratio of 1.25 is 26.25, so 27. The extra fraction is scaled down when drawn, rather than
        // a smaller picture scaled up.
        QPixmap picture = glyph(static_cast<int>(std::ceil(side * ratio)));
        picture.setDevicePixelRatio(ratio);
        painter->drawPixmap(QRectF(rect.x() + (rect.width() - side) / 2.0,
                                   rect.y() + (rect.height() - side) / 2.0, side, side),
                            picture, QRectF(picture.rect()));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        QPixmap pixmap(size);
        // A new pixmap's contents are undefined, and the glyph covers only a centred square: in 40
        // by 20 it is 20 wide and starts at x = 10.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        const int side = std::min(size.width(), size.height());
        painter.drawPixmap((size.width() - side) / 2, (size.height() - side) / 2, glyph(side));
        return pixmap;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(20, 20)}; }
    // There is no state to copy, so a fresh engine is a full clone.
    QIconEngine* clone() const override { return new GlyphEngine; }
    QString key() const override { return QStringLiteral("quenmar-logo"); }
};

}  // namespace

QIcon image() {
    const QIcon application = QGuiApplication::windowIcon();
    // An icon can be non-null and still have nothing to draw; asking for its size at 256 pixels
    // finds that out.
    if (!application.isNull() && application.actualSize(QSize(256, 256)).width() > 0) return application;
    return QIcon(new GlyphEngine);
}

}  // namespace quenmar::AssistLogo
