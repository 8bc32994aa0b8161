#pragma once

// The layout rules of the form blocks (ui/views GroupedForm and FlowRow), pure so that they are tested
// without widgets.

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

namespace quenmar::ui {

// How high a scrolling form may grow on a screen: the screen's free height less what the window around the
// form needs, never below a floor, and a fixed height when no screen is known.
struct FormHeightCap {
    int screenMargin = 560;
    int minimum = 200;
    int withoutScreen = 240;

    // `visibleHeight`: the available height of the form's screen (without panels and docks), if any.
    int cap(std::optional<int> visibleHeight) const;
};

// Rows of views laid out left to right, wrapping to a new line when the next would pass `maxWidth`; a view
// wider than `maxWidth` at the start of a line stays on it. Hidden views take no place.
struct FlowArrangement {
    QList<QRect> frames;  // one per view, in order; empty rectangles for hidden views
    int height = 0;       // 0 when no view is visible
    int width = 0;        // the widest line

    // `sizes`: each view's size, none for a hidden view.
    static FlowArrangement arrange(const QList<std::optional<QSize>>& sizes, int maxWidth, int spacing = 8,
                                   int lineSpacing = 8);
};

}  // namespace quenmar::ui
