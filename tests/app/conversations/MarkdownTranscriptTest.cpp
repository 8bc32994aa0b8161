/*
 * Checks how a conversation becomes a Markdown document, first as a whole against a stored golden
 * file and then rule by rule. The fixture feeds build with notes, questions, answers, evidence and
 * database activities whose text is awkward on purpose: mixed line endings, runs of backticks,
 * headings inside code. The later tests call the helpers directly with small inputs and exact
 * expected text. What they guard is that text from the user or the model cannot break the
 * structure of the document around it.
 */
#include "app/assistwindow/ActivityFixtures.h"
#include "app/conversations/MarkdownTranscript.h"
#include "app/engine/EngineTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

namespace md = MarkdownTranscript;
using Kind = TranscriptPart::Kind;

// Part of the golden comparison, so the stored transcript has to change together with this text.
const QString kFooter =
    "Quenmar does its best, working with the model you selected, but it can make mistakes. Check what "
    "matters "
    "before acting; the final call is yours.";

using test::query;

TranscriptPart part(Kind kind, const QString& text) {
    return TranscriptPart{kind, text, std::nullopt, false};
}

// The flag decides whether steps of the kind "thinking" are exported. The last part of the fixture
// holds only such a step with the flag off, and so leaves no trace.
TranscriptPart activityPart(AssistActivity activity, bool showingReasoning) {
    return TranscriptPart{Kind::activity, {}, std::move(activity), showingReasoning};
}

QList<TranscriptPart> fixture() {
    AssistActivity counted;
    counted.source = "orders";
    // The statements differ in what they need: the first spans several lines with mixed endings,
    // the third holds double backticks and so needs a longer delimiter, and the last is still
    // running.
    counted.queries = {
        query("ran", "select count(*)\r\n  from orders\n\n where shipped > now() - interval '7 days'"),
        query("thinking", std::nullopt, "Counting the rows"),
        query("ran", "select ``code`` from regions"),
        query("running", "select 1"),
    };
    counted.reasoning = "\nShipped means left the warehouse.\r\n";
    counted.state = "Complete";

    AssistActivity refused;
    refused.source = "orders";
    AssistDatabaseQuery denied = query("refused", "delete from orders", "writes are not allowed");
    denied.detail = "read-only connection\n  ask an administrator  ";
    refused.queries = {denied, query("full")};
    refused.state = "Complete";

    return {
        part(Kind::note, "\nReopened from 4 Mar 2024.\n"),
        part(Kind::question, "How many orders shipped last week?"),
        activityPart(counted, true),
        part(Kind::answer,
             "# Shipped\n\nThere were **42** orders.\n\n```sql\n# stays as it is\n```\n\n###### Detail\n\n"),
        part(Kind::question, "Which of them:\r\n- went abroad\r\n- came back"),
        part(Kind::evidence, "## Basis\nThe `orders` table.\n"),
        part(Kind::note, "Counted in UTC."),
        part(Kind::answer, "Three went abroad."),
        activityPart(refused, false),
        // An activity that yields nothing adds no section.
        activityPart(
            AssistActivity{std::nullopt, {query("thinking", std::nullopt, "hidden")}, {}, "Complete"}, false),
    };
}

TEST(MarkdownTranscript, GoldenExport) {
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 30), Qt::UTC);
    // The time and the zone are fixed, since the document prints them and would otherwise differ
    // from the golden file on each run.
    const QString document = md::build(fixture(), when, QTimeZone::utc(), kFooter);
    QFile golden(QStringLiteral(QUENMAR_CONVERSATIONS_GOLDEN_DIR "/transcript.md"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(document.toUtf8().toStdString(), golden.readAll().toStdString());
}

TEST(MarkdownTranscript, DateLineAndAttachedNames) {
    const QDateTime when(QDate(2024, 3, 5), QTime(23, 50), Qt::UTC);
    // The document starts with the title and a blank line, so the date is at index 2.
    const auto dateLine = [&](const QList<TranscriptPart>& parts, const QTimeZone& zone) {
        return md::build(parts, when, zone, {}).split('\n').at(2);
    };
    EXPECT_EQ(dateLine({}, QTimeZone::utc()), "2024-03-05 23:50 +00:00 \u00B7 Attached: no source");
    // The offset is given in seconds: 5 * 3600 + 1800 is 19800, or 5:30. Added to 23:50 it gives
    // 05:20 on the next day, so the date has to move along with the time.
    EXPECT_EQ(dateLine({}, QTimeZone(5 * 3600 + 1800)), "2024-03-06 05:20 +05:30 \u00B7 Attached: no source");
    EXPECT_EQ(dateLine({}, QTimeZone(-(3 * 3600 + 1800))),
              "2024-03-05 20:20 -03:30 \u00B7 Attached: no source");

    const auto from = [](std::optional<QString> source) {
        return activityPart(AssistActivity{std::move(source), {}, {}, {}}, false);
    };
    // Each source is named once, in the order of first appearance, and an activity without a
    // source adds no name. These activities have no queries, yet their sources still count as
    // attached.
    EXPECT_EQ(dateLine({from("orders"), from(std::nullopt), from("logs"), from("orders")}, QTimeZone::utc()),
              "2024-03-05 23:50 +00:00 \u00B7 Attached: orders, logs");

    // Nothing but the frame.
    EXPECT_EQ(
        md::build({}, when, QTimeZone::utc(), "Footer."),
        "# Quenmar conversation\n\n2024-03-05 23:50 +00:00 \u00B7 Attached: no source\n\n---\n\nFooter.\n");
    // With an empty footer the rule above it goes too.
    EXPECT_EQ(md::build({part(Kind::note, "")}, when, QTimeZone::utc(), {}),
              "# Quenmar conversation\n\n2024-03-05 23:50 +00:00 \u00B7 Attached: no source\n\n\n\n");
}

TEST(MarkdownTranscript, QuestionBlock) {
    // One line that Markdown would take for a block puts the whole question in a fence. A list
    // marker counts only before a space or the end of the line, so "-" is fenced and "-not a list"
    // is not. A number may have at most nine digits, so the ten of "1234567890." stay plain.
    const struct {
        QString question;
        QString expected;
    } cases[] = {
        {"Plain words with `code` and 3.5 percent.", "Plain words with `code` and 3.5 percent."},
        {"first\r\nsecond\rthird", "first\nsecond\nthird"},
        {"", ""},
        {"   three spaces are no code", "   three spaces are no code"},
        {"a\n   \nb", "a\n   \nb"},
        {"#tag", "```text\n#tag\n```"},
        {"see:\n- a", "```text\nsee:\n- a\n```"},
        {"-", "```text\n-\n```"},
        {"-not a list", "-not a list"},
        {"1. first", "```text\n1. first\n```"},
        {"2) second", "```text\n2) second\n```"},
        {"1234567890. too long", "1234567890. too long"},
        {"> quoted", "```text\n> quoted\n```"},
        {"| a | b |", "```text\n| a | b |\n```"},
        {"```", "````text\n```\n````"},
        {"~~~", "```text\n~~~\n```"},
        {"title\n===", "```text\ntitle\n===\n```"},
        {"___  ", "```text\n___  \n```"},
        {"--- no rule", "--- no rule"},
        {"    indented", "```text\n    indented\n```"},
        {"    ", "```text\n    \n```"},
        {"\tindented", "```text\n\tindented\n```"},
        {"  \tindented", "```text\n  \tindented\n```"},
        {"a\n````\nb", "`````text\na\n````\nb\n`````"},
        {QString("\u0661. Arabic-Indic digit"), QString("```text\n\u0661. Arabic-Indic digit\n```")},
        {QString("-\u00A0no-break space"), QString("```text\n-\u00A0no-break space\n```")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(md::questionBlock(c.question), c.expected) << c.question.toStdString();
}

TEST(MarkdownTranscript, FenceAndInlineCode) {
    EXPECT_EQ(md::fence("select 1", "sql"), "```sql\nselect 1\n```");
    // The fence has to be longer than any line of backticks alone, or that line would close it:
    // four inside need five outside. A line such as "```js" cannot close a fence, so three are
    // enough in the next case.
    EXPECT_EQ(md::fence("a\n  ````  \nb", ""), "`````\na\n  ````  \nb\n`````");
    EXPECT_EQ(md::fence("```js\n~~~~~~", "text"), "```text\n```js\n~~~~~~\n```");
    EXPECT_EQ(md::fence("`", "x"), "```x\n`\n```");

    EXPECT_EQ(md::inlineCode("select 1"), "`select 1`");
    EXPECT_EQ(md::inlineCode(""), "``");
    // The longest run inside is two, so the delimiter has three. Below, a backtick at either end
    // would merge with the delimiter, so a space is put on both sides.
    EXPECT_EQ(md::inlineCode("a ``b`` c"), "```a ``b`` c```");
    EXPECT_EQ(md::inlineCode("`x"), "`` `x ``");
    EXPECT_EQ(md::inlineCode("x`"), "`` x` ``");
}

// Length and character are both returned because a fence is closed only by the same character, at
// least as many times. A backtick after the opening run rules out a backtick fence but not a tilde
// one.
TEST(MarkdownTranscript, OpensFence) {
    using Fence = std::optional<std::pair<int, QChar>>;
    const struct {
        QString line;
        Fence expected;
    } cases[] = {
        {"```", std::make_pair(3, QChar('`'))},
        {"   ````python", std::make_pair(4, QChar('`'))},
        {"    ```", std::nullopt},
        {"``", std::nullopt},
        {"``` a`b", std::nullopt},
        {"~~~ a`b", std::make_pair(3, QChar('~'))},
        {"~~~~~", std::make_pair(5, QChar('~'))},
        {"\t```", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(md::opensFence(c.line), c.expected) << c.line.toStdString();
}

TEST(MarkdownTranscript, DemoteHeadings) {
    // Markdown has six heading levels, so four plus two gives six and five plus two stays at six.
    // Lines inside a fence are code and keep their "#"; a fence of four is not closed by three,
    // and one that is never closed runs to the end of the text.
    const struct {
        QString text;
        int levels;
        QString expected;
    } cases[] = {
        {"# Title\r\ntext\n## Part", 2, "### Title\ntext\n#### Part"},
        {"#### Four\n##### Five\n###### Six", 2, "###### Four\n###### Five\n###### Six"},
        {"####### seven", 2, "####### seven"},
        {"   # three spaces\n    # four spaces", 3, "   #### three spaces\n    # four spaces"},
        {"#\n#tag\n#\tTab", 2, "###\n#tag\n###\tTab"},
        {"```\n# code\n```\n# after", 2, "```\n# code\n```\n### after"},
        {"````\n# code\n```\n# still code\n`````\n# after", 2,
         "````\n# code\n```\n# still code\n`````\n### after"},
        {"~~~\n# code\n```\n~~~\n# after", 2, "~~~\n# code\n```\n~~~\n### after"},
        {"``` a`b\n# not a fence above", 2, "``` a`b\n### not a fence above"},
        {"# before\n```\n# never closed\n# still inside", 2,
         "### before\n```\n# never closed\n# still inside"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(md::demoteHeadings(c.text, c.levels), c.expected) << c.text.toStdString();
    }
}

TEST(MarkdownTranscript, TrimNewlines) {
    // The flag adds trimming at the start. Here the end reads as line feed, CR LF pair, carriage
    // return: the last goes, and the pair then stops the trimming.
    EXPECT_EQ(md::trimNewlines("\n\rtext\n\r\n\r", false), "\n\rtext\n\r\n");
    EXPECT_EQ(md::trimNewlines("\n\rtext\n\n", true), "text");
    // A carriage return and line feed pair is one character and no line end: it stops the trimming.
    EXPECT_EQ(md::trimNewlines("text\r\n", true), "text\r\n");
    EXPECT_EQ(md::trimNewlines("text\r\n\n", false), "text\r\n");
    EXPECT_EQ(md::trimNewlines("\n\r\ntext", true), "\r\ntext");
    EXPECT_EQ(md::trimNewlines("\n\r", true), "");
}

TEST(MarkdownTranscript, ActivityMarkdown) {
    AssistActivity activity;
    activity.queries = {query("thinking", std::nullopt, "hidden")};
    EXPECT_EQ(md::activityMarkdown(activity, false), "");
    EXPECT_EQ(md::activityMarkdown(activity, true), "Asked the database:\n\n- \u00B7 hidden");

    // A statement whose only line break comes as a carriage return and line feed stays inline.
    activity.queries = {query("incomplete", "select 1\r\n")};
    EXPECT_EQ(md::activityMarkdown(activity, false),
              "Asked the database:\n\n- ? `select 1` (completion not recorded)");

    activity.queries = {query("running")};
    activity.reasoning = "Because.";
    // The reasoning appears although the flag is off, so the flag governs only the "thinking"
    // steps. A query without a statement still gets its line, with empty code marks.
    EXPECT_EQ(md::activityMarkdown(activity, false),
              "Asked the database:\n\n- \u2026 `` (running)\n\n#### Thinking\n\nBecause.");

    activity.queries = {};
    EXPECT_EQ(md::activityMarkdown(activity, false), "#### Thinking\n\nBecause.");
}

TEST(MarkdownTranscript, EnabledSwitch) {
    // Only the listed words for off, in any case, turn the export off; unset, empty or unknown
    // values leave it on. Spaces and tabs around the word are ignored but a line feed is not, so
    // "off\n" counts as on.
    const struct {
        std::optional<QByteArray> value;
        bool on;
    } cases[] = {
        {std::nullopt, true}, {"", true},   {"on", true},  {"off\n", true},  {" off\t", false},
        {"OFF", false},       {"0", false}, {"No", false}, {"false", false}, {"nope", true},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that each value lasts for one round only.
        test::ScopedVariable variable("QUENMAR_MARKDOWN_TRANSCRIPT", c.value);
        EXPECT_EQ(md::enabled(), c.on) << c.value.value_or("(unset)").toStdString();
    }
}

}  // namespace
}  // namespace quenmar
