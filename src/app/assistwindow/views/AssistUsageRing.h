#pragma once

// How much of the model's context window the conversation fills: a small ring drawn clockwise from the
// top in the accent's graphic colour, and the percentage beside it. No thresholds, no warning colours.

#include "app/assistwindow/core/AssistAccent.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace quenmar {

class AssistUsageRing final : public QWidget {
    Q_OBJECT

public:
    explicit AssistUsageRing(QWidget* parent = nullptr);

    // Hidden without a fraction; otherwise shown with the fraction held to 0 through 1.
    void setUsage(std::optional<double> fraction, const AssistAccentPalette::Style& style);

    double fraction() const { return fraction_; }
    // The fraction in whole percent, halves rounded away from zero.
    int percent() const;
    // What the ring says: the percentage, or "<1%" for a use too small to round to 1 (an answer always
    // uses some of the window, and "0%" after one reads as nothing counted).
    QString shownText() const;
    const QColor& stroke() const { return stroke_; }

    // 50 by 22 at the default font, grown with it (the footer plans with it).
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    double fraction_ = 0;
    QColor stroke_;
};

}  // namespace quenmar
