// The window's tabs and its shell: the Extensions tab in and out, selecting, what every opening does and in
// which order, the Conversations tab's two settings, closing and the reload on managed changes.

#include "SettingsFixture.h"
#include "app/settings/SettingsTexts.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using Tabs = QList<SettingsTab>;
using enum SettingsTab;

// Inheriting the fixture lets a test use the fakes (defaults, view, runner, dialogs) by plain
// name, and (*this)[control] reads what a control currently shows. make() puts the controller over
// the fake view and show() opens the window, so state that must hold from the start is set before
// make().
class SettingsTabsTest : public ::testing::Test, protected SettingsFixture {
protected:
    // The window's operations besides its frames.
    QStringList operations() const {
        // Works on a copy: view->calls keeps its frame entries, and the order checks don't depend
        // on how often the window was placed.
        QStringList operations = view->calls;
        operations.removeAll("setFrame");
        return operations;
    }
};

TEST_F(SettingsTabsTest, TheExtensionsSwitchTakesTheTabOutAndPutsItBackSecond) {
    defaults.setValue("extensionsEnabled", true);
    make().show(extensions);
    EXPECT_EQ(view->shownTabs, (Tabs{general, extensions, conversations}));
    EXPECT_EQ(view->selected, extensions);

    // The box was loaded ticked, so this unticks it while its own tab is the selected one. The
    // selection has to move to General, or it would point at a tab that is gone.
    view->toggle(extensionsCheckbox);
    EXPECT_EQ(view->selected, general) << "General is chosen before the tab goes";
    EXPECT_EQ(view->shownTabs, (Tabs{general, conversations}));
    EXPECT_EQ(defaults.userValue("extensionsEnabled"), QJsonValue(true)) << "stored only by Save";

    // Ticking brings the tab back between the other two, not at the end, and leaves the selection
    // on General.
    view->toggle(extensionsCheckbox);
    EXPECT_EQ(view->shownTabs, (Tabs{general, extensions, conversations}));
    EXPECT_EQ(view->selected, general);
}

TEST_F(SettingsTabsTest, ABuildWithoutExtensionsNeverOffersThem) {
    // Set before make(), together with a stored true, to show that the build outweighs the
    // setting: the request to open on Extensions ends on General.
    extensionsPackaged = false;
    defaults.setValue("extensionsEnabled", true);
    make().show(extensions);
    EXPECT_EQ(view->shownTabs, (Tabs{general, conversations}));
    EXPECT_EQ(view->selected, general);
    EXPECT_FALSE((*this)[extensionsCheckbox].look.shown);
    // Working out the availability again must not bring back a switch or a tab the build doesn't
    // have.
    controller().applyExtensionAvailability();
    EXPECT_FALSE((*this)[extensionsCheckbox].look.shown);
    EXPECT_EQ(view->shownTabs, (Tabs{general, conversations}));
}

TEST_F(SettingsTabsTest, ExtensionsManagedByPolicyTakeTheTabAndTheSwitchAway) {
    make().show(extensions);
    // Taken after the opening, so that only what the policy causes is counted: one advance for the
    // one change.
    const int epochs = runner->epochAdvances;
    controller().extensionsManagedByPolicy = true;
    controller().applyExtensionAvailability();
    EXPECT_EQ(view->selected, general);
    EXPECT_EQ(view->shownTabs, (Tabs{general, conversations}));
    EXPECT_FALSE((*this)[extensionsCheckbox].look.shown);
    EXPECT_EQ(runner->epochAdvances, epochs + 1);

    // Lifting the policy restores the switch and the tab in the open window, without another
    // show().
    controller().extensionsManagedByPolicy = false;
    controller().applyExtensionAvailability();
    EXPECT_TRUE((*this)[extensionsCheckbox].look.shown);
    EXPECT_EQ(view->shownTabs, (Tabs{general, extensions, conversations}));
}

TEST_F(SettingsTabsTest, OpeningLoadsRefreshesSelectsPlacesAndPresentsInThatOrder) {
    defaults.setValue("assistTabs", true);
    make();
    // Left on the status line before the opening, so that the empty text expected below proves
    // that show() clears it.
    controller().showStatus(ui::StatusText::failure("An old message"));
    controller().show(conversations);
    // The whole list is compared, so an extra or repeated step fails as well as a wrong order.
    // Frame changes are filtered out here and checked through currentFrame instead.
    EXPECT_EQ(operations(), (QStringList{"panel must refresh", "select conversations", "present"}));
    // Centred on the pointer's screen, below its 25-point panel, as tall as the tallest tab (General's 900
    // points) needs, which is more than the screen's usable height.
    EXPECT_EQ(view->currentFrame, QRectF(440, 25, 560, 875));
    EXPECT_TRUE((*this)[tabsInAskCheckbox].on);
    EXPECT_EQ((*this)[statusLabel].text, QString()) << "the status line starts empty";
    EXPECT_TRUE(pane->state().parallelEnabled) << "the pane was refreshed with tabs on";
    // The storage line is read through the queue, so the run can be counted only once the queue
    // has drained.
    ASSERT_TRUE(settle(queue));
    EXPECT_EQ(engine->runs("status").size(), 1) << "the Conversations tab reads the storage line";
}

TEST_F(SettingsTabsTest, OpeningShowsTheApprovalNoteWhileLoginLaunchAwaitsIt) {
    // A login item still waiting for approval counts as switched on: the box is ticked and the
    // note explains the wait in the secondary tone, not as a failure.
    loginService->state = platform::LoginItemStatus::requiresApproval;
    make().show(general);
    EXPECT_EQ((*this)[statusLabel].text, SettingsTexts::loginApproval);
    EXPECT_EQ((*this)[statusLabel].tone, ui::Tone::secondary);
    EXPECT_TRUE((*this)[launchAtLoginCheckbox].on);
    loginService->state = platform::LoginItemStatus::enabled;
    // Showing the window again reads the login state afresh, so the note goes once the approval is
    // there.
    controller().show(general);
    EXPECT_EQ((*this)[statusLabel].text, QString());
}

TEST_F(SettingsTabsTest, ATabThatIsNotThereSelectsNothingButTheWindowStillOpens) {
    defaults.setValue("extensionsEnabled", false);
    make().show(conversations);
    // Drops the first opening's entries, so that the list below holds the second opening alone. It
    // has no "select" entry, and Conversations stays selected from before.
    view->calls.clear();
    controller().show(extensions);
    EXPECT_EQ(view->selected, conversations);
    EXPECT_EQ(operations(), (QStringList{"panel must refresh", "present"}));
}

TEST_F(SettingsTabsTest, ChoosingTheSelectedTabAgainStillRefreshesIt) {
    make().show(extensions);
    // Cleared after the first opening: the reloads counted from here on belong to the repeated
    // show() and the click at the end.
    view->calls.clear();
    controller().show(extensions);
    EXPECT_TRUE(view->calls.contains("reload extensions"));
    controller().show(conversations);
    ASSERT_TRUE(settle(queue));
    // The baseline is taken after settling. A read still queued from the first show() would
    // otherwise be counted as the second one's.
    const qsizetype reads = engine->runs("status").size();
    controller().show(conversations);
    ASSERT_TRUE(settle(queue));
    EXPECT_EQ(engine->runs("status").size(), reads + 1);
    // A tab the user clicks is refreshed too.
    view->clickTab(extensions);
    // One reload from the repeated show(extensions) and one from the click; the two openings of
    // Conversations in between add none.
    EXPECT_EQ(view->calls.count("reload extensions"), 2);
}

TEST_F(SettingsTabsTest, TheTabLayoutFollowsItsSettingAndTheTabsSwitch) {
    struct Case {
        // No value means that the key is removed, which is not the same as storing an empty one.
        std::optional<QJsonValue> stored;
        bool tabs;
        // Item index in the layout popup: 0 for "top", 1 for "side".
        int selected;
    };
    // Anything but the exact text "side" selects the first item: a missing key, "Side" with a
    // capital, or a number. The last case shows that switching tabs off only disables the popup;
    // it still shows the stored layout.
    const Case cases[] = {
        {std::nullopt, true, 0},       {QJsonValue("top"), true, 0}, {QJsonValue("side"), true, 1},
        {QJsonValue("Side"), true, 0}, {QJsonValue(3), false, 0},    {QJsonValue("side"), false, 1},
    };
    // One controller serves all the cases, so each show() must load afresh: after "side" has
    // selected item 1, "Side" has to bring the popup back to 0.
    make();
    for (const Case& c : cases) {
        if (c.stored)
            defaults.setValue("assistTabsLayout", *c.stored);
        else
            defaults.remove("assistTabsLayout");
        defaults.setValue("assistTabs", c.tabs);
        controller().show(conversations);
        EXPECT_EQ((*this)[tabsLayoutPopup].selected, c.selected);
        EXPECT_EQ((*this)[tabsLayoutPopup].look.enabled, c.tabs);
        EXPECT_EQ((*this)[tabsLayoutLabel].tone, c.tabs ? ui::Tone::label : ui::Tone::secondary);
    }
}

TEST_F(SettingsTabsTest, TheTabsSwitchAndTheLayoutAreStoredAtOnce) {
    // No Save is pressed in this test: each change must be in the defaults right after the action,
    // and the pane must follow it too.
    make().show(conversations);
    view->toggle(tabsInAskCheckbox);
    EXPECT_EQ(defaults.userValue("assistTabs"), QJsonValue(true));
    EXPECT_TRUE((*this)[tabsLayoutPopup].look.enabled);
    EXPECT_TRUE(pane->state().parallelEnabled);
    view->chooseValue(tabsLayoutPopup, "side");
    EXPECT_EQ(defaults.userValue("assistTabsLayout"), QJsonValue("side"));
    // An index past the last item must leave the stored layout alone instead of overwriting it
    // with nothing.
    view->choose(tabsLayoutPopup, 7);  // no such item
    EXPECT_EQ(defaults.userValue("assistTabsLayout"), QJsonValue("side"));
    view->toggle(tabsInAskCheckbox);
    EXPECT_EQ(defaults.userValue("assistTabs"), QJsonValue(false));
    EXPECT_FALSE((*this)[tabsLayoutPopup].look.enabled);
}

// Unticking Tabs in Ask while the tabs it would close hold questions typed and not sent asks first, as a
// sheet with Cancel answering Return, and switches nothing meanwhile: Cancel ticks the box again, Switch Off
// switches tabs off. With no such question, and when ticking, nothing is asked.
TEST_F(SettingsTabsTest, SwitchingTabsOffOverQuestionsNotSentAsksFirst) {
    defaults.setValue("assistTabs", true);
    // This count turns up again in the question's text as "2 tabs".
    questionsLostWithoutTabs = 2;
    make().show(conversations);
    // The answer takes effect from the event loop, not inside toggle(). Several rounds are run
    // because handling one event can post another.
    const auto answered = [] {
        for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
    };

    // The answer is scripted before the toggle that raises the question.
    dialogs.answerNextAlert("Cancel");
    view->toggle(tabsInAskCheckbox);
    // Checked before any event is processed: between the untick and the answer the setting must
    // still be on.
    EXPECT_EQ(defaults.userValue("assistTabs"), QJsonValue(true)) << "switched off before the answer";
    answered();
    ASSERT_EQ(dialogs.asked.size(), 1);
    const FakeDialogs::Question asked = dialogs.asked.last();
    EXPECT_TRUE(asked.sheet);
    EXPECT_EQ(asked.alert.title, "Switch tabs off?");
    EXPECT_EQ(
        asked.alert.text,
        "Switching tabs off closes 2 tabs that hold questions typed and not sent: the questions will be "
        "lost.");
    EXPECT_EQ(asked.alert.buttonTitles(), QStringList({"Switch Off", "Cancel"}));
    // Index 1 is Cancel in the button list above.
    EXPECT_EQ(asked.alert.defaultButton(), 1) << "Return must keep the questions";
    EXPECT_EQ(defaults.userValue("assistTabs"), QJsonValue(true)) << "Cancel switched tabs off";
    EXPECT_TRUE((*this)[tabsInAskCheckbox].on) << "Cancel left the box unticked";
    EXPECT_TRUE((*this)[tabsLayoutPopup].look.enabled);

    dialogs.answerNextAlert("Switch Off");
    view->toggle(tabsInAskCheckbox);
    answered();
    EXPECT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(defaults.userValue("assistTabs"), QJsonValue(false));
    EXPECT_FALSE((*this)[tabsInAskCheckbox].on);
    EXPECT_FALSE((*this)[tabsLayoutPopup].look.enabled);

    // Tabs are off by now, so this ticks the box, with the count still at 2: ticking must not ask.
    // The count drops to 0 only for the untick after it, and the unchanged number of questions
    // below covers both toggles.
    view->toggle(tabsInAskCheckbox);
    questionsLostWithoutTabs = 0;
    view->toggle(tabsInAskCheckbox);
    answered();
    EXPECT_EQ(dialogs.asked.size(), 2) << "asked with nothing to lose";
    EXPECT_EQ(defaults.userValue("assistTabs"), QJsonValue(false));
}

TEST_F(SettingsTabsTest, ClosingResetsThePlacementLeavesThePresentedWindowsAndThenTellsTheShell) {
    make().show(general);
    view->move(QRectF(10, 10, 560, 928));
    // A precondition: without a move on record, finding it reset after closing would prove
    // nothing.
    ASSERT_TRUE(controller().userMovedWindow());
    // Starts as true, so the check below fails unless the handler ran and saw the placement
    // already reset.
    bool movedWhenClosed = true;
    // Assigning the handler replaces any set before, so it has to raise the counter itself. Inside
    // it, "dismissed" must already be the last call on the view: the shell hears of the closing
    // last.
    controller().onClosed = [&] {
        movedWhenClosed = controller().userMovedWindow();
        EXPECT_EQ(view->calls.last(), "dismissed");
        ++closed;
    };
    view->closeFromTitleBar();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(movedWhenClosed);

    // Save and Cancel take the window away without it.
    controller().show(general);
    // Cancel orders the window out and doesn't call onClosed, hence the counter still at 1.
    view->pressCancel();
    EXPECT_FALSE(view->visible);
    EXPECT_EQ(view->calls.last(), "orderOut");
    EXPECT_EQ(closed, 1);
}

TEST_F(SettingsTabsTest, ManagedChangesSeparateReadsAndReloadOnlyAnOpenWindow) {
    make();
    defaults.force("model", "managed-model");
    // The window is not open yet: the epoch advances all the same, but no control is loaded.
    controller().managedSettingsChanged();
    EXPECT_EQ(runner->epochAdvances, 1);
    EXPECT_EQ((*this)[modelField].text, QString()) << "a hidden window loads on its next opening";
    controller().show(general);
    // A second value, different from the one the opening loaded, so that only a reload of the open
    // window can show it.
    defaults.force("model", "other-model");
    controller().managedSettingsChanged();
    EXPECT_EQ(runner->epochAdvances, 2);
    EXPECT_EQ((*this)[modelField].text, QString("other-model"));
    EXPECT_FALSE((*this)[modelField].look.enabled);
}

}  // namespace
}  // namespace quenmar::test
