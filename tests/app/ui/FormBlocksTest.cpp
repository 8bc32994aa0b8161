// The form blocks' rules without widgets: how high a grouped form may grow on a screen, and how a flow row
// lays out its views.

#include "app/ui/FormLayoutRules.h"

#include <gtest/gtest.h>

namespace quenmar::ui {
namespace {

// The cap is the visible height less the first number, but no less than the second; the third
// stands in when no height is known. With the defaults, 1000 gives 1000 - 560 = 440, while 700
// would give 140 and so gets 200.
TEST(FormHeightCap, FollowsTheScreen) {
    const FormHeightCap members;                  // 560, 200, 240
    const FormHeightCap postgres{450, 200, 350};  // the PostgreSQL form's own numbers
    struct Case {
        std::optional<int> visible;
        int members, postgres;
    };
    // 760 is the last height that gets the floor by the defaults (760 - 560 = 200) and 761 the
    // first to rise above it. A height of 0 is a known one, so it gets the floor and not the
    // fallback.
    const Case cases[] = {
        {700, 200, 250}, {1000, 440, 550}, {760, 200, 310},
        {761, 201, 311}, {0, 200, 200},    {std::nullopt, 240, 350},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visible.value_or(-1));
        EXPECT_EQ(members.cap(c.visible), c.members);
        EXPECT_EQ(postgres.cap(c.visible), c.postgres);
    }
}

// Views and lines stand 8 apart. Two buttons take 100 + 8 + 100 = 208; a third would end at 316,
// past 250, so it starts a line at 24 + 8 = 32 and the whole is 32 + 24 = 56 high.
TEST(FlowArrangement, WrapsAndSkipsHiddenViews) {
    const QSize button(100, 24);
    struct Case {
        const char* name;
        // No size means a hidden view; it still has an empty frame in the result, so frames and
        // views keep the same indexes.
        QList<std::optional<QSize>> sizes;
        int maxWidth;
        QList<QRect> frames;
        int height;
    };
    const Case cases[] = {
        {"three buttons in 250",
         {button, button, button},
         250,
         {QRect(0, 0, 100, 24), QRect(108, 0, 100, 24), QRect(0, 32, 100, 24)},
         56},
        {"a hidden one closes the gap",
         {button, std::nullopt, button},
         250,
         {QRect(0, 0, 100, 24), QRect(), QRect(108, 0, 100, 24)},
         24},
        {"exactly the width", {button, button}, 208, {QRect(0, 0, 100, 24), QRect(108, 0, 100, 24)}, 24},
        {"one too wide stays on its line",
         {QSize(300, 30), button},
         250,
         {QRect(0, 0, 300, 30), QRect(0, 38, 100, 24)},
         62},
        {"the tallest sets the line",
         {QSize(50, 40), button, button},
         170,
         {QRect(0, 0, 50, 40), QRect(58, 0, 100, 24), QRect(0, 48, 100, 24)},
         72},
        {"nothing visible", {std::nullopt}, 250, {QRect()}, 0},
        {"nothing", {}, 250, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FlowArrangement arrangement = FlowArrangement::arrange(c.sizes, c.maxWidth);
        EXPECT_EQ(arrangement.frames, c.frames);
        EXPECT_EQ(arrangement.height, c.height);
    }
}

}  // namespace
}  // namespace quenmar::ui
