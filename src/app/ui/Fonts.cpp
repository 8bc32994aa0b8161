#include "app/ui/Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace quenmar::ui {

namespace {

// Qt turns point sizes into pixels with the logical resolution of the primary screen (or of the widget's
// screen, which on X11 is the same for every screen).
qreal logicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

QFont sized(QFont font, qreal pixelSize, QFont::Weight weight) {
    setPixelSize(font, scaledF(pixelSize));
    font.setWeight(weight);
    return font;
}

}  // namespace

qreal fontScale() {
    // Bounded so that a broken resolution setting cannot make windows vanish or explode.
    return std::clamp(logicalDpi() / 96.0, 0.5, 4.0);
}

int scaled(int pixels) {
    return int(std::lround(pixels * fontScale()));
}

qreal scaledF(qreal pixels) {
    return pixels * fontScale();
}

QFont systemFont(qreal pixelSize, QFont::Weight weight) {
    return sized(QGuiApplication::font(), pixelSize, weight);
}

QFont monospacedFont(qreal pixelSize, QFont::Weight weight) {
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), pixelSize, weight);
}

void setPixelSize(QFont& font, qreal pixelSize) {
    if (pixelSize <= 0) return;
    if (pixelSize == std::floor(pixelSize))
        font.setPixelSize(int(pixelSize));
    else
        font.setPointSizeF(pixelSize * 72.0 / logicalDpi());
}

qreal pixelSize(const QFont& font) {
    if (font.pixelSize() > 0) return font.pixelSize();
    // Rounded to a hundredth, as Qt does before it picks a font engine, so 13.5 reads as 13.5.
    return std::round(font.pointSizeF() * logicalDpi() / 72.0 * 100.0) / 100.0;
}

}  // namespace quenmar::ui
