// The sidebar list, its entries and the tab groups.

#include "TabFixture.h"

#include "app/assistwindow/AssistClosePrompt.h"

namespace quenmar::testing {
namespace {

class TabGroupsTest : public TabFixture {
protected:
    TabGroupsTest() {
        tabs = true;
        side = true;
        conversations->groupNamePrompt = [this](const AssistNameQuestion& question, QObject* window,
                                                std::function<void(std::optional<QString>)> done) {
            prompts << question.title + ": " + question.current + " [" + question.confirm + "]";
            promptedOver = window;
            done(typed);
        };
        conversations->closeConfirmer = [this](const AssistCloseRequest& request,
                                               AssistWindowController* window,
                                               std::function<void(bool)> completion) {
            asked.push_back(request);
            askedOn = window;
            pending = std::move(completion);
        };
    }
    std::vector<std::shared_ptr<AssistConversation>> openTabs(int count) {
        std::vector<std::shared_ptr<AssistConversation>> opened;
        for (int i = 0; i < count; ++i) opened.push_back(openTab());
        return opened;
    }
    // The sidebar as the first window shows it: "w1", "[Research 2]" (collapsed: "[Research 2 +]"),
    // indented tabs "  w3", the selected one with a "*".
    QStringList outline() {
        QStringList lines;
        for (const AssistSidebarEntry& entry : viewOf(*conversations->all.front()).sidebarEntries) {
            if (const auto* tab = std::get_if<AssistSidebarItem>(&entry)) {
                lines << QString(tab->indented ? "  " : "") + tab->title + (tab->selected ? "*" : "");
            } else {
                const auto& group = std::get<AssistSidebarGroupItem>(entry);
                lines << QStringLiteral("[%1 %2%3%4]")
                             .arg(group.name)
                             .arg(group.tabCount)
                             .arg(group.collapsed ? " +" : "")
                             .arg(group.highlighted ? " *" : "");
            }
        }
        return lines;
    }
    AssistSidebarItem item(const std::shared_ptr<AssistConversation>& conversation) {
        for (const AssistSidebarEntry& entry : viewOf(*conversations->all.front()).sidebarEntries) {
            const auto* tab = std::get_if<AssistSidebarItem>(&entry);
            if (tab && tab->title == windowOf(*conversation).window().title()) return *tab;
        }
        ADD_FAILURE() << "no entry";
        return {};
    }
    void title(const std::vector<std::shared_ptr<AssistConversation>>& list) {
        int i = 0;
        for (const auto& conversation : list)
            windowOf(*conversation).setAutomaticTitle(QStringLiteral("t%1").arg(++i));
        conversations->refreshSidebars();
    }

    std::optional<QString> typed;
    QStringList prompts;
    QObject* promptedOver = nullptr;
    std::vector<AssistCloseRequest> asked;
    AssistWindowController* askedOn = nullptr;
    std::function<void(bool)> pending;
};

TEST_F(TabGroupsTest, UngroupedTabsStandAboveTheGroupsAndACollapsedGroupWithTheSelectionIsHighlighted) {
    const auto tab = openTabs(4);
    title(tab);
    conversations->moveToGroup(tab[0], "Research");
    conversations->moveToGroup(tab[2], "  research ");
    EXPECT_EQ(tab[2]->groupName, "Research") << "a live group's name as written, whatever the case";
    EXPECT_EQ(outline(), (QStringList{"t2", "t4*", "[Research 2]", "  t1", "  t3"}));

    conversations->show(tab[2]);
    conversations->toggleCollapsed("Research");
    EXPECT_EQ(outline(), (QStringList{"t2", "t4", "[Research 2 + *]"}));
    EXPECT_EQ(item(tab[1]).otherGroups, QStringList{"Research"});
    EXPECT_EQ(keeper->saves, 2) << "a tab's saved copy carries its group";

    conversations->ungroup("Research");
    EXPECT_EQ(outline(), (QStringList{"t1", "t2", "t3*", "t4"}));
}

TEST_F(TabGroupsTest, RenamingIntoAnotherGroupMergesAndKeepsItCollapsed) {
    const auto tab = openTabs(3);
    title(tab);
    conversations->moveToGroup(tab[0], "Alpha");
    conversations->moveToGroup(tab[1], "Beta");
    conversations->toggleCollapsed("Alpha");
    typed = QStringLiteral("beta");
    conversations->renameGroup("Alpha");
    EXPECT_EQ(prompts, QStringList{"Rename Group: Alpha [Rename]"});
    EXPECT_EQ(tab[0]->groupName, "Beta");
    EXPECT_EQ(conversations->groupOrder, QStringList{"Beta"});
    EXPECT_TRUE(conversations->collapsedGroups.contains("Beta"));

    typed = QStringLiteral("   ");
    conversations->renameGroup("Beta");
    EXPECT_EQ(tab[1]->groupName, "Beta") << "nothing but spaces changes nothing";
    typed = QString(50, QChar('x'));
    conversations->renameGroup("Beta");
    EXPECT_EQ(tab[1]->groupName, QString(40, QChar('x')));
}

TEST_F(TabGroupsTest, NewGroupAskesForANameAndNewTabInAGroupJoinsIt) {
    const auto tab = openTabs(1);
    typed = QStringLiteral("Trips");
    conversations->refreshSidebars();
    item(tab[0]).newGroup();
    EXPECT_EQ(prompts, QStringList{"New Group:  [Create]"}) << "the group is made, not renamed";
    EXPECT_EQ(promptedOver, page(tab[0]));
    EXPECT_EQ(tab[0]->groupName, "Trips");

    tab[0]->controller().newTabHandler = [this] { openTab(); };
    conversations->newTabInGroup("Trips");
    ASSERT_EQ(conversations->open().size(), 2u);
    EXPECT_EQ(conversations->open().back()->groupName, "Trips");
    EXPECT_FALSE(conversations->pendingGroup.has_value());
}

TEST_F(TabGroupsTest, ClosingAGroupAsksOnlyWhenSomethingWouldBeLost) {
    const auto tab = openTabs(3);
    conversations->moveToGroup(tab[1], "Research");
    conversations->moveToGroup(tab[2], "Research");
    conversations->show(tab[0]);

    conversations->closeGroup("Research");
    EXPECT_TRUE(asked.empty()) << "two empty tabs close without asking";
    EXPECT_EQ(conversations->open().size(), 1u);

    const auto more = openTabs(2);
    conversations->moveToGroup(more[0], "Research");
    conversations->moveToGroup(more[1], "Research");
    keeper->savable = true;
    more[1]->saveState.savedID = QStringLiteral("A1");
    conversations->closeGroup("Research");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (AssistCloseRequest{2, QStringLiteral("Research"), true}));
    EXPECT_EQ(asked[0].question(), "Close the 2 tabs in Research?");
    pending(false);
    EXPECT_EQ(conversations->open().size(), 3u) << "cancelled: nothing closes";
    conversations->closeGroup("Research");
    pending(true);
    EXPECT_EQ(conversations->open().size(), 1u);
    EXPECT_EQ(keeper->clears, 4) << "every closed member's saved copy goes, in both closes";

    // Nothing kept, but a question typed in one of them: the close asks, and Cancel keeps it.
    keeper->savable = false;
    const auto drafts = openTabs(2);
    for (const auto& member : drafts) conversations->moveToGroup(member, "Drafts");
    viewOf(*drafts[0]).composer = QStringLiteral(" ");
    viewOf(*drafts[1]).composer = QStringLiteral("what changed?");
    conversations->closeGroup("Drafts");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked.back().typedQuestions, 1) << "blanks are no question";
    EXPECT_FALSE(asked.back().deletesConversations);
    pending(false);
    EXPECT_EQ(conversations->open().size(), 3u);
    EXPECT_EQ(viewOf(*drafts[1]).composer, "what changed?");
}

TEST_F(TabGroupsTest, TheNewTabButtonIsOffAtEightTabsAndRenamingToNothingBringsBackTheAutomaticTitle) {
    const auto tab = openTabs(8);
    EXPECT_FALSE(viewOf(*tab[0]).sidebarNewTabEnabled);
    EXPECT_EQ(viewOf(*tab[0]).sidebarNewTabToolTip, "8 tabs are open. Close one to start another.");

    windowOf(*tab[0]).setAutomaticTitle(QStringLiteral("Automatic"));
    conversations->refreshSidebars();
    item(tab[0]).rename("  Budget   2027 ");
    EXPECT_EQ(windowOf(*tab[0]).customTitle(), "Budget 2027");
    conversations->refreshSidebars();
    item(tab[0]).rename("");
    EXPECT_EQ(windowOf(*tab[0]).customTitle(), std::nullopt);
}

// What a tab's close loses, said in its prompt: the conversations deleted, the questions typed and not sent;
// the closing button says which, and is never the one Return answers.
TEST(AssistClosePrompt, QuestionsAndTexts) {
    const auto typed = [](AssistCloseRequest request, bool deletes, int questions) {
        request.deletesConversations = deletes;
        request.typedQuestions = questions;
        return request;
    };
    struct Case {
        AssistCloseRequest request;
        const char* question;
        const char* detail;
        const char* closing;
    };
    const Case cases[] = {
        {{1, std::nullopt, false},
         "Close this tab?",
         "Its conversation will be deleted permanently.",
         "Close and Delete"},
        {{1, QStringLiteral("Trips"), false},
         "Close the 1 tab in Trips?",
         "Its conversation will be deleted permanently.",
         "Close and Delete"},
        {{3, QStringLiteral("Research"), true},
         "Close the 3 tabs in Research?",
         "Its conversation will be deleted permanently, including the copy kept on this computer.",
         "Close and Delete"},
        {{2, std::nullopt, false},
         "Close the 2 tabs in this group?",
         "Its conversation will be deleted permanently.",
         "Close and Delete"},
        {typed({1, std::nullopt, false}, false, 1), "Close this tab?",
         "The question typed in it is not sent yet and will be lost.", "Close Tab"},
        {typed({1, std::nullopt, true}, true, 1), "Close this tab?",
         "Its conversation will be deleted permanently, including the copy kept on this computer. The "
         "question typed in it is not sent yet and will be lost.",
         "Close and Delete"},
        {typed({3, QStringLiteral("Research"), false}, false, 1), "Close the 3 tabs in Research?",
         "A question typed in one of them is not sent yet and will be lost.", "Close Tabs"},
        {typed({3, QStringLiteral("Research"), false}, false, 2), "Close the 3 tabs in Research?",
         "Questions typed in 2 of them are not sent yet and will be lost.", "Close Tabs"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.detail);
        const ui::Alert alert = AssistClosePrompt::alert(each.request);
        EXPECT_EQ(alert.title, each.question);
        EXPECT_EQ(alert.text, each.detail);
        EXPECT_EQ(alert.buttonTitles(), (QStringList{each.closing, "Cancel"}));
        EXPECT_TRUE(alert.buttons[0].destructive);
        EXPECT_EQ(alert.defaultButton(), 1) << "Cancel is the default";
    }
}

}  // namespace
}  // namespace quenmar::testing
