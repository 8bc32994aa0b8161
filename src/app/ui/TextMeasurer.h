#pragma once

// Measuring text for layout rules. Rules that place or cut text by its width take a measurer, so that
// tests can give them exact widths (a fake in tests/support) while the application measures with the
// font's real metrics.

#include <QFont>
#include <QString>

namespace quenmar::ui {

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // The advance width, in device-independent pixels, of `text` set on one line in `font`.
    virtual qreal lineWidth(const QString& text, const QFont& font) const = 0;
};

// The real measurer: the font's metrics at the application's screen resolution.
class FontMetricsMeasurer final : public TextMeasurer {
public:
    qreal lineWidth(const QString& text, const QFont& font) const override;
};

}  // namespace quenmar::ui
