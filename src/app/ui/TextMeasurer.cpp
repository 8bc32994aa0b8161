/*
 * Uses the advance, so trailing spaces count towards the width.
 */
#include "app/ui/TextMeasurer.h"

#include <QFontMetricsF>

namespace quenmar::ui {

qreal FontMetricsMeasurer::lineWidth(const QString& text, const QFont& font) const {
    return QFontMetricsF(font).horizontalAdvance(text);
}

}  // namespace quenmar::ui
