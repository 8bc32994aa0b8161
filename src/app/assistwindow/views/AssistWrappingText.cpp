#include "app/assistwindow/views/AssistWrappingText.h"

namespace quenmar {

AssistWrappingText::AssistWrappingText(QWidget* parent) : ui::FittedTextView(parent) {
    setAcceptRichText(false);
    // Selected with the pointer and copied; no caret blinks in it.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::ClickFocus);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumWidth(1);
}

void AssistWrappingText::setText(const QString& text) {
    setPlainText(text);
    updateGeometry();
}

QSize AssistWrappingText::sizeHint() const {
    return {100, heightForWidth(width() > 1 ? width() : 400)};
}

QSize AssistWrappingText::minimumSizeHint() const {
    return {1, heightForWidth(width() > 1 ? width() : 400)};
}

void AssistWrappingText::resizeEvent(QResizeEvent* event) {
    ui::FittedTextView::resizeEvent(event);
    // A new width may need another number of lines.
    if (heightForWidth(width()) != height()) updateGeometry();
}

}  // namespace quenmar
