// Where the settings window stands: the screen a frame belongs to, and the frame for a desired size, in Qt's
// coordinates (y down; cases measured from a screen's bottom edge are turned over within the screen).

#include "app/settings/SettingsWindowGeometry.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using namespace SettingsWindowGeometry;

// Two screens of equal size that meet at x = 1000, with centres at (500, 400) and (1500, 400).
const QRectF kLeft(0, 0, 1000, 800);
const QRectF kRight(1000, 0, 1000, 800);

TEST(SettingsWindowGeometryTest, TheScreenAFrameBelongsTo) {
    struct Case {
        const char* name;
        QRectF frame;
        QList<QRectF> screens;
        std::optional<QRectF> expected;
    };
    // The third frame spans x 950 to 1150: 50 points on the left screen, 150 on the right, so the
    // right one wins. The fourth spans 900 to 1100, 100 on each, and the order of the list
    // decides. The last touches neither; its centre at x = 2550 is 1050 across from the right
    // screen's centre and 2050 from the left's.
    const Case cases[] = {
        {"no screens", QRectF(0, 0, 10, 10), {}, std::nullopt},
        {"one screen, even off it", QRectF(5000, 5000, 10, 10), {kLeft}, kLeft},
        {"the larger overlap", QRectF(950, 0, 200, 100), {kLeft, kRight}, kRight},
        {"equal overlaps: the earlier screen", QRectF(900, 100, 200, 100), {kLeft, kRight}, kLeft},
        {"on no screen: the nearest centre", QRectF(2500, 100, 100, 100), {kLeft, kRight}, kRight},
    };
    for (const Case& c : cases) EXPECT_EQ(display(c.frame, c.screens), c.expected) << c.name;
}

TEST(SettingsWindowGeometryTest, PlacementForADesiredSize) {
    struct Case {
        const char* name;
        QSizeF desired;
        QRectF current;
        QList<QRectF> screens;
        // False centres the window on its screen; true keeps its top edge and horizontal centre
        // and shifts it only as far as needed to fit the screen.
        bool userMoved;
        QRectF expected;
    };
    const QRectF screen(0, 0, 1440, 875);
    // Centring: (1440 - 560) / 2 = 440. On a width of 1441 that is 440.5, rounded to 441; with the
    // screen starting at -1441 it is -1000.5, rounded to -1001. Raising: a top at 555 with height
    // 600 would end at 1155, past 875, so the top becomes 275. Coming back in: the right edge is
    // 2000, so the left becomes 1440. A current frame at 440.3 is within half a point of 440 and
    // is returned unchanged.
    const Case cases[] = {
        {"taller than the screen: as tall as it, centred",
         QSizeF(560, 900),
         QRectF(0, 0, 560, 710),
         {QRectF(0, 0, 1440, 800)},
         false,
         QRectF(440, 0, 560, 800)},
        {"wider than the screen: as wide, at its left edge",
         QSizeF(560, 600),
         QRectF(0, 0, 560, 600),
         {QRectF(0, 0, 500, 800)},
         false,
         QRectF(0, 100, 500, 600)},
        {"moved: the top edge and centre stay",
         QSizeF(560, 600),
         QRectF(100, 75, 560, 500),
         {screen},
         true,
         QRectF(100, 75, 560, 600)},
        {"moved near the bottom: raised into the screen",
         QSizeF(560, 600),
         QRectF(100, 555, 560, 300),
         {screen},
         true,
         QRectF(100, 275, 560, 600)},
        {"within half a point: the current frame itself",
         QSizeF(560, 900),
         QRectF(440.3, 0, 560, 800),
         {QRectF(0, 0, 1440, 800)},
         false,
         QRectF(440.3, 0, 560, 800)},
        {"no screens: the desired size at the same top and centre",
         QSizeF(560, 700),
         QRectF(100, 50, 560, 500),
         {},
         false,
         QRectF(100, 50, 560, 700)},
        {"halves round away from zero",
         QSizeF(560, 400),
         QRectF(0, 0, 560, 400),
         {QRectF(0, 0, 1441, 800)},
         false,
         QRectF(441, 200, 560, 400)},
        {"also left of the main screen",
         QSizeF(560, 400),
         QRectF(-1441, 0, 560, 400),
         {QRectF(-1441, 0, 1441, 800)},
         false,
         QRectF(-1001, 200, 560, 400)},
        {"the screen it overlaps most, not the first",
         QSizeF(560, 400),
         QRectF(1200, 100, 560, 400),
         {kLeft, kRight},
         false,
         QRectF(1220, 200, 560, 400)},
        {"a moved frame past the right edge comes back in",
         QSizeF(560, 400),
         QRectF(1800, 100, 560, 300),
         {kLeft, kRight},
         true,
         QRectF(1440, 100, 560, 400)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(placement(c.desired, c.current, c.screens, c.userMoved).frame, c.expected) << c.name;
    }
}

// The negative half is the telling case: adding 0.5 and taking the floor would turn -100.5 into
// -100, and a screen left of the main one has such coordinates.
TEST(SettingsWindowGeometryTest, RoundingTakesHalvesAwayFromZero) {
    EXPECT_EQ(rounded(100.5), 101);
    EXPECT_EQ(rounded(-100.5), -101);
    EXPECT_EQ(rounded(100.49), 100);
}

}  // namespace
}  // namespace quenmar::test
