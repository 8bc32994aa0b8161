// The window's one size: when it opens, the tallest of its tabs whole as far as the pointer's screen allows,
// centred there; kept while it stays open, whatever tab, pane or row comes or goes; measured afresh on the
// next opening. A window the user moved stays where they put it until it closes.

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
        view->contentHeights = {{general, 600}, {extensions, 400}, {conversations, 500}};
        controller().show(general);
        pass();
    }
    // Centred on the screen's usable area (0, 25, 1440, 875) for a content of `height`.
    static QRectF centred(double height) {
        const double frame = height + RecordingSettingsView::kTitleBar;
        return QRectF(440, SettingsWindowGeometry::rounded(462.5 - frame / 2), 560, frame);
    }
    void reopen(SettingsTab tab) {
        view->closeFromTitleBar();
        controller().show(tab);
        pass();
    }
};

TEST_F(SettingsFittingTest, OpeningTakesTheTallestTabCentredOnThePointersScreen) {
    EXPECT_EQ(view->currentFrame, centred(600));
    // Opened on a shorter tab, the size is still the tallest one's.
    view->contentHeights[conversations] = 650;
    reopen(general);
    EXPECT_EQ(view->currentFrame, centred(650));
    // A tab that is not shown does not count.
    view->contentHeights[extensions] = 700;
    controller().extensionsManagedByPolicy = true;
    controller().applyExtensionAvailability();
    reopen(general);
    EXPECT_EQ(view->currentFrame, centred(650));

    screens.all.append({QRect(1440, 0, 1280, 800), QRect(1440, 0, 1280, 800)});
    screens.at = QPoint(2000, 300);
    reopen(conversations);
    EXPECT_EQ(view->currentFrame, QRectF(1800, 61, 560, 678));
    // Taller than the screen: the screen's height, the content scrolls.
    view->contentHeights[general] = 2000;
    reopen(general);
    EXPECT_EQ(view->currentFrame, QRectF(1800, 0, 560, 800));
    // Without a measurable content the platform centres it.
    view->visible = false;
    view->shownTabs.clear();
    view->calls.clear();
    controller().show(general);
    EXPECT_TRUE(view->calls.contains("centre"));
}

TEST_F(SettingsFittingTest, WhileOpenTheWindowKeepsItsSizeAndPlace) {
    const qsizetype frames = view->frames.size();
    auto& notices = ui::SettingsContentNotices::center();
    for (const SettingsTab tab : {conversations, extensions, general}) {
        view->clickTab(tab);
        view->contentHeights[tab] += 150;
        notices.postNeedsFit(&view->window);
        for (int i = 0; i < 3; ++i) notices.postDidResize(&view->window);
        pass(3);
    }
    // Rows coming and going with the provider, the Extensions tab switched off and on.
    view->chooseValue(SettingsControl::providerPopup, rawValue(AIProvider::openAI));
    view->toggle(extensionsCheckbox);
    view->toggle(extensionsCheckbox);
    controller().show(conversations);
    pass(3);
    EXPECT_EQ(view->frames.size(), frames) << "the window was given a frame while open";
    EXPECT_EQ(view->currentFrame, centred(600));

    // The next opening measures again.
    reopen(general);
    EXPECT_EQ(view->currentFrame, centred(750));
}

TEST_F(SettingsFittingTest, AWindowTheUserMovedStaysWhereTheyPutItUntilItCloses) {
    // The window manager's echo of a frame that was set is nobody's move.
    view->events->windowMoved();
    EXPECT_FALSE(controller().userMovedWindow());
    // Its frame, once known, measures the window again (the title bar now counts).
    view->contentHeights[general] = 640;
    view->events->frameMarginsChanged();
    EXPECT_EQ(view->currentFrame, centred(640));

    view->move(QRectF(100, 300, 560, 668));
    EXPECT_TRUE(controller().userMovedWindow());
    view->events->frameMarginsChanged();
    controller().show(conversations);
    EXPECT_EQ(view->currentFrame, QRectF(100, 300, 560, 668)) << "opening an open window leaves it";

    reopen(general);
    EXPECT_FALSE(controller().userMovedWindow());
    EXPECT_EQ(view->currentFrame, centred(640));
}

}  // namespace
}  // namespace quenmar::test
