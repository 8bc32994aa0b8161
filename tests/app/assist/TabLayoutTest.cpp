// Applying the Tabs switch and the layout to the open conversations' windows, hiding and revealing them,
// and stepping through them.

#include "TabFixture.h"

#include "app/assistwindow/AssistWindowTexts.h"

namespace quenmar::testing {
namespace {

const QRect kFrame(100, 80, 600, 700);

class TabLayoutTest : public TabFixture {
protected:
    // Tabs on top with `count` tabs, the last one in front, the group at kFrame.
    std::vector<std::shared_ptr<AssistConversation>> topTabs(int count) {
        tabs = true;
        std::vector<std::shared_ptr<AssistConversation>> opened;
        for (int i = 0; i < count; ++i) opened.push_back(openTab());
        tabHost.setFrame(page(opened.front()), kFrame);
        return opened;
    }
};

TEST_F(TabLayoutTest, TopToSideAndBackKeepsTheOrderTheFrameAndTheSelection) {
    const auto tab = topTabs(3);
    EXPECT_EQ(tabHost.tabGroup(page(tab[0])), (QList<QObject*>{page(tab[0]), page(tab[1]), page(tab[2])}));
    EXPECT_EQ(visiblePages(), QStringList{"w3"});

    switchTo(true, true);
    EXPECT_TRUE(conversations->sidebarInEffect);
    EXPECT_EQ(names(conversations->sidebarList()), (QStringList{"w1", "w2", "w3"}));
    EXPECT_EQ(visiblePages(), QStringList{"w3"}) << "only the front conversation stays in sight";
    for (const auto& conversation : tab) {
        EXPECT_FALSE(tabHost.tabGroup(page(conversation)).has_value());
        EXPECT_EQ(tabHost.frame(page(conversation)), kFrame);
        EXPECT_TRUE(windowOf(*conversation).usesSidebar());
    }

    conversations->show(tab[0]);
    EXPECT_EQ(visiblePages(), QStringList{"w1"});
    switchTo(true, false);
    EXPECT_EQ(tabHost.tabGroup(page(tab[1])), (QList<QObject*>{page(tab[0]), page(tab[1]), page(tab[2])}));
    EXPECT_EQ(visiblePages(), QStringList{"w1"});
    EXPECT_EQ(tabHost.frame(page(tab[2])), kFrame);
    EXPECT_EQ(conversations->selected.lock(), tab[0]);
    EXPECT_FALSE(windowOf(*tab[0]).usesSidebar());
}

TEST_F(TabLayoutTest, TabsOffKeepsTheFrontTabClosesTheOthersAndLeavesTheAskingOneOver) {
    const auto tab = topTabs(4);
    windowOf(*tab[1]).showAsking("still asking", std::nullopt, [] {});

    switchTo(false, false);
    EXPECT_EQ(visiblePages(), QStringList{"w4"});
    EXPECT_FALSE(tabHost.tabGroup(page(tab[3])).has_value());
    EXPECT_EQ(tabHost.frame(page(tab[3])), kFrame);
    EXPECT_FALSE(windowOf(*tab[3]).tabbed());
    // Closed: their sessions ended.
    EXPECT_FALSE(tab[0]->isOpen);
    EXPECT_FALSE(tab[2]->isOpen);
    EXPECT_TRUE(tab[1]->isOpen);
    EXPECT_TRUE(conversations->isLeftOver(*tab[1]));

    windowOf(*tab[1]).showStopped();
    conversations->settleLeftOver(*tab[1]);
    EXPECT_FALSE(tab[1]->isOpen) << "it closes once its answer is in";
}

// What switching tabs off would lose, asked before it closes the tabs: the questions typed and not sent in
// every tab but the front one (blanks are none), also in one still asking, which closes once answered; all
// of them while the Ask windows are hidden; none with tabs off.
TEST_F(TabLayoutTest, TheQuestionsTabsOffWouldLoseAreThoseOfTheTabsItCloses) {
    const auto tab = topTabs(4);
    EXPECT_EQ(conversations->questionsLostWithoutTabs(), 0);
    viewOf(*tab[3]).composer = "the front tab's";
    viewOf(*tab[2]).composer = "   ";
    EXPECT_EQ(conversations->questionsLostWithoutTabs(), 0) << "the front tab stays";
    windowOf(*tab[1]).showAsking("still asking", std::nullopt, [] {});
    viewOf(*tab[0]).composer = "Why?";
    viewOf(*tab[1]).composer = "And then?";
    EXPECT_EQ(conversations->questionsLostWithoutTabs(), 2);
    conversations->hideAskWindow();
    EXPECT_EQ(conversations->questionsLostWithoutTabs(), 3) << "hidden, none stays";
    EXPECT_TRUE(conversations->revealAskWindow(nullptr));
    switchTo(false, false);
    EXPECT_EQ(conversations->questionsLostWithoutTabs(), 0);
}

// The window Tabs in Ask leaves open no longer says History opens it again: History is not there any more.
// Saved before, it is still kept (and listed in History once tabs are back); with keeping off it is not
// kept at all. Its notes say so as the switches change, and say History again once tabs are back on.
TEST_F(TabLayoutTest, TheNotesOfTheWindowLeftSayWhetherItIsKeptAsTheSwitchesHaveItNow) {
    namespace texts = AssistWindowTexts;
    keeper->keeps = true;
    const auto tab = topTabs(2);
    const auto& front = tab[1];
    windowOf(*front).showChat(QStringLiteral("model"), false, true);
    windowOf(*front).appendBubble(MessageRole::you, QStringLiteral("Why?"));
    windowOf(*front).appendBubble(MessageRole::note, texts::followUpNote(true));
    front->saveState.savedID = QStringLiteral("saved-1");
    const auto notesSay = [&](AssistKeeping keeping) {
        return QStringList{texts::chatIntroduction(keeping), texts::followUpNote(keeping)};
    };
    const auto viewNotes = [&] {
        QStringList notes;
        for (const auto& item : viewOf(*front).transcript) {
            if (item.kind == test::RecordingAssistWindow::Item::Kind::bubble &&
                item.role == MessageRole::note)
                notes << item.text;
        }
        return notes;
    };

    switchTo(false, false);
    ASSERT_TRUE(front->isOpen);
    EXPECT_EQ(notesOf(*front), notesSay(AssistKeeping::keptWithoutHistory));
    EXPECT_EQ(viewNotes(), notesOf(*front)) << "the window shows what its record says";

    keeper->keeps = false;
    conversations->settingsChanged();
    EXPECT_EQ(notesOf(*front), notesSay(AssistKeeping::notKept));

    keeper->keeps = true;
    switchTo(true, false);
    EXPECT_EQ(notesOf(*front), notesSay(AssistKeeping::kept));
    EXPECT_EQ(viewNotes(), notesOf(*front));
}

TEST_F(TabLayoutTest, SwitchingWhileHiddenKeepsTheWindowsHidden) {
    const auto tab = topTabs(2);
    EXPECT_TRUE(windowOf(*tab[0]).closeWindowHandler()) << "the close button hides, the window stays";
    EXPECT_TRUE(conversations->windowHidden);

    switchTo(true, true);
    EXPECT_TRUE(visiblePages().isEmpty());
    EXPECT_TRUE(conversations->windowHidden);
    EXPECT_TRUE(conversations->revealAskWindow(nullptr));
    EXPECT_EQ(visiblePages(), QStringList{"w2"});

    conversations->hideAskWindow();
    switchTo(false, false);
    EXPECT_FALSE(conversations->windowHidden);
    EXPECT_TRUE(conversations->open().empty()) << "nothing stays when tabs go off while hidden";
}

TEST_F(TabLayoutTest, AnUnrelatedDefaultChangesNothing) {
    topTabs(2);
    tabHost.calls.clear();
    conversations->settingsChanged();
    EXPECT_TRUE(tabHost.calls.isEmpty()) << tabHost.calls.join(", ").toStdString();
}

TEST_F(TabLayoutTest, AKeySettingsWindowStaysInFrontAndKey) {
    topTabs(2);
    QObject* settings = tabHost.addOtherWindow("settings", true);
    switchTo(true, true);
    EXPECT_TRUE(tabHost.calls.contains("orderBelow w2 settings")) << tabHost.calls.join(", ").toStdString();
    EXPECT_EQ(tabHost.key, settings);
    EXPECT_EQ(tabHost.windowsFrontToBack().value(0), settings);
}

TEST_F(TabLayoutTest, ShowOffsetWrapsAndSkipsCollapsedGroups) {
    tabs = true;
    side = true;
    std::vector<std::shared_ptr<AssistConversation>> tab;
    for (int i = 0; i < 4; ++i) tab.push_back(openTab());
    conversations->moveToGroup(tab[2], "Research");
    conversations->moveToGroup(tab[3], "Research");
    conversations->toggleCollapsed("Research");
    conversations->show(tab[1]);

    conversations->showOffset(1);
    EXPECT_EQ(conversations->selected.lock(), tab[0]) << "after the last visible entry comes the first";
    EXPECT_EQ(visiblePages(), QStringList{"w1"});
    conversations->showOffset(-1);
    EXPECT_EQ(conversations->selected.lock(), tab[1]);

    conversations->show(tab[2]);
    conversations->showOffset(1);
    EXPECT_EQ(conversations->selected.lock(), tab[0]) << "the selected one counts even when folded";
}

TEST_F(TabLayoutTest, NextTabInTheTopLayoutStepsThroughTheBar) {
    const auto tab = topTabs(3);
    conversations->showOffset(1);
    EXPECT_EQ(conversations->selected.lock(), tab[0]);
    EXPECT_TRUE(tabHost.isSelectedTab(page(tab[0])));
    conversations->showOffset(-1);
    EXPECT_EQ(conversations->selected.lock(), tab[2]);
}

TEST_F(TabLayoutTest, HidingAndThenAskingBringsTheTabsBackInOrder) {
    const auto tab = topTabs(3);
    conversations->show(tab[1]);
    windowOf(*tab[1]).closeWindowHandler();
    EXPECT_TRUE(visiblePages().isEmpty());

    const auto next = conversations->conversationForNewWork();
    EXPECT_FALSE(conversations->windowHidden);
    ASSERT_NE(next, nullptr);
    QList<QObject*> group = tabHost.tabGroup(page(tab[0])).value_or(QList<QObject*>{});
    group.removeAll(page(next));
    EXPECT_EQ(group, (QList<QObject*>{page(tab[0]), page(tab[1]), page(tab[2])}));
    EXPECT_EQ(visiblePages(), QStringList{"w2"}) << "the tab that was in front is in front again";
}

TEST_F(TabLayoutTest, ClosingTheVisibleConversationOfTheSideLayoutShowsItsNeighbour) {
    tabs = true;
    side = true;
    std::vector<std::shared_ptr<AssistConversation>> tab;
    for (int i = 0; i < 3; ++i) tab.push_back(openTab());
    conversations->show(tab[1]);
    tabHost.setFrame(page(tab[1]), kFrame);
    windowOf(*tab[1]).closeOrCancel();
    EXPECT_EQ(visiblePages(), QStringList{"w3"});
    EXPECT_EQ(tabHost.frame(page(tab[2])), kFrame);
}

TEST_F(TabLayoutTest, RestoredWindowsStayBehindAKeyWindowUnlessAskedInFront) {
    tabs = true;
    QObject* settings = tabHost.addOtherWindow("settings", true);
    QObject restored;
    restored.setObjectName("restored");
    conversations->restorePlacement(false)(&restored);
    EXPECT_TRUE(tabHost.calls.contains("orderBelow restored settings"));
    EXPECT_EQ(tabHost.key, settings);
    conversations->restorePlacement(true)(&restored);
    EXPECT_EQ(tabHost.key, &restored);
}

}  // namespace
}  // namespace quenmar::testing
