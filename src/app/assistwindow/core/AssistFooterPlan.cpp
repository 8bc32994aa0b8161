/*
 * Chooses which footer views share a line by adding up widths and comparing the sum with the width
 * at hand. plan() first tries one line holding everything visible; failing that, it seats the
 * chips and fills further lines from a queue of ids. Candidate lines are priced by needed(), which
 * finds each id's width through widthOf(), so the ids of the chips row, ring, progress view and
 * buttons must differ. Nothing is kept between calls.
 */
#include "app/assistwindow/core/AssistFooterPlan.h"

#include <algorithm>

namespace quenmar::AssistFooterPlan {

namespace {

// Half a point of slack, so that exactly fitting widths are not wrapped by rounding.
bool fits(double needed, double width) {
    return needed <= width + 0.5;
}

double widthOf(const AssistFooterContents& contents, int id) {
    // The chips count whole: a line that fits them only squeezed would show "Not…" for a system and a
    // letter for a model. They yield width only on a line of their own that is too narrow even for them.
    if (id == contents.chipsRow.id) return chipsWidth(contents, false);
    if (id == contents.ring.id) return contents.ring.width;
    if (id == contents.progress.id) return contents.progress.width;
    for (const AssistFooterItem& button : contents.buttons) {
        if (button.id == id) return button.width;
    }
    return 0;
}

}  // namespace

// Hidden chips add neither width nor a gap. Visible chips of 100, 40 and 80 with a spacing of 6
// and a floor of 56 take 232 in full, and 56 + 40 + 56 + 12 = 164 with `floor`.
double chipsWidth(const AssistFooterContents& contents, bool floor) {
    double total = 0;
    int shown = 0;
    for (const AssistFooterItem& chip : contents.chips) {
        if (chip.hidden) continue;
        total += floor ? std::min(chip.width, contents.chipFloor) : chip.width;
        ++shown;
    }
    if (shown > 1) total += contents.chipSpacing * (shown - 1);
    return total;
}

double needed(const AssistFooterContents& contents, const AssistFooterLine& line) {
    double total = 0;
    for (const std::vector<int>* side : {&line.left, &line.right}) {
        for (int id : *side) total += widthOf(contents, id) + contents.itemSpacing;
    }
    return total;
}

std::vector<AssistFooterLine> plan(const AssistFooterContents& contents, double width) {
    const bool chipsVisible =
        !contents.chipsRow.hidden && std::any_of(contents.chips.cbegin(), contents.chips.cend(),
                                                 [](const AssistFooterItem& chip) { return !chip.hidden; });
    std::vector<int> visibleButtons;
    for (const AssistFooterItem& button : contents.buttons) {
        if (!button.hidden) visibleButtons.push_back(button.id);
    }

    AssistFooterLine single;
    if (chipsVisible) single.left.push_back(contents.chipsRow.id);
    if (!contents.ring.hidden) single.right.push_back(contents.ring.id);
    if (!contents.progress.hidden) single.right.push_back(contents.progress.id);
    single.right.insert(single.right.end(), visibleButtons.begin(), visibleButtons.end());
    if (fits(needed(contents, single), width)) {
        // An empty line needs 0 and so passes the fit test; it must become no line at all.
        if (single.left.empty() && single.right.empty()) return {};
        return {single};
    }

    std::vector<AssistFooterLine> lines;
    std::vector<int> queue = visibleButtons;
    if (chipsVisible) {
        AssistFooterLine first{{contents.chipsRow.id}, {}};
        if (!contents.ring.hidden) {
            const AssistFooterLine withRing{{contents.chipsRow.id}, {contents.ring.id}};
            if (fits(needed(contents, withRing), width)) {
                first = withRing;
            } else {
                // Ahead of the buttons, so the ring keeps the place it has on the single line.
                queue.insert(queue.begin(), contents.ring.id);
            }
        }
        lines.push_back(first);
    } else if (!contents.ring.hidden) {
        queue.insert(queue.begin(), contents.ring.id);
    }

    // Holds the progress view until the first packed line is closed, so its width counts against
    // that line alone.
    std::vector<int> pendingLeft;
    if (!contents.progress.hidden) pendingLeft.push_back(contents.progress.id);
    std::vector<int> group;
    for (int id : queue) {
        std::vector<int> widened = group;
        widened.push_back(id);
        // An empty group takes the id unmeasured, which keeps a view wider than the strip from
        // being dropped. With width 200, spacing 8 and buttons of 90, 80 and 60, the first two
        // need 186 and stay together; the third would make 254 and starts the next line.
        if (group.empty() || fits(needed(contents, {pendingLeft, widened}), width)) {
            group = std::move(widened);
        } else {
            lines.push_back({pendingLeft, group});
            pendingLeft.clear();
            group = {id};
        }
    }
    // The last group is still open here, and the progress view may be waiting with no queue behind
    // it.
    if (!pendingLeft.empty() || !group.empty()) lines.push_back({pendingLeft, group});
    return lines;
}

}  // namespace quenmar::AssistFooterPlan
