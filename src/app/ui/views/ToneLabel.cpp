#include "app/ui/views/ToneLabel.h"

#include "app/ui/Fonts.h"

#include <QEvent>

#include <algorithm>

namespace quenmar::ui {

ToneLabel::ToneLabel(qreal pixelSize, int maximumLines, QWidget* parent)
    : QLabel(parent), maximumLines_(maximumLines) {
    setFont(systemFont(pixelSize));
    applyTone();
}

void ToneLabel::setTone(Tone tone) {
    tone_ = tone;
    applyTone();
}

int ToneLabel::cap(int height) const {
    if (maximumLines_ <= 0) return height;
    const int margins = contentsMargins().top() + contentsMargins().bottom();
    return std::min(height, maximumLines_ * fontMetrics().lineSpacing() + margins);
}

int ToneLabel::heightForWidth(int width) const {
    return cap(QLabel::heightForWidth(width));
}

QSize ToneLabel::sizeHint() const {
    const QSize hint = QLabel::sizeHint();
    return {hint.width(), cap(hint.height())};
}

QSize ToneLabel::minimumSizeHint() const {
    const QSize hint = QLabel::minimumSizeHint();
    return {hint.width(), cap(hint.height())};
}

void ToneLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !applying_) applyTone();
}

void ToneLabel::applyTone() {
    // The label's own palette holds the colour set last; the window's palette says light or dark.
    const QPalette base = parentWidget() ? parentWidget()->palette() : QPalette();
    applying_ = true;
    QPalette own = palette();
    own.setColor(QPalette::WindowText, toneColor(tone_, ColorRoles(base)));
    setPalette(own);
    applying_ = false;
}

}  // namespace quenmar::ui
