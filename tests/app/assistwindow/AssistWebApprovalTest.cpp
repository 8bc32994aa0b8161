#include "app/assistwindow/core/AssistWebApproval.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

PendingWebApproval step(const QString& id) {
    return {id, "web_search", "Search the web for \"" + id + "\"", std::nullopt, std::nullopt};
}

WebApprovalDecision decision(const QString& id, bool approved, std::optional<bool> all = std::nullopt) {
    return {id, approved, all};
}

TEST(AssistWebApproval, SingleStepReportsAtOnce) {
    struct Case {
        const char* name;
        bool approved;
        const char* text;
    };
    const Case cases[] = {{"allow", true, "Allowed"}, {"skip", false, "Skipped"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssistWebApproval approval({step("1")});
        const AssistWebApproval::Outcome outcome = approval.decide(QString("1"), c.approved, false);
        EXPECT_EQ(outcome.decided, QStringList{"1"});
        EXPECT_EQ(outcome.resultText, c.text);
        ASSERT_TRUE(outcome.report);
        EXPECT_EQ(*outcome.report, QList<WebApprovalDecision>{decision("1", c.approved)});
    }
}

TEST(AssistWebApproval, AllowAllAfterASkipMarksEveryDecisionAll) {
    AssistWebApproval approval({step("1"), step("2"), step("3")});

    AssistWebApproval::Outcome first = approval.decide(QString("1"), false, false);
    EXPECT_EQ(first.decided, QStringList{"1"});
    EXPECT_EQ(first.report, std::nullopt);

    AssistWebApproval::Outcome rest = approval.decide(QString("2"), true, true);
    EXPECT_EQ(rest.decided, QStringList({"2", "3"}));
    EXPECT_EQ(rest.resultText, "Allowed (all)");
    ASSERT_TRUE(rest.report);
    EXPECT_EQ(*rest.report, QList<WebApprovalDecision>({decision("1", false, true), decision("2", true, true),
                                                        decision("3", true, true)}));
    EXPECT_TRUE(approval.allowedAll);
}

TEST(AssistWebApproval, ReportsOnlyWhenTheLastStepIsDecidedAndNeverAgain) {
    AssistWebApproval approval({step("a"), step("b"), step("c")});
    EXPECT_EQ(approval.decide(QString("c"), true, false).report, std::nullopt);
    EXPECT_EQ(approval.decide(QString("a"), false, false).report, std::nullopt);

    // Presses that change nothing: a decided step, an unknown id, no id.
    EXPECT_EQ(approval.decide(QString("c"), false, false), AssistWebApproval::Outcome{});
    EXPECT_EQ(approval.decide(QString("x"), true, false), AssistWebApproval::Outcome{});
    EXPECT_EQ(approval.decide(std::nullopt, true, true), AssistWebApproval::Outcome{});
    EXPECT_EQ(approval.decisions.size(), 2);

    AssistWebApproval::Outcome last = approval.decide(QString("b"), true, false);
    ASSERT_TRUE(last.report);
    EXPECT_EQ(*last.report,
              QList<WebApprovalDecision>({decision("a", false), decision("b", true), decision("c", true)}));
    EXPECT_EQ(approval.decide(QString("b"), true, true), AssistWebApproval::Outcome{});
}

TEST(AssistWebApproval, RepeatedIdCountsAsOneStep) {
    PendingWebApproval again = step("1");
    again.text = "Fetch page https://example.com";
    AssistWebApproval approval({step("1"), step("2"), again});
    ASSERT_EQ(approval.items.size(), 2);
    EXPECT_EQ(approval.items[0], step("1"));

    approval.decide(QString("1"), true, false);
    AssistWebApproval::Outcome last = approval.decide(QString("2"), true, false);
    ASSERT_TRUE(last.report);
    EXPECT_EQ(*last.report, QList<WebApprovalDecision>({decision("1", true), decision("2", true)}));
}

}  // namespace
}  // namespace quenmar
