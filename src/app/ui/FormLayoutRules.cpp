/*
 * Computes form geometry as plain numbers and rectangles, with no state kept between calls.
 */
#include "app/ui/FormLayoutRules.h"

#include <algorithm>

namespace quenmar::ui {

int FormHeightCap::cap(std::optional<int> visibleHeight) const {
    if (!visibleHeight) return withoutScreen;
    // The floor wins on short screens: with the defaults, 800 gives 240, while 700 leaves 140 and
    // so gives 200.
    return std::max(*visibleHeight - screenMargin, minimum);
}

FlowArrangement FlowArrangement::arrange(const QList<std::optional<QSize>>& sizes, int maxWidth, int spacing,
                                         int lineSpacing) {
    FlowArrangement result;
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    bool any = false;
    for (const std::optional<QSize>& size : sizes) {
        if (!size) {
            result.frames.append(QRect());
            continue;
        }
        // At the default spacing, widths 60 and 40 in 100 wrap, since 68 + 40 passes 100. The x
        // test keeps an oversized first view from opening an empty line.
        if (x > 0 && x + size->width() > maxWidth) {
            x = 0;
            y += lineHeight + lineSpacing;
            lineHeight = 0;
        }
        result.frames.append(QRect(QPoint(x, y), *size));
        result.width = std::max(result.width, x + size->width());
        x += size->width() + spacing;
        lineHeight = std::max(lineHeight, size->height());
        any = true;
    }
    result.height = any ? y + lineHeight : 0;
    return result;
}

}  // namespace quenmar::ui
