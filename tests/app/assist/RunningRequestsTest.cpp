/*
 * Checks when a question may start while others run, and what windows and runners show of that.
 * The tests drive the fixture's conversations directly: requestStarted and requestEnded change the
 * running entries, outsideStarted and outsideEnded a separate count, and startCheck or
 * sendBlockedReason reads the outcome. The limit comes from the fixture's tabs and parallel
 * values, so a test sets these before it asks. No engine has to answer here, because an entry
 * counts from requestStarted until it is ended.
 */
#include "AssistFixture.h"
#include "app/assist/core/AssistTabs.h"

#include <gtest/gtest.h>

namespace quenmar::testing {
namespace {

const QString kOneAtATime = "Another tab is asking. Wait for it to finish, or stop it there.";

class RunningRequestsTest : public AssistFixture {
protected:
    // An open tab whose session reads these systems.
    std::shared_ptr<AssistConversation> tabReading(QList<AssistSource> systems = {}) {
        // The session must exist before its sources are filled in, and both come before opened(),
        // so the tab is complete when it is announced.
        const auto tab = conversations->newTab();
        tab->session = AssistSession{};
        tab->session->sources = std::move(systems);
        conversations->opened(tab);
        return tab;
    }
};

// Running and outside questions are added together and compared with the limit, held between 1 and
// 4. With {2, 1, 1} the sum 1 + 1 reaches 2 and the tab is refused; with {9, 4, 0} the 9 counts as
// 4, which four questions fill.
TEST_F(RunningRequestsTest, LimitRunningAndOutsideTable) {
    tabs = true;
    const struct {
        int limit;
        int running;  // questions of other tabs
        int outside;
        std::optional<QString> reason;  // for a further tab
    } cases[] = {
        {1, 0, 0, std::nullopt},
        {1, 1, 0, kOneAtATime},
        {1, 0, 1, kOneAtATime},
        {2, 1, 0, std::nullopt},
        {2, 2, 0, "2 questions are running, the most allowed at once. Wait for one to finish, or stop one."},
        {2, 1, 1, "2 questions are running, the most allowed at once. Wait for one to finish, or stop one."},
        {4, 3, 0, std::nullopt},
        {4, 3, 1, "4 questions are running, the most allowed at once. Wait for one to finish, or stop one."},
        {0, 1, 0, kOneAtATime},  // below 1 counts as 1
        {9, 4, 0, "4 questions are running, the most allowed at once. Wait for one to finish, or stop one."},
    };
    for (const auto& each : cases) {
        parallel = each.limit;
        conversations->running.clear();
        std::vector<std::shared_ptr<AssistConversation>> busy;
        for (int i = 0; i < each.running; ++i) {
            // The vector keeps these tabs alive until requestEnded has been called for them below.
            busy.push_back(tabReading());
            conversations->requestStarted(*busy.back());
        }
        const auto asking = tabReading();
        // The asking tab is open but has not started, so it takes no place in the count itself.
        EXPECT_EQ(conversations->startCheck(asking.get(), each.outside).reason(), each.reason)
            << each.limit << " " << each.running << " " << each.outside;
        for (const auto& tab : busy) conversations->requestEnded(tab.get());
    }
}

TEST_F(RunningRequestsTest, OneReaderPerSystem) {
    tabs = true;
    parallel = 3;
    const AssistSource prod{"pg", "prod"};
    const AssistSource logs{"es", "logs"};
    const auto reader = tabReading({logs, prod});
    conversations->requestStarted(*reader);
    // One running question is under the limit of 3, so only shared systems can refuse. The message
    // lists them in the asking tab's order, prod before logs, and leaves out "other", which shares
    // only its "pg" with prod.
    const auto asking = tabReading({prod, {"pg", "other"}, logs});
    EXPECT_EQ(conversations->startCheck(asking.get(), 0).message,
              "Another tab is asking prod, logs. Wait for it to finish, or stop it there.");
    // Its own entry never blocks a conversation, and no conversation means no system rule.
    EXPECT_EQ(conversations->startCheck(reader.get(), 0).kind, AssistStartCheck::Kind::mayStart);
    EXPECT_EQ(conversations->startCheck(nullptr, 0).kind, AssistStartCheck::Kind::mayStart);
    // Systems are fixed when the request starts.
    reader->session->sources.clear();
    EXPECT_EQ(conversations->startCheck(asking.get(), 0).kind, AssistStartCheck::Kind::blocked);
}

TEST_F(RunningRequestsTest, WindowsShowTheReasonInAdvance) {
    const auto first = openChat();
    const auto second = conversations->makeConversation();
    conversations->requestStarted(*first);
    EXPECT_EQ(windowOf(*second).sendBlockedReason(), kOneAtATime);
    EXPECT_EQ(windowOf(*first).sendBlockedReason(), std::nullopt);
    conversations->requestEnded(first.get());
    EXPECT_EQ(windowOf(*second).sendBlockedReason(), std::nullopt);

    // With a limit of 1 an outside request does not block the windows in advance.
    conversations->outsideStarted();
    EXPECT_EQ(windowOf(*second).sendBlockedReason(), std::nullopt);
    EXPECT_TRUE(conversations->anythingRunning());
    conversations->outsideEnded();
    // This second end has no matching start. The count must stop at 0: at -1, the next outside
    // request would bring it back to 0 and go unnoticed.
    conversations->outsideEnded();
    EXPECT_EQ(conversations->outsideRunning, 0);
    EXPECT_FALSE(conversations->anythingRunning());

    // Only changes are assigned when asked so.
    const int assigned = viewOf(*second).applied;
    conversations->refreshBusy(true);
    EXPECT_EQ(viewOf(*second).applied, assigned);
    conversations->refreshBusy(false);
    EXPECT_GT(viewOf(*second).applied, assigned);
}

TEST_F(RunningRequestsTest, TheLimitFollowsTheSettings) {
    tabs = true;
    parallel = 2;
    conversations->limitMayHaveChanged();
    const auto first = tabReading();
    const auto second = tabReading();
    conversations->requestStarted(*first);
    // One question against a limit of 2 leaves a place free.
    EXPECT_EQ(windowOf(*second).sendBlockedReason(), std::nullopt);
    tabs = false;  // switching tabs off is a defaults change: the limit drops to 1 at once
    defaults.setValue("assistTabs", false);
    settle();
    EXPECT_EQ(conversations->lastLimit, 1);
    EXPECT_EQ(windowOf(*second).sendBlockedReason(), kOneAtATime);
    // A lower limit holds back new questions only; the one already running keeps its entry.
    EXPECT_TRUE(conversations->isRunning(*first));
}

TEST_F(RunningRequestsTest, AnEndWithoutAConversationKeepsTheRunningQuestions) {
    const auto first = openChat();
    conversations->requestStarted(*first);
    {
        auto gone = conversations->makeConversation();
        conversations->requestStarted(*gone);
        // The list's pointer goes here and the local one at the closing brace, so the running
        // entry outlives its conversation.
        conversations->all.pop_back();
    }
    ASSERT_EQ(conversations->running.size(), 2u);
    // With no conversation to match, the entry to remove is found by its conversation being gone.
    // The live one was added first, so simply dropping the oldest entry would fail here.
    conversations->requestEnded(nullptr);
    // The entry of the conversation that is gone ends; the running question still counts.
    ASSERT_EQ(conversations->running.size(), 1u);
    EXPECT_TRUE(conversations->isRunning(*first));
    // Without a conversation the system rule is skipped, so the result is busy, from the limit,
    // and not blocked as for a shared system.
    EXPECT_EQ(conversations->startCheck(nullptr, 0).kind, AssistStartCheck::Kind::busy);
}

TEST_F(RunningRequestsTest, NewSettingsReachOnlyTheConversationsOwnRunners) {
    const auto conversation = openChat();
    // Called for its effect: the conversation needs its own runner before the new configuration is
    // handed out.
    controller->runnerOf(*conversation);
    AppConfiguration configuration;
    configuration.model = "new";
    conversations->updateConfiguration(configuration);
    const auto& settings = static_cast<FakeEngineSettings&>(*conversation->ownRunner.settings);
    ASSERT_EQ(settings.replacements.size(), 1u);
    EXPECT_EQ(settings.replacements[0].model, "new");
    // The main settings are a separate object and must see no replacement from this call.
    EXPECT_TRUE(mainSettings->replacements.empty());
}

}  // namespace
}  // namespace quenmar::testing
