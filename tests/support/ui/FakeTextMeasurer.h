#pragma once

// A measurer with made-up, exact widths: every UTF-16 unit of a text is as wide as the font's pixel size
// says. Sizes without a width of their own give half the size (13 px text: 6.5 per unit).
//
//   FakeTextMeasurer measurer;
//   measurer.setUnitWidth(11, 5);                   // "abc" at 11 px is 15 wide
//   layout = planRow(measurer, ...);

#include "app/ui/TextMeasurer.h"

#include <QMap>

namespace quenmar::test {

class FakeTextMeasurer final : public ui::TextMeasurer {
public:
    void setUnitWidth(qreal pixelSize, qreal width) { widths_[pixelSize] = width; }
    qreal unitWidth(qreal pixelSize) const { return widths_.value(pixelSize, pixelSize / 2); }

    qreal lineWidth(const QString& text, const QFont& font) const override;

private:
    QMap<qreal, qreal> widths_;
};

}  // namespace quenmar::test
