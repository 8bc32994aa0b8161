/*
 * Checks how an activity record takes in reported progress lines, closes its list of queries when
 * an answer ends, and words its title and transcript. A progress line goes through receive, which
 * ignores it, appends an entry or replaces a running one; finish then settles what is still
 * running. The receive tests compare lists through summary, so a failure prints rows of text
 * instead of whole structures. Those rows carry status, sql, flag and reason only; the finish test
 * compares whole entries.
 */
#include "app/assistwindow/core/ActivityLines.h"

#include "ActivityFixtures.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::query;

// Arguments left out stay unset rather than empty or false, because a missing exploring flag and a
// false one must remain different inputs for receive.
AssistProgress progress(std::optional<QString> status, std::optional<QString> sql = std::nullopt,
                        std::optional<bool> exploring = std::nullopt,
                        std::optional<QString> reason = std::nullopt) {
    AssistProgress line;
    line.type = QStringLiteral("progress");
    line.status = std::move(status);
    line.sql = std::move(sql);
    line.exploring = exploring;
    line.reason = std::move(reason);
    return line;
}

AssistDatabaseQuery exploringQuery(const char* status, const QString& sql, bool exploring) {
    AssistDatabaseQuery q = query(status, sql);
    q.exploring = exploring;
    return q;
}

// "status sql [exploring] (reason)" per entry: enough to see which entry a line went to.
QStringList summary(const QList<AssistDatabaseQuery>& queries) {
    QStringList out;
    for (const AssistDatabaseQuery& q : queries) {
        // An entry without sql shows "-", so "thinking - (hmm)" is a step that has a reason and no
        // statement.
        QString entry = q.status + QLatin1Char(' ') + q.sql.value_or(QStringLiteral("-"));
        // The flag has three states: no mark when it is missing, [plain] when false and
        // [exploring] when true.
        if (q.exploring) entry += *q.exploring ? QStringLiteral(" [exploring]") : QStringLiteral(" [plain]");
        if (q.reason) entry += QStringLiteral(" (") + *q.reason + QLatin1Char(')');
        out.append(entry);
    }
    return out;
}

// An outcome replaces a running entry only if the sql is identical and the exploring flag agrees,
// a missing flag counting as false; otherwise it is appended. So "refused SELECT 1" without a flag
// lands on the first entry, although the exploring one is newer. A running line is appended even
// when its statement is already listed.
TEST(AssistActivity, ReceiveFoldsProgressLines) {
    // Two running entries of one statement (plain with the flag missing, then exploring) and one finished.
    const QList<AssistDatabaseQuery> start = {query("running", QString("SELECT 1")),
                                              exploringQuery("running", "SELECT 1", true),
                                              query("ran", QString("SELECT 3"))};
    // Taken from the starting list, so a row for an ignored line expects exactly this and a row
    // for an appended one adds a single string to it.
    const QStringList unchanged = summary(start);
    struct Case {
        const char* name;
        AssistProgress line;
        bool showingReasoning;
        QStringList expected;
    };
    const Case cases[] = {
        {"no status", progress(std::nullopt, "SELECT 9"), true, unchanged},
        {"unknown status", progress("planning", "SELECT 9"), true, unchanged},
        {"incomplete is not accepted from the engine", progress("incomplete", "SELECT 1"), true, unchanged},
        {"thinking while reasoning is hidden", progress("thinking", std::nullopt, std::nullopt, "hmm"), false,
         unchanged},
        {"thinking while reasoning is shown", progress("thinking", std::nullopt, std::nullopt, "hmm"), true,
         unchanged + QStringList{"thinking - (hmm)"}},
        {"running without sql", progress("running"), true, unchanged},
        {"ran with blank sql", progress("ran", " \n\t"), true, unchanged},
        {"running appends a second entry", progress("running", "SELECT 3"), true,
         unchanged + QStringList{"running SELECT 3"}},
        {"ran of an unknown statement appends", progress("ran", "SELECT 2"), true,
         unchanged + QStringList{"ran SELECT 2"}},
        {"ran exploring replaces the exploring entry",
         progress("ran", "SELECT 1", true),
         true,
         {"running SELECT 1", "ran SELECT 1 [exploring]", "ran SELECT 3"}},
        {"ran with the flag missing replaces the plain entry",
         progress("ran", "SELECT 1"),
         true,
         {"ran SELECT 1", "running SELECT 1 [exploring]", "ran SELECT 3"}},
        {"ran with the flag false replaces the plain entry",
         progress("ran", "SELECT 1", false),
         true,
         {"ran SELECT 1 [plain]", "running SELECT 1 [exploring]", "ran SELECT 3"}},
        {"refused replaces in place, keeping its reason",
         progress("refused", "SELECT 1", std::nullopt, "not read-only"),
         true,
         {"refused SELECT 1 (not read-only)", "running SELECT 1 [exploring]", "ran SELECT 3"}},
        {"sql must match exactly", progress("ran", "SELECT 1 "), true,
         unchanged + QStringList{"ran SELECT 1 "}},
        {"only running entries are replaced", progress("refused", "SELECT 3"), true,
         unchanged + QStringList{"refused SELECT 3"}},
        {"an outcome without sql appends", progress("full"), true, unchanged + QStringList{"full -"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own activity, since receive changes the list and one row's outcome
        // would otherwise feed the next.
        AssistActivity activity{std::nullopt, start, QString(), QStringLiteral("Working\u2026")};
        activity.receive(c.line, c.showingReasoning);
        EXPECT_EQ(summary(activity.queries), c.expected);
    }
}

// Both running entries match the outcome equally well, so the newer is taken and the older keeps
// running in its place. The list stays at two entries.
TEST(AssistActivity, RanAfterTwoRunningEntriesReplacesTheNewer) {
    AssistActivity activity{std::nullopt, {}, QString(), QStringLiteral("Working\u2026")};
    // The false argument holds back thinking lines only; running and ran lines are taken in either
    // way.
    activity.receive(progress("running", "SELECT 1"), false);
    activity.receive(progress("running", "SELECT 1"), false);
    activity.receive(progress("ran", "SELECT 1"), false);
    EXPECT_EQ(summary(activity.queries), QStringList({"running SELECT 1", "ran SELECT 1"}));
}

TEST(AssistActivity, FinishMarksRunningEntriesIncomplete) {
    AssistDatabaseQuery running = exploringQuery("running", "SELECT 1", true);
    // The expected entry further down is built from status, sql and flag alone, so these three
    // values are there to be dropped by finish, while the exploring flag has to survive.
    running.reason = "slow";
    running.detail = "plan";
    running.source = AssistSource{"pg", "orders"};
    AssistActivity activity{QString("orders"),
                            {running, query("ran", QString("SELECT 2"), QString("ok"))},
                            QString(),
                            QStringLiteral("Working\u2026")};
    activity.finish("Stopped");
    EXPECT_EQ(activity.state, "Stopped");
    // Stops the test here on a wrong size, because the next lines index both entries.
    ASSERT_EQ(activity.queries.size(), 2);
    EXPECT_EQ(activity.queries[0], exploringQuery("incomplete", "SELECT 1", true));
    // An entry that already has an outcome passes through finish untouched.
    EXPECT_EQ(activity.queries[1], query("ran", QString("SELECT 2"), QString("ok")));
    EXPECT_EQ(databaseQueryLines(activity.queries, false).first(), "? SELECT 1 (completion not recorded)");
}

TEST(AssistActivity, Title) {
    struct Case {
        const char* name;
        AssistActivity activity;
        QString expected;
    };
    const Case cases[] = {
        {"fresh with a source",
         {QString("orders"), {}, QString(), "Working\u2026"},
         "Activity \u00B7 orders \u00B7 Working\u2026"},
        {"three updates",
         {QString("orders"),
          {query("ran", QString("a")), query("ran", QString("b")), query("ran", QString("c"))},
          QString(),
          "Complete"},
         "Activity \u00B7 orders \u00B7 Complete \u00B7 3 updates"},
        {"no source, one update",
         {std::nullopt, {query("full")}, QString(), "Failed"},
         "Activity \u00B7 Failed \u00B7 1 updates"},
        {"empty state is kept", {std::nullopt, {}, QString(), QString()}, "Activity \u00B7 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.activity.title(), c.expected);
    }
}

// Each section appears only when it has content, queries ahead of reasoning with a blank line
// between them. The heading names the source, or says "the database" when there is none.
TEST(AssistActivity, Transcript) {
    AssistActivity activity{std::nullopt, {}, QString("First I look.\nThen I count."), "Complete"};
    EXPECT_EQ(activity.transcript(false), "Thinking:\nFirst I look.\nThen I count.");

    // The double space and the line feed in this statement shrink to single spaces, so a query
    // takes one line of the transcript.
    activity.queries = {query("ran", QString("SELECT  count(*)\n FROM orders")), query("repeated")};
    EXPECT_EQ(
        activity.transcript(false),
        "Asked the database:\n\u25B8 SELECT count(*) FROM orders\n\u21BA asked the same statement again\n\n"
        "Thinking:\nFirst I look.\nThen I count.");

    // A thinking step counts only while reasoning is shown.
    activity =
        AssistActivity{QString("orders"), {query("thinking", std::nullopt, QString("why"))}, QString(), ""};
    // With its only step hidden, the section loses its heading too, and the transcript is empty.
    EXPECT_EQ(activity.transcript(false), "");
    EXPECT_EQ(activity.transcript(true), "Asked orders:\n\u00B7 why");
}

}  // namespace
}  // namespace quenmar
