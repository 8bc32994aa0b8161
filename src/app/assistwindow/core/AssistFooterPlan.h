#pragma once

// How the Assist window's footer strip wraps: everything on one line when it fits with the chips at their
// full widths, otherwise the chips on a first line (with the usage ring beside them when there is room) and
// the rest packed greedily onto further lines, right-aligned, the progress view at the left of the first of
// them. Pure arithmetic over the widths and hidden flags of the views; the row widget only moves views into
// the lines planned here.

#include <vector>

namespace quenmar {

// Standard vectors: Qt 6.4 compares empty lists of plain values through a null pointer.

// One view of the footer, by an id of the row's own choosing.
struct AssistFooterItem {
    int id = 0;
    double width = 0;  // intrinsic width, else fitting width
    bool hidden = false;
};

struct AssistFooterContents {
    AssistFooterItem chipsRow;            // its own width is not used: the chips below count
    std::vector<AssistFooterItem> chips;  // the chips row's arranged views, in order
    double chipSpacing = 0;               // the chips row's spacing
    AssistFooterItem ring;
    AssistFooterItem progress;
    std::vector<AssistFooterItem> buttons;  // in display order
    // Spacing between the views of one line, and the least a chip is squeezed to: as here at the default
    // font; the row that plans grows them with the font, as it lays them out.
    double itemSpacing = 8;
    double chipFloor = 56;
};

// The views at the left and at the right edge of one line, by id.
struct AssistFooterLine {
    std::vector<int> left;
    std::vector<int> right;

    bool operator==(const AssistFooterLine&) const = default;
};

namespace AssistFooterPlan {

// The visible chips side by side; with `floor`, each chip at most `chipFloor` wide.
double chipsWidth(const AssistFooterContents& contents, bool floor);
// The width a line needs: its views (the chips row as its chips' full widths) and `itemSpacing` after each
// view.
double needed(const AssistFooterContents& contents, const AssistFooterLine& line);
// The lines for a width; none when nothing is visible. A view wider than the width gets a line of its own.
std::vector<AssistFooterLine> plan(const AssistFooterContents& contents, double width);

}  // namespace AssistFooterPlan

}  // namespace quenmar
