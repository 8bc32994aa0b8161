#pragma once

// Plain text that wraps inside the width it is given, breaking long words (addresses, paths) rather than
// widening its window: a fitted text view (as high as its lines, never scrolled), selectable and copyable.

#include "app/ui/views/FittedTextView.h"

namespace quenmar {

class AssistWrappingText final : public ui::FittedTextView {
    Q_OBJECT

public:
    explicit AssistWrappingText(QWidget* parent = nullptr);

    // Replaces the text (as typed, never as markup).
    void setText(const QString& text);
    QString text() const { return toPlainText(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace quenmar
