#pragma once

// Read-only text that wraps inside the width it is given, breaking long words (addresses, paths) rather
// than widening its window, and is exactly as high as its lines: selectable and copyable, never scrolled.
// Wheel turns over it scroll whatever holds it.

#include <QTextEdit>

namespace quenmar {

class AssistWrappingText final : public QTextEdit {
    Q_OBJECT

public:
    explicit AssistWrappingText(QWidget* parent = nullptr);

    // Replaces the text (as typed, never as markup).
    void setText(const QString& text);
    QString text() const { return toPlainText(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The last height measured, and for what.
    struct Measured {
        int width = -1;
        int revision = -1;
        QFont font;
        int height = 0;
    };
    mutable Measured measured_;
};

}  // namespace quenmar
