#include "app/assistwindow/views/AssistWrappingText.h"

#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>

namespace quenmar {

AssistWrappingText::AssistWrappingText(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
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
    // The document is the view's own: its width is the view's width, so measuring at another width is
    // followed by the view's own layout at its real width.
    document()->setTextWidth(std::max(1, width));
    return static_cast<int>(std::ceil(document()->size().height()));
}

QSize AssistWrappingText::sizeHint() const {
    return {100, heightForWidth(width() > 1 ? width() : 400)};
}

QSize AssistWrappingText::minimumSizeHint() const {
    return {1, heightForWidth(width() > 1 ? width() : 400)};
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
