#include "AssistFixture.h"

#include "app/assistwindow/AssistClosePrompt.h"

#include <gtest/gtest.h>

namespace quenmar::testing {
namespace {

class AssistConversationsTest : public AssistFixture {
protected:
    // Opens a new chat the way a new question does; none when no tab is free.
    std::shared_ptr<AssistConversation> newChat() {
        const auto conversation = conversations->conversationForNewWork();
        if (!conversation) return nullptr;
        conversation->session = AssistSession{};
        conversation->session->turns.append(AssistTurn{});
        conversations->opened(conversation);
        return conversation;
    }
};

TEST_F(AssistConversationsTest, TheEighthTabThenNone) {
    tabs = true;
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(newChat()) << i;
    EXPECT_EQ(conversations->open().size(), 8u);
    const std::size_t made = conversations->all.size();
    EXPECT_FALSE(conversations->conversationForNewWork());
    EXPECT_FALSE(conversations->conversationForRestore());
    EXPECT_EQ(conversations->all.size(), made);

    // Selection work gets a standalone window beyond the 8, never counted or listed.
    const auto standalone = conversations->conversationForSelectionWork();
    ASSERT_TRUE(standalone);
    EXPECT_TRUE(standalone->isStandalone);
    EXPECT_TRUE(windowOf(*standalone).standalone);
    EXPECT_FALSE(windowOf(*standalone).tabbed());
    EXPECT_FALSE(windowOf(*standalone).becameKeyHandler);
    EXPECT_FALSE(windowOf(*standalone).historyAvailable());
    conversations->opened(standalone);
    EXPECT_EQ(conversations->open().size(), 8u);
    EXPECT_EQ(conversations->standaloneWindows.size(), 1u);
    EXPECT_EQ(std::count_if(conversations->sidebarOrder.begin(), conversations->sidebarOrder.end(),
                            [&](const auto& entry) { return entry.lock() == standalone; }),
              0);
    windowOf(*standalone).closeOrCancel();
    EXPECT_TRUE(conversations->standaloneWindows.empty());
}

// The real program holds a standalone window's conversation, and a second tab's, only in the collection: the
// close its own Close button runs must not destroy the window it is running in.
TEST_F(AssistConversationsTest, AConversationClosedFromItsWindowLastsUntilTheCloseHasReturned) {
    tabs = true;
    ASSERT_TRUE(newChat());
    for (const bool standalone : {true, false}) {
        SCOPED_TRACE(standalone ? "standalone" : "second tab");
        std::weak_ptr<AssistConversation> weak;
        AssistWindowController* window = nullptr;
        {
            const auto closing = standalone ? conversations->conversationForSelectionWork() : newChat();
            ASSERT_TRUE(closing);
            conversations->opened(closing);
            weak = closing;
            window = &windowOf(*closing);
        }
        window->closeOrCancel();
        EXPECT_FALSE(weak.expired());
        settle();
        EXPECT_TRUE(weak.expired());
    }
}

TEST_F(AssistConversationsTest, AnOpenWindowsModelChipFollowsTheModelInForce) {
    host.settings.model = "llama3";
    const auto chat = newChat();
    chat->refreshChips();
    EXPECT_EQ(windowOf(*chat).controls().chips.model, "llama3");
    AppConfiguration configuration = host.settings;
    configuration.model = "qwen2.5";
    conversations->updateConfiguration(configuration);
    host.settings = configuration;  // the delegate takes the settings after telling the runners
    settle();
    EXPECT_EQ(windowOf(*chat).controls().chips.model, "qwen2.5");
}

TEST_F(AssistConversationsTest, AnEmptyActiveTabIsReused) {
    tabs = true;
    const auto first = conversations->conversationForNewWork();
    conversations->opened(first);
    EXPECT_EQ(conversations->conversationForNewWork(), first);
    viewOf(*first).composer = "half a question";
    const auto second = conversations->conversationForNewWork();
    EXPECT_NE(second, first);
    EXPECT_TRUE(windowOf(*second).tabbed());
}

TEST_F(AssistConversationsTest, WithTabsOffNewWorkGoesToTheActiveOneUnlessItIsLeftOver) {
    const auto active = newChat();
    EXPECT_EQ(conversations->conversationForNewWork(), active);
    EXPECT_EQ(conversations->conversationForSelectionWork(), active);
    conversations->leftOver.push_back({active});
    const auto other = conversations->conversationForNewWork();
    EXPECT_NE(other, active);
    EXPECT_FALSE(other->isOpen);
}

TEST_F(AssistConversationsTest, ClosingTheOnlyConversationKeepsItForReuse) {
    const auto only = newChat();
    only->saveState.savedID = "saved";
    windowOf(*only).closeOrCancel();
    EXPECT_FALSE(only->isOpen);
    EXPECT_FALSE(only->session);
    EXPECT_FALSE(only->saveState.savedID);
    ASSERT_EQ(conversations->all.size(), 1u);
    EXPECT_EQ(conversations->conversationForNewWork(), only);
    EXPECT_EQ(keeper->tabsRemembered, 1);
}

TEST_F(AssistConversationsTest, ClosingATabWithContentAwaitsConfirmation) {
    tabs = true;
    const auto first = newChat();
    const auto second = newChat();
    std::function<void(bool)> answer;
    AssistCloseRequest asked;
    conversations->closeConfirmer = [&](const AssistCloseRequest& request, AssistWindowController*,
                                        std::function<void(bool)> completion) {
        asked = request;
        answer = std::move(completion);
    };

    // Nothing worth keeping and nothing running: closes at once.
    EXPECT_FALSE(windowOf(*second).closeTabHandler());

    keeper->savable = true;
    second->saveState.savedID = "s";
    EXPECT_TRUE(windowOf(*second).closeTabHandler());
    EXPECT_EQ(asked, (AssistCloseRequest{1, std::nullopt, true}));
    answer(false);
    EXPECT_TRUE(second->isOpen);
    EXPECT_EQ(keeper->clears, 0);

    EXPECT_TRUE(windowOf(*second).closeTabHandler());
    answer(true);
    EXPECT_FALSE(second->isOpen);
    EXPECT_EQ(keeper->clears, 1);
    EXPECT_EQ(conversations->all.size(), 1u);
    EXPECT_EQ(conversations->all.front(), first);
}

// A question typed and not sent goes with its tab as a conversation does: the close (Ctrl+W, the tab's ×,
// Close Tab) asks first, Cancel the default and keeping the tab with its question. Blanks are no question,
// and the last tab, which waits with its question box for the next Ask window, loses nothing: both close at
// once.
TEST_F(AssistConversationsTest, ClosingATabThatWouldLoseATypedQuestionAsksFirst) {
    tabs = true;
    const auto first = newChat();
    const auto second = newChat();
    std::function<void(bool)> answer;
    std::optional<AssistCloseRequest> asked;
    conversations->closeConfirmer = [&](const AssistCloseRequest& request, AssistWindowController*,
                                        std::function<void(bool)> completion) {
        asked = request;
        answer = std::move(completion);
    };

    viewOf(*second).composer = QStringLiteral(" \t ");
    EXPECT_FALSE(windowOf(*second).closeTabHandler()) << "blanks alone are no question";
    EXPECT_FALSE(asked);

    viewOf(*second).composer = QStringLiteral("second tab draft");
    EXPECT_TRUE(windowOf(*second).closeTabHandler());
    ASSERT_TRUE(asked);
    EXPECT_EQ(*asked, (AssistCloseRequest{.tabs = 1,
                                          .groupName = std::nullopt,
                                          .savedCopy = false,
                                          .deletesConversations = false,
                                          .typedQuestions = 1}));
    const ui::Alert alert = AssistClosePrompt::alert(*asked);
    ASSERT_TRUE(alert.defaultButton());
    EXPECT_EQ(alert.buttonTitles().value(*alert.defaultButton()), "Cancel");
    answer(false);
    EXPECT_TRUE(second->isOpen);
    EXPECT_EQ(viewOf(*second).composer, "second tab draft");

    EXPECT_TRUE(windowOf(*second).closeTabHandler());
    answer(true);
    EXPECT_FALSE(second->isOpen);
    EXPECT_EQ(keeper->clears, 0) << "nothing kept to delete";

    // The last tab keeps its question for the next Ask window.
    asked.reset();
    viewOf(*first).composer = QStringLiteral("first tab draft");
    EXPECT_FALSE(windowOf(*first).closeTabHandler());
    EXPECT_FALSE(asked);
    windowOf(*first).closeOrCancel();
    EXPECT_EQ(conversations->conversationForNewWork(), first);
    EXPECT_EQ(viewOf(*first).composer, "first tab draft");
}

// Escape closes only what loses nothing: a tab whose close would delete its conversation stays (Ctrl+W asks
// first, with Cancel as the default; Escape starts no deletion at all).
TEST_F(AssistConversationsTest, EscapeLeavesATabWhoseCloseWouldDeleteItsConversation) {
    struct Case {
        const char* what;
        bool tabs;
        bool savable;
        bool closes;
    };
    const Case cases[] = {
        {"a tab with nothing worth keeping", true, false, true},
        {"a tab holding a conversation", true, true, false},
        {"a window with tabs off, whose close deletes nothing", false, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        tabs = k.tabs;
        keeper->savable = k.savable;
        const auto chat = newChat();
        ASSERT_TRUE(chat);
        EXPECT_EQ(windowOf(*chat).escapeClosesWindow(), k.closes);
        EXPECT_TRUE(chat->isOpen) << "Escape only answers; the window closes it";
    }
}

TEST_F(AssistConversationsTest, TheCloseButtonHidesWithTabsOnAndClosesWithTabsOff) {
    const auto conversation = newChat();
    EXPECT_FALSE(windowOf(*conversation).closeWindowHandler());
    tabs = true;
    EXPECT_TRUE(windowOf(*conversation).closeWindowHandler());
    EXPECT_TRUE(conversation->isOpen);
}

TEST_F(AssistConversationsTest, ALeftOverConversationClosesWhenItsAnswerEnds) {
    tabs = true;
    const auto asking = newChat();
    const auto other = newChat();  // selected
    const QString id = asking->session->beginRequest("q", false);
    conversations->leftOver.push_back({asking});
    tabs = false;
    asking->finishAsk(RewriteRunnerError::cancelled(), id, "q", std::nullopt, nullptr);
    EXPECT_FALSE(asking->isOpen);
    EXPECT_TRUE(conversations->leftOver.empty());
    EXPECT_TRUE(other->isOpen);

    // Tabs back on before the end: stays open as a tab.
    tabs = true;
    const auto again = newChat();
    conversations->selected = other;
    conversations->leftOver.push_back({again});
    conversations->settleLeftOver(*again);
    EXPECT_TRUE(again->isOpen);
}

TEST_F(AssistConversationsTest, BecomingKeySelectsAndRemembersTabs) {
    tabs = true;
    const auto first = newChat();
    const auto second = newChat();
    EXPECT_EQ(conversations->active(), second);
    windowOf(*first).becameKeyHandler();
    EXPECT_EQ(conversations->active(), first);
    EXPECT_EQ(keeper->tabsRemembered, 1);
    EXPECT_EQ(conversations->openInTabOrder(), (std::vector{first, second}));
}

}  // namespace
}  // namespace quenmar::testing
