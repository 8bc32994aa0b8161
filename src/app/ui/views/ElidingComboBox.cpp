/*
 * Draws a non-editable combo box by hand so that its label is cut to the room the style leaves for
 * it. The paint event draws the frame and arrow first, then swaps the option's text for the fitted
 * one and has the style draw the label. Only the painted option is altered, so the entries
 * themselves keep their full text.
 */
#include "app/ui/views/ElidingComboBox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace quenmar::ui {

ElidingComboBox::ElidingComboBox(QWidget* parent) : QComboBox(parent) {}

QRect ElidingComboBox::textArea(const QStyleOptionComboBox& option) const {
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
}

// Tries the full text first, then the entry's shorter text, and cuts with an ellipsis whichever
// was picked if it is still too wide. With a 120 pixel field and a 16 pixel icon, the text gets
// 120 - 16 - 4 = 100 pixels.
QString ElidingComboBox::shownText() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    int room = textArea(option).width();
    // The label is drawn with the icon, if any, before it.
    if (!option.currentIcon.isNull()) room -= option.iconSize.width() + 4;
    // A field narrower than its icon would give a negative width: 15 - 16 - 4 is -5, which becomes
    // 0.
    room = std::max(room, 0);
    const QString shorter = currentData(shortTextRole).toString();
    if (!shorter.isEmpty() && option.fontMetrics.horizontalAdvance(option.currentText) > room)
        return option.fontMetrics.elidedText(shorter, Qt::ElideRight, room);
    return option.fontMetrics.elidedText(option.currentText, Qt::ElideRight, room);
}

void ElidingComboBox::paintEvent(QPaintEvent* event) {
    // An editable box shows its text in a line edit of its own, so the stock painting is kept.
    if (isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // With no entry chosen the placeholder takes the label's place, in the palette's placeholder
    // colour and cut to the field in the same way.
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = option.fontMetrics.elidedText(placeholderText(), Qt::ElideRight,
                                                           std::max(textArea(option).width(), 0));
    } else {
        option.currentText = shownText();
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace quenmar::ui
