#include "app/assistwindow/core/AssistFooterPlan.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace assist_footer_plan_test {
namespace {

enum Id { chipsRow = 1, ring = 2, progress = 3, chipA = 10, chipB, chipC, send = 20, web, copy, close };

// Chips 120, 80 and 70 wide (282 with spacing; floored: 56 each, 180); ring 50, progress 16; buttons 60, 60,
// 70, 30. One line needs 290 + 58 + 24 + 68 + 68 + 78 + 38 = 624: the chips count whole, never squeezed to
// make room for the rest.
AssistFooterContents footer() {
    AssistFooterContents contents;
    contents.chipsRow = {chipsRow, 0, false};
    contents.chips = {{chipA, 120, false}, {chipB, 80, false}, {chipC, 70, false}};
    contents.chipSpacing = 6;
    contents.ring = {ring, 50, false};
    contents.progress = {progress, 16, false};
    contents.buttons = {{send, 60, false}, {web, 60, false}, {copy, 70, false}, {close, 30, false}};
    return contents;
}

// The same footer at a font `scale` times the default: every width, the spacing and the chips' floor grown.
AssistFooterContents grown(double scale) {
    AssistFooterContents contents = footer();
    for (AssistFooterItem* item : {&contents.chipsRow, &contents.ring, &contents.progress})
        item->width *= scale;
    for (std::vector<AssistFooterItem>* items : {&contents.chips, &contents.buttons})
        for (AssistFooterItem& item : *items) item.width *= scale;
    contents.chipSpacing *= scale;
    contents.itemSpacing *= scale;
    contents.chipFloor *= scale;
    return contents;
}

using Lines = std::vector<AssistFooterLine>;

TEST(AssistFooterPlan, WidthsCountFlooredChipsAndSpacing) {
    AssistFooterContents contents = footer();
    EXPECT_DOUBLE_EQ(AssistFooterPlan::chipsWidth(contents, true), 180);
    EXPECT_DOUBLE_EQ(AssistFooterPlan::chipsWidth(contents, false), 282);
    contents.chips[1].hidden = true;
    EXPECT_DOUBLE_EQ(AssistFooterPlan::chipsWidth(contents, true), 118);
    EXPECT_DOUBLE_EQ(AssistFooterPlan::needed(contents, {{chipsRow}, {ring, send}}), 196 + 8 + 58 + 68);
}

TEST(AssistFooterPlan, PlansByWidth) {
    const Lines oneLine = {{{chipsRow}, {ring, progress, send, web, copy, close}}};
    struct Case {
        const char* name;
        double width;
        Lines expected;
    };
    const Case cases[] = {
        {"wide", 2000, oneLine},
        {"exactly fitting with the half point", 623.5, oneLine},
        {"just too narrow", 623.4, {{{chipsRow}, {ring}}, {{progress}, {send, web, copy, close}}}},
        {"too narrow for the whole chips beside the rest, though their floors would fit",
         521.5,
         {{{chipsRow}, {ring}}, {{progress}, {send, web, copy, close}}}},
        {"ring moves to the buttons, buttons packed",
         250,
         {{{chipsRow}, {}}, {{progress}, {ring, send, web}}, {{}, {copy, close}}}},
        {"ring moves to the buttons",
         200,
         {{{chipsRow}, {}}, {{progress}, {ring, send}}, {{}, {web, copy, close}}}},
        {"every view on a line of its own",
         10,
         {{{chipsRow}, {}}, {{progress}, {ring}}, {{}, {send}}, {{}, {web}}, {{}, {copy}}, {{}, {close}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AssistFooterPlan::plan(footer(), c.width), c.expected);
    }
}

// At a larger font the row passes grown spacing and floor: the plan is the default one, grown.
TEST(AssistFooterPlan, GrownFooterPlansAsTheDefaultOneGrown) {
    const AssistFooterContents contents = grown(1.5);
    EXPECT_DOUBLE_EQ(AssistFooterPlan::chipsWidth(contents, true), 180 * 1.5);
    EXPECT_DOUBLE_EQ(AssistFooterPlan::needed(contents, {{chipsRow}, {ring, send}}), (290 + 58 + 68) * 1.5);
    // One line needs 624 × 1.5 = 936, its seven spacings 84 of them.
    EXPECT_EQ(AssistFooterPlan::plan(contents, 936),
              Lines({{{chipsRow}, {ring, progress, send, web, copy, close}}}));
    EXPECT_EQ(AssistFooterPlan::plan(contents, 935),
              Lines({{{chipsRow}, {ring}}, {{progress}, {send, web, copy, close}}}));
}

TEST(AssistFooterPlan, HiddenViewsLeaveThePlan) {
    AssistFooterContents contents = footer();
    EXPECT_EQ(AssistFooterPlan::plan(contents, 300),
              Lines({{{chipsRow}, {}}, {{progress}, {ring, send, web, copy}}, {{}, {close}}}));
    contents.buttons[2].hidden = true;  // copy: close moves up beside the others
    EXPECT_EQ(AssistFooterPlan::plan(contents, 300),
              Lines({{{chipsRow}, {}}, {{progress}, {ring, send, web, close}}}));

    // A shown chips row without a shown chip is no line of its own; nor is a hidden progress view.
    contents = footer();
    for (AssistFooterItem& chip : contents.chips) chip.hidden = true;
    contents.progress.hidden = true;
    EXPECT_EQ(AssistFooterPlan::plan(contents, 2000), Lines({{{}, {ring, send, web, copy, close}}}));
    EXPECT_EQ(AssistFooterPlan::plan(contents, 200), Lines({{{}, {ring, send, web}}, {{}, {copy, close}}}));

    contents.ring.hidden = true;
    for (AssistFooterItem& button : contents.buttons) button.hidden = true;
    EXPECT_EQ(AssistFooterPlan::plan(contents, 2000), Lines{});
    EXPECT_EQ(AssistFooterPlan::plan(contents, 0), Lines{});
}

TEST(AssistFooterPlan, ViewWiderThanTheRowGetsItsOwnLine) {
    AssistFooterContents contents = footer();
    contents.chipsRow.hidden = true;
    contents.ring.hidden = true;
    contents.progress.hidden = true;
    contents.buttons = {{send, 60, false}, {web, 300, false}, {copy, 60, false}};
    EXPECT_EQ(AssistFooterPlan::plan(contents, 150), Lines({{{}, {send}}, {{}, {web}}, {{}, {copy}}}));
}

}  // namespace
}  // namespace assist_footer_plan_test
}  // namespace quenmar
