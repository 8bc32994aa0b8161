#include "app/assistwindow/views/AssistLogo.h"

#include "app/ui/MenuBarIcon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace quenmar::AssistLogo {

namespace {

// The glyph as a template image: coloured when painted, so a palette change recolours it.
class GlyphEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const QColor colour = QGuiApplication::palette().color(QPalette::WindowText);
        ui::MenuBarIcon::make(colour).paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(20, 20)}; }
    QIconEngine* clone() const override { return new GlyphEngine; }
    QString key() const override { return QStringLiteral("quenmar-logo"); }
};

}  // namespace

QIcon image() {
    const QIcon application = QGuiApplication::windowIcon();
    if (!application.isNull() && application.actualSize(QSize(256, 256)).width() > 0) return application;
    return QIcon(new GlyphEngine);
}

}  // namespace quenmar::AssistLogo
