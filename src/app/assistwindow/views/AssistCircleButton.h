#pragma once

// The round filled button of the Assist composer (Send, Stop): a 30-pixel circle in the accent's fill with
// its symbol in the colour that reads on it. Disabled it fades to 40%; its owner may fade it further.

#include "app/assistwindow/core/AssistAccent.h"

#include <QAbstractButton>

#include <optional>

namespace quenmar {

class AssistCircleButton final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kSide = 30;

    // The title is shown when the button has no icon.
    explicit AssistCircleButton(const QString& title, QWidget* parent = nullptr);

    // The circle's fill and the symbol's colour; the opacity follows the enabled state.
    void applyFill(const AssistAccentPalette::Style& style);
    const std::optional<AssistAccentPalette::Style>& style() const { return style_; }

    // The opacity the button is painted with: 1 when enabled, 0.4 when not, unless set otherwise since.
    qreal alpha() const { return alpha_; }
    void setAlpha(qreal alpha);

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::optional<AssistAccentPalette::Style> style_;
    qreal alpha_ = 1.0;
};

}  // namespace quenmar
