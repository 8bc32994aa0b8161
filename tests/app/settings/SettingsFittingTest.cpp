// The window follows its content: fits gathered into one per turn of the event loop, notices of other
// windows ignored, no shrinking under the user's hands while they type, growing at once; and where it
// stands: centred on the pointer's screen when it opens, kept where the user moved it.

#include "SettingsFixture.h"
#include "app/settings/SettingsWindowGeometry.h"
#include "app/ui/SettingsContentNotices.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using enum SettingsTab;

class SettingsFittingTest : public ::testing::Test, protected SettingsFixture {
protected:
    SettingsFittingTest() {
        make();
        view->contentHeights[general] = 600;
        controller().show(general);
        pass();
    }
    void contentBecomes(double height) {
        view->contentHeights[general] = height;
        ui::SettingsContentNotices::center().postNeedsFit(&view->window);
    }
    void typeAKey() {
        view->editing = true;
        view->events->textTyped();
    }
    // Centred on the screen's usable area (0, 25, 1440, 875) for a content of `height`.
    static QRectF centred(double height) {
        const double frame = height + RecordingSettingsView::kTitleBar;
        return QRectF(440, SettingsWindowGeometry::rounded(462.5 - frame / 2), 560, frame);
    }
};

TEST_F(SettingsFittingTest, OpeningCentresTheWindowOnThePointersScreen) {
    EXPECT_EQ(view->currentFrame, centred(600));
    screens.all.append({QRect(1440, 0, 1280, 800), QRect(1440, 0, 1280, 800)});
    screens.at = QPoint(2000, 300);
    view->visible = false;
    controller().show(general);
    EXPECT_EQ(view->currentFrame, QRectF(1800, 86, 560, 628));
    // Without a measurable content the platform centres it.
    view->visible = false;
    view->contentHeights[general] = -RecordingSettingsView::kTitleBar;
    view->calls.clear();
    controller().show(general);
    EXPECT_TRUE(view->calls.contains("centre"));
}

TEST_F(SettingsFittingTest, ManyResizesInOneTurnGiveOneFit) {
    const int before = view->fittings;
    for (int i = 0; i < 10; ++i) ui::SettingsContentNotices::center().postDidResize(&view->window);
    EXPECT_EQ(view->fittings, before);
    pass();
    EXPECT_EQ(view->fittings, before + 1);
    pass();
    EXPECT_EQ(view->fittings, before + 1);
}

TEST_F(SettingsFittingTest, NoticesFromOtherWindowsAreIgnoredAndAFitNoticeFitsAtOnce) {
    QObject stranger;
    const int before = view->fittings;
    ui::SettingsContentNotices::center().postNeedsFit(&stranger);
    ui::SettingsContentNotices::center().postDidResize(&stranger);
    pass();
    EXPECT_EQ(view->fittings, before);
    contentBecomes(700);
    EXPECT_EQ(view->fittings, before + 1);
    EXPECT_EQ(view->currentFrame, centred(700));
}

TEST_F(SettingsFittingTest, WhileTheUserTypesTheWindowDoesNotShrinkUntilTheyStop) {
    typeAKey();
    contentBecomes(400);
    EXPECT_EQ(view->currentFrame, centred(600));
    pass(1.5);
    typeAKey();  // 1.5 s in: the deferred fit at 2.1 s finds the user still typing
    pass(0.6);
    EXPECT_EQ(view->currentFrame, centred(600));
    pass(1.4);  // 3.5 s: not yet 2 s since the last key
    EXPECT_EQ(view->currentFrame, centred(600));
    pass(0.8);  // the second deferral, 2.1 s after the first
    EXPECT_EQ(view->currentFrame, centred(400));
}

TEST_F(SettingsFittingTest, WhileTheUserTypesTheWindowGrowsAtOnceKeepingItsTopAndCentre) {
    typeAKey();
    contentBecomes(700);
    EXPECT_EQ(view->currentFrame, QRectF(440, centred(600).top(), 560, 728));
    // A shrink of half a point is no shrink.
    contentBecomes(699.5);
    EXPECT_EQ(view->currentFrame.height(), 727.5);
    // Quiet for more than 2 seconds, focus still in the field: the next fit centres it again.
    pass(2.5);
    contentBecomes(699.5);
    EXPECT_EQ(view->currentFrame, centred(699.5));
}

TEST_F(SettingsFittingTest, ContentTallerThanTheScreenGetsTheScreensHeight) {
    contentBecomes(2000);
    EXPECT_EQ(view->currentFrame, QRectF(440, 25, 560, 875));
}

TEST_F(SettingsFittingTest, TheEndOfEditingAsksForAFitThatSetsNoFrameWhenNothingMoved) {
    const qsizetype frames = view->frames.size();
    const int before = view->fittings;
    view->events->textEditingEnded();
    pass();
    EXPECT_EQ(view->fittings, before + 1);
    EXPECT_EQ(view->frames.size(), frames);
}

TEST_F(SettingsFittingTest, AWindowTheUserMovedStaysWhereTheyPutItUntilItCloses) {
    // The window manager's echo of a frame that was set is nobody's move.
    view->events->windowMoved();
    EXPECT_FALSE(controller().userMovedWindow());

    view->move(QRectF(100, 300, 560, 628));
    EXPECT_TRUE(controller().userMovedWindow());
    contentBecomes(700);
    EXPECT_EQ(view->currentFrame, QRectF(100, 172, 560, 728)) << "kept inside the screen, centre kept";
    controller().show(general);
    EXPECT_EQ(view->currentFrame, QRectF(100, 172, 560, 728)) << "opening an open window leaves it";

    view->closeFromTitleBar();
    controller().show(general);
    EXPECT_EQ(view->currentFrame, centred(700));
}

}  // namespace
}  // namespace quenmar::test
