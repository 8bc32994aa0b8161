/*
 * Runs recorded database steps through activityLines and databaseQueryLines and compares the whole
 * resulting list, so an extra, missing or misplaced line fails as surely as a wrong one. Steps
 * come from query(), get a system from from() where one matters, and are held against rows built
 * by line() and accented(). Equality of lines leaves out the raw statement, which is why raw has
 * checks of its own. The last two tests take the helpers apart from the lines: oneLine, which
 * flattens white space, and the heading an activity gets from its source or its statements. No
 * state is shared between tests.
 */
#include "app/assistwindow/ActivityFixtures.h"
#include "app/assistwindow/core/ActivityLines.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace activity_lines_test {
namespace {

using Kind = ActivityLine::Kind;
using Tone = ui::Tone;

using test::query;

// The step is taken by value, so the caller's copy keeps its own source. Command and name together
// make a system: the header test gives "main" under two commands and expects two headers.
AssistDatabaseQuery from(AssistDatabaseQuery q, const char* command, const char* name) {
    q.source = AssistSource{command, name};
    return q;
}

// Leaves raw unset, yet the row still equals a line that carries its statement, because equality
// skips raw. A wrong raw value therefore passes the table below and is caught only where raw is
// read directly.
ActivityLine line(const QString& text, Kind kind, Tone tone) {
    return ActivityLine{text, kind, tone, std::nullopt};
}

// The closing true is the accent flag, which equality does compare: an ordinary prose line with
// the same text and tone would not match.
ActivityLine accented(const QString& text) {
    return ActivityLine{text, Kind::prose, Tone::label, std::nullopt, true};
}

// Statuses are plain strings matched by exact case. One that is not recognised falls through to
// the look of a statement that ran, so "Running" gives the same line as "ran", and gives no line
// at all when its SQL is missing or blank.
TEST(ActivityLines, OneRowPerStatus) {
    AssistDatabaseQuery refused = query("refused", "select *\n  from secrets", "not allowed");
    // Empty lines of the detail are dropped before the rest are trimmed. The text splits into
    // "first line", "", "  second line  " and " \t "; the second goes, while the last is not empty
    // yet, trims to nothing and stays as a line holding just the three-space indent.
    refused.detail = "first line\n\n  second line  \n \t ";
    AssistDatabaseQuery exploring = query("ran", "select 1");
    exploring.exploring = true;
    AssistDatabaseQuery notExploring = exploring;
    // Sets the flag to false outright, where the plain "ran" row never touches it. Both must give
    // the same ordinary statement line.
    notExploring.exploring = false;

    // A refusal's reason normally follows "refused", but the rows whose reason opens with "the
    // server returned an error" or "could not be planned" expect it alone, since it already tells
    // what happened. Statuses that need a reason have a fallback wording for when none is given,
    // so no line ends in a bare dash.
    const struct {
        const char* name;
        AssistDatabaseQuery query;
        bool showingReasoning;
        QList<ActivityLine> expected;
    } cases[] = {
        {"running",
         query("running", "select 1"),
         false,
         {line("\u2026 select 1 (running)", Kind::statement, Tone::secondary)}},
        {"running without sql",
         query("running"),
         false,
         {line("\u2026  (running)", Kind::statement, Tone::secondary)}},
        {"incomplete",
         query("incomplete", "select 1"),
         false,
         {line("? select 1 (completion not recorded)", Kind::statement, Tone::orange)}},
        {"deferred",
         query("deferred", "select 2", "later"),
         false,
         {line("\u25CB select 2", Kind::statement, Tone::secondary),
          line("   not executed \u2014 later", Kind::prose, Tone::secondary)}},
        {"deferred without reason",
         query("deferred", "select 2"),
         false,
         {line("\u25CB select 2", Kind::statement, Tone::secondary),
          line("   not executed \u2014 deferred", Kind::prose, Tone::secondary)}},
        {"context", query("context"), false, {accented("\u21A9 Earlier question restored")}},
        {"context with reason",
         query("context", std::nullopt, "From Monday"),
         false,
         {accented("\u21A9 From Monday")}},
        {"thinking hidden", query("thinking", std::nullopt, "hmm"), false, {}},
        {"thinking shown",
         query("thinking", std::nullopt, "hmm"),
         true,
         {line("\u00B7 hmm", Kind::prose, Tone::secondary)}},
        {"thinking shown without reason",
         query("thinking"),
         true,
         {line("\u00B7 ", Kind::prose, Tone::secondary)}},
        {"refused with detail",
         refused,
         false,
         {line("\u2715 select * from secrets", Kind::statement, Tone::red),
          line("   refused \u2014 not allowed", Kind::prose, Tone::red),
          line("   first line", Kind::prose, Tone::secondary),
          line("   second line", Kind::prose, Tone::secondary), line("   ", Kind::prose, Tone::secondary)}},
        {"refused without reason",
         query("refused", "x"),
         false,
         {line("\u2715 x", Kind::statement, Tone::red),
          line("   refused \u2014 no reason given", Kind::prose, Tone::red)}},
        {"refused by the server",
         query("refused", "x", "the server returned an error: boom"),
         false,
         {line("\u2715 x", Kind::statement, Tone::red),
          line("   the server returned an error: boom", Kind::prose, Tone::red)}},
        {"refused unplanned",
         query("refused", "x", "could not be planned: no table"),
         false,
         {line("\u2715 x", Kind::statement, Tone::red),
          line("   could not be planned: no table", Kind::prose, Tone::red)}},
        {"unavailable",
         query("unavailable"),
         false,
         {line("\u2715 could not read the database \u2014 no reason given", Kind::prose, Tone::red)}},
        {"model unavailable",
         query("model-unavailable"),
         false,
         {line("\u2715 The AI service did not answer.", Kind::prose, Tone::red)}},
        {"repeated",
         query("repeated", "select 1"),
         false,
         {line("\u21BA asked the same statement again", Kind::prose, Tone::secondary)}},
        {"full",
         query("full"),
         false,
         {line("\u26A0 stopped early \u2014 the investigation limit was reached.", Kind::prose, Tone::orange),
          line("   The answer uses what was gathered so far and must state what remains unknown.",
               Kind::prose, Tone::orange)}},
        {"ran", query("ran", "select\n\t1"), false, {line("\u25B8 select 1", Kind::statement, Tone::label)}},
        {"ran exploring", exploring, false, {line("\u2315 select 1", Kind::statement, Tone::secondary)}},
        {"ran not exploring", notExploring, false, {line("\u25B8 select 1", Kind::statement, Tone::label)}},
        {"unknown status with blank sql", query("ran", " \n\t "), false, {}},
        {"unknown status without sql", query("planned"), false, {}},
        {"running in other letter case",
         query("Running", "select 1"),
         false,
         {line("\u25B8 select 1", Kind::statement, Tone::label)}},
    };
    // Each step goes in alone and without a source, so no header can appear and no neighbour can
    // affect the result.
    for (const auto& c : cases) {
        EXPECT_EQ(activityLines({c.query}, c.showingReasoning), c.expected) << c.name;
    }
    EXPECT_TRUE(activityLines({}, true).isEmpty());
}

TEST(ActivityLines, StatementLinesKeepTheRawStatement) {
    const QString sql = "select *\n    from orders\n   where id = 1";
    // The step that ran gives one line and the refused one gives two, statement and reason, which
    // makes three. The size is asserted first because the indexes below would otherwise read past
    // the list.
    const QList<ActivityLine> lines = activityLines({query("ran", sql), query("refused", sql)}, false);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].text, "\u25B8 select * from orders where id = 1");
    EXPECT_EQ(lines[0].raw, sql);
    EXPECT_EQ(lines[1].raw, sql);
    EXPECT_FALSE(lines[2].raw);  // the refusal's reason line
    // A running step without SQL still draws a line, so index 0 exists, but there is no statement
    // for raw to hold.
    EXPECT_FALSE(activityLines({query("running")}, false)[0].raw);
}

TEST(ActivityLines, HeadersWhenTwoSystemsTakeTurns) {
    // The third step has no source. It stays under the system before it and neither opens a header
    // nor ends the "orders" run.
    const QList<AssistDatabaseQuery> queries = {
        from(query("ran", "a1"), "pg", "orders"),
        from(query("ran", "a2"), "pg", "orders"),
        query("ran", "no source"),
        from(query("ran", "b1"), "es", "logs"),
        from(query("ran", "a3"), "pg", "orders"),
    };
    // A header marks each change of system, not each system once: "orders:" comes back before a3
    // because "logs" stood in between, while a2 gets none of its own.
    EXPECT_EQ(databaseQueryLines(queries, false),
              (QStringList{"orders:", "\u25B8 a1", "\u25B8 a2", "\u25B8 no source", "logs:", "\u25B8 b1",
                           "orders:", "\u25B8 a3"}));
    // databaseQueryLines returns text alone, so the accent of a header can be seen only through
    // activityLines.
    EXPECT_EQ(activityLines(queries, false)[0], accented("orders:"));

    // One system: no headers.
    EXPECT_EQ(databaseQueryLines({queries[0], queries[1]}, false), (QStringList{"\u25B8 a1", "\u25B8 a2"}));

    // The same name under two command words is two systems.
    EXPECT_EQ(databaseQueryLines(
                  {from(query("ran", "x"), "pg", "main"), from(query("ran", "y"), "my", "main")}, false),
              (QStringList{"main:", "\u25B8 x", "main:", "\u25B8 y"}));
}

// The hidden thinking step is the first from "logs" and prints nothing. The header must still
// stand once before b: losing it would put b under "orders:", and repeating it would show "logs:"
// twice.
TEST(ActivityLines, HeaderComesBeforeALineLessStatus) {
    const QList<AssistDatabaseQuery> queries = {
        from(query("ran", "a"), "pg", "orders"),
        from(query("thinking", std::nullopt, "hidden"), "es", "logs"),
        from(query("ran", "b"), "es", "logs"),
    };
    EXPECT_EQ(databaseQueryLines(queries, false), (QStringList{"orders:", "\u25B8 a", "logs:", "\u25B8 b"}));
}

TEST(ActivityLines, EqualityIgnoresRaw) {
    // Each comparison below changes one field of this line: raw first, which must not count, then
    // the tone and the accent flag, which must.
    const ActivityLine a{"\u25B8 x", Kind::statement, Tone::label, QString("x")};
    EXPECT_EQ(a, (ActivityLine{"\u25B8 x", Kind::statement, Tone::label, QString("x\n")}));
    EXPECT_NE(a, (ActivityLine{"\u25B8 x", Kind::statement, Tone::secondary, QString("x")}));
    EXPECT_NE(a, (ActivityLine{"\u25B8 x", Kind::statement, Tone::label, QString("x"), true}));
}

TEST(OneLine, CollapsesEveryKindOfWhiteSpace) {
    // Besides spaces, tabs and line ends, the fourth case has a no-break space, an em space and a
    // Unicode line separator. A run of any length becomes one space and the ends are trimmed, so
    // the closing "\r\n" of the third case vanishes.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"", ""},
        {" \t\n ", ""},
        {"select *\n\tfrom  t\r\n", "select * from t"},
        {QString("a\u00A0b\u2003c\u2028d"), "a b c d"},
        {"one", "one"},
    };
    for (const auto& c : cases) EXPECT_EQ(oneLine(c.text), c.expected) << c.text.toStdString();
}

TEST(ActivityHeading, FromSourceOrSteps) {
    // Every activity ends with a thinking step that has no statement, so even the empty list is
    // tested with one step present, and a heading that counted that step would come out wrong.
    const auto heading = [](std::optional<QString> source, std::initializer_list<const char*> sqls) {
        AssistActivity activity;
        activity.source = std::move(source);
        for (const char* sql : sqls) activity.queries.append(query("ran", QString(sql)));
        activity.queries.append(query("thinking"));  // steps without a statement are not looked at
        return activity.heading();
    };
    // A named source wins: the same web search without one would count towards "Steps:".
    EXPECT_EQ(heading("orders", {"Web search: x"}), "Asked orders:");
    EXPECT_EQ(heading(std::nullopt, {}), "Asked the database:");
    // Blank statements count as none, so they fall back to the database heading.
    EXPECT_EQ(heading(std::nullopt, {"  ", "\n"}), "Asked the database:");
    // Leading spaces are ignored when the opening words are matched, and all three statements must
    // be of the documentation kind.
    EXPECT_EQ(heading(std::nullopt, {"  Looking up x", "-- Documentation y", "-- Knowledge inventory"}),
              "Looked up documentation:");
    EXPECT_EQ(
        heading(std::nullopt, {"Web search: a", " Fetch page b", "Date maths: 1", "Calculate 2",
                               "List the added files", "List added files matching *.md",
                               "Search docs for \"x\"", "Search notes for /a.b/", "Read f.txt lines 1-9"}),
        "Steps:");
    // One real SQL statement is enough to lose "Steps:".
    EXPECT_EQ(heading(std::nullopt, {"Web search: a", "select 1"}), "Asked the database:");
    // Without quotes or slashes round what is searched for, the words are not taken for a search
    // step, unlike the two forms in the list above.
    EXPECT_EQ(heading(std::nullopt, {"Search docs for x"}), "Asked the database:");
    // Documentation and other steps together fit neither special heading, so the general one is
    // used.
    EXPECT_EQ(heading(std::nullopt, {"Looking up x", "Web search: a"}), "Asked the database:");
}

}  // namespace
}  // namespace activity_lines_test
}  // namespace quenmar
