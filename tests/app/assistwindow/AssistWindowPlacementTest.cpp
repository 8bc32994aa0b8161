// Where an Assist window opens and how it stays on its screen: the two frame rules, and placement over
// fake screens through a recording window.

#include "AssistWindowFixture.h"

#include "app/assistwindow/AssistWindowGeometry.h"

// Frames read as x, y, width, height in failure messages.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << ", " << r.y() << ", " << r.width() << " × " << r.height();
}

namespace quenmar::test {
namespace {

std::string shown(const QRect& r) {
    std::ostringstream text;
    PrintTo(r, &text);
    return text.str();
}

// The usable area's examples, each with y as the top edge: the rules are alike both ways.
TEST(AssistWindowGeometry, InitialFrameExamples) {
    const QList<QPair<QRect, QRect>> examples = {
        {QRect(0, 0, 1440, 875), QRect(848, 61, 576, 753)},
        {QRect(0, 0, 1280, 775), QRect(752, 54, 512, 667)},
        {QRect(0, 0, 800, 500), QRect(324, 35, 460, 430)},
        {QRect(0, 25, 2560, 1415), QRect(1784, 124, 760, 1217)},
    };
    for (const auto& [visible, frame] : examples)
        EXPECT_EQ(AssistWindowGeometry::initialFrame(visible), frame) << shown(visible);
}

TEST(AssistWindowGeometry, InitialFrameOnATinyScreenFitsInsideIt) {
    const QRect visible(10, 20, 300, 200);
    const QRect frame = AssistWindowGeometry::initialFrame(visible);
    EXPECT_TRUE(visible.contains(frame)) << shown(frame);
    EXPECT_EQ(frame, QRect(26, 36, 268, 168));
}

TEST(AssistWindowGeometry, ConstrainedMovesBackAndShrinksOnlyWhereNeeded) {
    const QRect visible(0, 25, 1440, 875);
    const QList<QPair<QRect, QRect>> cases = {
        {QRect(100, 100, 500, 600), QRect(100, 100, 500, 600)},   // inside
        {QRect(1200, -40, 500, 600), QRect(940, 25, 500, 600)},   // out at the top right
        {QRect(-300, 700, 500, 600), QRect(0, 300, 500, 600)},    // out at the bottom left
        {QRect(-10, 0, 2000, 1000), QRect(0, 25, 1440, 875)},     // larger: the whole area
        {QRect(1000, 100, 2000, 300), QRect(0, 100, 1440, 300)},  // too wide only
    };
    for (const auto& [frame, inside] : cases)
        EXPECT_EQ(AssistWindowGeometry::constrained(frame, visible), inside) << shown(frame);
}

// A window opened at the right edge, widened for the sidebar (570 wide, 855 at one and a half times the
// text): to the left, inside the usable area.
TEST(AssistWindowGeometry, GrownAtTheRightEdgeWidensToTheLeftAndStaysInside) {
    struct Case {
        QRect visible;
        QSize least;
        QRect grown;
    };
    const Case cases[] = {
        {QRect(0, 0, 1280, 800), QSize(570, 400), QRect(694, 56, 570, 688)},
        {QRect(0, 0, 1366, 768), QSize(855, 600), QRect(495, 54, 855, 660)},
        {QRect(0, 0, 800, 600), QSize(855, 600), QRect(0, 0, 800, 600)},  // larger than the screen
    };
    for (const Case& each : cases) {
        const QRect frame = AssistWindowGeometry::initialFrame(each.visible);
        const QRect grown =
            AssistWindowGeometry::constrained(AssistWindowGeometry::grownTo(frame, each.least), each.visible);
        EXPECT_EQ(grown, each.grown) << shown(each.visible);
        EXPECT_TRUE(each.visible.contains(grown)) << shown(grown);
    }
    EXPECT_EQ(AssistWindowGeometry::grownTo(QRect(10, 20, 600, 500), QSize(570, 400)),
              QRect(10, 20, 600, 500));
}

class AssistWindowPlacement : public AssistWindowFixture {
protected:
    // The window was closed and is presented anew.
    void reopen(bool fromDock = false) {
        window->visible = false;
        c().showChat("llama3", fromDock, false);
    }
};

TEST_F(AssistWindowPlacement, OpensAtTheRightEdgeOfThePointersScreen) {
    screens.all.append({QRect(1440, 0, 1280, 800), QRect(1440, 0, 1280, 775)});
    screens.at = QPoint(1500, 10);
    c().showChat("llama3", false, false);
    EXPECT_EQ(window->frames, QList<QRect>{QRect(2192, 54, 512, 667)});
    EXPECT_EQ(window->minimumSize, QSize(380, 400));
    EXPECT_EQ(window->count("present"), 1);
}

TEST_F(AssistWindowPlacement, PointerOnNoScreenUsesTheMainScreen) {
    screens.all.append({QRect(1440, 0, 1280, 800), QRect(1440, 0, 1280, 775)});
    screens.main = screens.all[1];
    screens.at = QPoint(-50, -50);
    c().showChat("llama3", false, false);
    EXPECT_EQ(window->frames, QList<QRect>{QRect(2192, 54, 512, 667)});
}

TEST_F(AssistWindowPlacement, NoScreenPlacesNothing) {
    screens.all.clear();
    c().showChat("llama3", false, false);
    EXPECT_TRUE(window->frames.isEmpty());
    EXPECT_EQ(window->count("present"), 1);
}

TEST_F(AssistWindowPlacement, AWindowOnScreenOrASecondTabStaysWhereItIs) {
    c().showChat("llama3", false, false);
    c().showChat("llama3", false, false);  // already visible
    window->visible = false;
    window->tabGroup = 2;
    c().showChat("llama3", false, false);
    EXPECT_EQ(window->frames.size(), 1);
}

TEST_F(AssistWindowPlacement, SidebarWidensToTheLeftAndNarrowScreensLowerTheMinimum) {
    c().setUsesSidebar(true);
    c().showChat("llama3", false, false);
    // 576 + 190 wide, the right edge 16 from the screen's.
    EXPECT_EQ(window->frames.last(), QRect(658, 86, 766, 753));
    EXPECT_EQ(window->minimumSize, QSize(570, 400));

    screens.all = {{QRect(0, 0, 500, 380), QRect(0, 0, 500, 380)}};
    reopen();
    EXPECT_EQ(window->minimumSize, QSize(500, 380));
    // Planned no smaller than the window may be, so it stands wholly on the screen from the start.
    EXPECT_EQ(window->frames.last(), QRect(0, 0, 500, 380));
}

TEST_F(AssistWindowPlacement, FromTheDockFillsTheScreenOnceEvenWithTheSidebar) {
    c().setUsesSidebar(true);
    c().showChat("llama3", true, false);
    EXPECT_EQ(window->frames.last(), QRect(0, 25, 1440, 875));
    EXPECT_FALSE(c().openedFromDock);
    reopen();
    EXPECT_EQ(window->frames.last(), QRect(658, 86, 766, 753));
}

TEST_F(AssistWindowPlacement, SidebarWindowsFrameWinsOverTheDockAndTheWidening) {
    const QRect sidebarFrame(40, 60, 900, 700);
    c().sidebarFrameProvider = [&]() -> std::optional<QRect> { return sidebarFrame; };
    c().setUsesSidebar(true);
    c().showChat("llama3", true, false);
    EXPECT_EQ(window->frames, QList<QRect>{sidebarFrame});
    EXPECT_FALSE(c().openedFromDock);
    // No frame to reuse: the usual placement.
    c().sidebarFrameProvider = [] { return std::optional<QRect>(); };
    reopen();
    EXPECT_EQ(window->frames.last(), QRect(658, 86, 766, 753));
}

TEST_F(AssistWindowPlacement, ScreenChangesKeepTheWindowInside) {
    window->screen = QSize(1280, 775);
    window->frameNow = QRect(100, 100, 500, 600);
    c().screenParametersChanged();  // inside: left alone
    EXPECT_TRUE(window->frames.isEmpty());

    window->frameNow = QRect(1000, 400, 500, 600);
    c().screenParametersChanged();
    EXPECT_EQ(window->frames.last(), QRect(780, 175, 500, 600));

    window->screen = QSize(1024, 500);
    c().windowDidChangeScreen();
    EXPECT_EQ(window->frames.last(), QRect(524, 0, 500, 500));
    EXPECT_EQ(window->minimumSize, QSize(380, 400));

    window->screen.reset();  // on no screen
    window->frameNow = QRect(5000, 0, 500, 600);
    c().screenParametersChanged();
    EXPECT_EQ(window->frames.size(), 2);
}

// A window opened on the whole usable area (from the Dock) is framed by the window manager afterwards: its
// title bar would push it past the screen's bottom, so it is brought back inside once framed.
TEST_F(AssistWindowPlacement, AWindowFramedAfterItWasPlacedIsBroughtInside) {
    window->screen = QSize(1280, 800);
    window->frameNow = QRect(0, 0, 1280, 800);
    c().windowFramed();  // inside: left alone
    EXPECT_TRUE(window->frames.isEmpty());
    window->frameNow = QRect(0, 0, 1282, 822);  // the frame now counts its title bar and borders
    c().windowFramed();
    EXPECT_EQ(window->frames.last(), QRect(0, 0, 1280, 800));
}

// The least size is the contents': the window manager's frame comes on top of it, so on a screen shorter or
// narrower than the least size and its frame the least size gives way to both; before the window is framed
// only the screen counts.
TEST_F(AssistWindowPlacement, TheLeastSizeLeavesRoomForTheFrameOnAShortScreen) {
    struct Case {
        const char* name;
        QSize screen;
        QSize decoration;
        bool sidebar;
        QSize least;
    };
    const Case cases[] = {
        {"room to spare", QSize(1280, 800), QSize(2, 24), false, QSize(380, 400)},
        {"short, not framed yet", QSize(853, 390), QSize(0, 0), false, QSize(380, 390)},
        {"short, framed", QSize(853, 410), QSize(2, 24), false, QSize(380, 386)},
        {"narrow with the sidebar, framed", QSize(560, 533), QSize(10, 30), true, QSize(550, 400)},
        {"both, framed", QSize(560, 400), QSize(4, 28), true, QSize(556, 372)},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        window->screen = each.screen;
        window->decoration = each.decoration;
        c().setUsesSidebar(each.sidebar);
        c().windowFramed();
        EXPECT_EQ(window->minimumSize, each.least);
    }
}

}  // namespace
}  // namespace quenmar::test
