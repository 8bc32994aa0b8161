#include "app/assistwindow/views/AssistWrappingText.h"

#include <QEvent>
#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace quenmar {

AssistWrappingText::AssistWrappingText(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setAcceptRichText(false);
    // Selected with the pointer and copied; no caret blinks in it.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QTextEdit::WidgetWidth);
    document()->setDocumentMargin(0);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumWidth(1);
}

void AssistWrappingText::setText(const QString& text) {
    setPlainText(text);
    updateGeometry();
}

int AssistWrappingText::heightForWidth(int width) const {
    // Measured on a copy: the view's own document keeps the width the view lays it out at.
    const int revision = document()->revision();
    if (measured_.width != width || measured_.revision != revision || measured_.font != font()) {
        const std::unique_ptr<QTextDocument> copy(document()->clone());
        copy->setDefaultFont(font());
        copy->setDefaultTextOption(document()->defaultTextOption());
        copy->setTextWidth(std::max(1, width));
        measured_ = {width, revision, font(), static_cast<int>(std::ceil(copy->size().height()))};
    }
    return measured_.height;
}

QSize AssistWrappingText::sizeHint() const {
    return {100, heightForWidth(width() > 1 ? width() : 400)};
}

QSize AssistWrappingText::minimumSizeHint() const {
    return {1, heightForWidth(width() > 1 ? width() : 400)};
}

void AssistWrappingText::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateGeometry();
}

void AssistWrappingText::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

void AssistWrappingText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    // A new width may need another number of lines.
    const int needed = heightForWidth(width());
    if (needed != height()) updateGeometry();
}

}  // namespace quenmar
