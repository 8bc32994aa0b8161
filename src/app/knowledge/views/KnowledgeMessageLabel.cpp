/*
 * Shows a message in a tone, hides itself when the text is empty, and works its colour and height
 * limit out again when palette or font changes.
 */
#include "app/knowledge/views/KnowledgeMessageLabel.h"

#include "app/ui/Fonts.h"

#include <QApplication>
#include <QEvent>

#include <cmath>

namespace quenmar {

KnowledgeMessageLabel::KnowledgeMessageLabel(QWidget* parent) : QLabel(parent) {
    setFont(ui::systemFont(11));
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Rounded up so the last line is not clipped: a line spacing of 14 gives 56.
    setMaximumHeight(int(std::ceil(fontMetrics().lineSpacing() * kMaximumLines)));
    hide();
}

void KnowledgeMessageLabel::showMessage(const QString& text, ui::Tone tone) {
    if (text != this->text()) setText(text);
    setHidden(text.isEmpty());
    tone_ = tone;
    applyTone();
}

void KnowledgeMessageLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyTone();
    if (event->type() == QEvent::FontChange)
        setMaximumHeight(int(std::ceil(fontMetrics().lineSpacing() * kMaximumLines)));
}

void KnowledgeMessageLabel::applyTone() {
    // The colour comes from what the label is drawn on, not from its own palette, which holds the colour.
    const QPalette base = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    const QColor colour = ui::toneColor(tone_, ui::ColorRoles(base));
    QPalette own = palette();
    own.setColor(QPalette::WindowText, colour);
    own.setColor(QPalette::Text, colour);
    // This raises a PaletteChange that leads back here through changeEvent; the second pass sets
    // an equal palette, which ends the loop.
    setPalette(own);
}

}  // namespace quenmar
