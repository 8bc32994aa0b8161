/*
 * Compares the sentences and tones built for the assist window with complete expected values, so a
 * changed word, stop or digit grouping fails a test. No window is made here: each test hands plain
 * values to a text function and checks what comes back. The larger tests are tables, where a local
 * struct holds the input and the expected result and one loop runs the rows. Small lambdas build
 * the inputs and fix the fields that a table does not vary. Nothing is carried from one test to
 * another except the constant locale.
 */
#include "app/assistwindow/AssistWindowTexts.h"

#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

namespace texts = AssistWindowTexts;

// Passed in explicitly so that thousands are grouped with commas (1234 reads 1,234) whatever the
// default locale of the machine is.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// One value takes the singular, two take the plural, and an empty list gets a sentence of its own
// instead of "Replaced 0 values". The note about the document and the clipboard follows in all
// three.
TEST(AssistWindowTexts, SanitizedStatusCountsValues) {
    EXPECT_EQ(texts::sanitizedStatus({"EMAIL_1"}),
              "Replaced 1 value: EMAIL_1. Your document and clipboard are unchanged.");
    EXPECT_EQ(texts::sanitizedStatus({"EMAIL_1", "PHONE_1"}),
              "Replaced 2 values: EMAIL_1, PHONE_1. Your document and clipboard are unchanged.");
    EXPECT_EQ(texts::sanitizedStatus({}),
              "Nothing in the selection needed redacting. Your document and clipboard are unchanged.");
}

TEST(AssistWindowTexts, ResultStatus) {
    // The model is the same in each row because the plain sentence quotes it; the arguments are
    // just the fields that decide which sentence is chosen.
    const auto result = [](AssistTask task, QStringList warnings, std::optional<QString> language,
                           qint64 omitted) {
        AssistResult r;
        r.task = task;
        r.model = "llama3";
        r.warnings = warnings;
        r.targetLanguageName = language;
        r.omittedCharacters = omitted;
        return r;
    };
    struct Case {
        const char* name;
        AssistResult result;
        ui::StatusText expected;
    };
    const QString generated = "Generated with llama3. Nothing was changed in your document.";
    // The rows fix an order of precedence: a translation with a known language, then warnings,
    // then the plain sentence with its omission note. The third row has both warnings and 1234
    // omitted characters, and the warnings alone are shown, joined by a blank, in orange. The last
    // two rows differ only in the language name, which is what silences the warnings.
    const Case cases[] = {
        {"plain", result(AssistTask::explain, {}, {}, 0), {generated, ui::Tone::secondary}},
        {"omitted characters are grouped",
         result(AssistTask::explain, {}, {}, 1234),
         {generated + " 1,234 characters from the middle of the selection were not sent.",
          ui::Tone::secondary}},
        {"warnings replace the omission note",
         result(AssistTask::draftReply, {"Long selection.", "Cut."}, {}, 1234),
         {"Long selection. Cut.", ui::Tone::orange}},
        {"a translation names its language over warnings",
         result(AssistTask::translate, {"Long selection."}, "Spanish", 0),
         {"Translated to Spanish. Nothing in your document has changed.", ui::Tone::secondary}},
        {"a translation to an unknown language keeps the warnings",
         result(AssistTask::translate, {"Long selection."}, {}, 0),
         {"Long selection.", ui::Tone::orange}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts::resultStatus(c.result, kEnglish), c.expected);
    }
}

TEST(AssistWindowTexts, ErrorStatusIsOneLineCutAtASentence) {
    // The three parts put full stops at characters 90 and 170 of 300. With a limit of 160 the
    // second stop is out of reach, so the expected cut is at 90.
    const QString first = QString(89, 'a') + ".";   // a sentence ending at character 90
    const QString second = QString(79, 'b') + ".";  // ending at character 170
    const QString third = QString(130, 'c');
    // Guards the arithmetic of the input: if a part changed its length, the stops would no longer
    // lie on either side of the limit.
    ASSERT_EQ((first + second + third).size(), 300);
    struct Case {
        const char* name;
        QString message;
        QString expected;
    };
    const QString noStop = QString(300, 'x');
    // 139 letters and a stop are exactly the length that fits, so this row catches a limit that is
    // off by one.
    const QString exactly140 = QString(139, 'y') + ".";
    // An emoji of two UTF-16 units, and a family of seven joined ones, count as one character each.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString family =
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    // In the two emoji rows 139 letters and one symbol make 140 characters, so the symbol is the
    // last one kept and the 20 letters after it go. Counting UTF-16 units instead would put the
    // cut inside the symbol and leave half of a surrogate pair.
    const Case cases[] = {
        {"cut after the last full stop within 160", first + second + third, first},
        {"no full stop: the first 140 characters", noStop, QString(140, 'x')},
        {"exactly 140 stays whole", exactly140, exactly140},
        {"line feeds become blanks, ends trimmed", "\n  Could not\nread it.  \n", "Could not read it."},
        {"an emoji is never split", QString(139, 'z') + emoji + QString(20, 'z'), QString(139, 'z') + emoji},
        {"joined emoji count as one", QString(139, 'z') + family + QString(20, 'z'),
         QString(139, 'z') + family},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts::errorStatus(c.message), c.expected);
    }
}

TEST(AssistWindowTexts, ContextLine) {
    // The fraction and the percentage are given separately, and the expected texts show the
    // percentage. The used tokens stay at 40000 because only the tool tip at the end of the test
    // names them.
    const auto context = [](double fraction, qint64 percent, qint64 remaining, QString state) {
        AssistContext c;
        c.fraction = fraction;
        c.percent = percent;
        c.used = 40000;
        c.remaining = remaining;
        c.state = state;
        return c;
    };
    struct Case {
        const char* name;
        AssistContext context;
        ui::StatusText expected;
    };
    // The token sentence needs a remaining count above zero: 12345 is named, 0 and -5 are not. The
    // state "full" leaves it out even with 800 left, while "compact" keeps it and puts its own
    // advice after it. States are compared with their case, so "Full" gets the ordinary sentence
    // and tone.
    const Case cases[] = {
        {"ordinary, grouped tokens",
         context(0.62, 62, 12345, "ok"),
         {"Context 62% used. 12,345 tokens left.", ui::Tone::secondary}},
        {"nothing left drops the tokens",
         context(0.62, 62, 0, "ok"),
         {"Context 62% used.", ui::Tone::secondary}},
        {"below zero too", context(0.62, 62, -5, "ok"), {"Context 62% used.", ui::Tone::secondary}},
        {"the percentage is never grouped",
         context(12.5, 1250, 0, "ok"),
         {"Context 1250% used.", ui::Tone::secondary}},
        {"full never names tokens",
         context(0.97, 97, 800, "full"),
         {"Context 97% used. Your next question will try to make room by summarizing older turns. Save the "
          "transcript to keep the full detail.",
          ui::Tone::orange}},
        {"compact",
         context(0.8, 80, 900, "compact"),
         {"Context 80% used. 900 tokens left. Earlier turns will be summarized on your next question; your "
          "selection is not.",
          ui::Tone::orange}},
        {"compact without tokens",
         context(0.8, 80, 0, "compact"),
         {"Context 80% used. Earlier turns will be summarized on your next question; your selection is not.",
          ui::Tone::orange}},
        {"another case is an ordinary state",
         context(0.97, 97, 800, "Full"),
         {"Context 97% used. 800 tokens left.", ui::Tone::secondary}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts::contextLine(c.context, kEnglish), c.expected);
    }

    AssistContext described = context(0.62, 62, 12345, "ok");
    // Without a window text there is no tool tip at all, not an empty one. The same context gets
    // its tool tip as soon as the window text is set.
    EXPECT_EQ(texts::contextToolTip(described, kEnglish), std::nullopt);
    described.window = "128K";
    EXPECT_EQ(texts::contextToolTip(described, kEnglish),
              "Window: 128K, 40,000 tokens used, 12,345 left.\n\nYour selection is never summarized — each "
              "question "
              "is given the part of it that question is about. It is the conversation that gets compacted.");
}

TEST(AssistWindowTexts, ReasoningKeepsTwelveLines) {
    // Each line carries leading blanks and a trailing tab, so the comparisons with "step 1" and
    // "step 12" also show that lines are trimmed.
    const auto lines = [](int count) {
        QStringList all;
        for (int i = 1; i <= count; ++i) all.append(QString("  step %1\t").arg(i));
        return all;
    };
    // Joined with two line feeds, the twelve steps have eleven empty lines between them. If those
    // counted, the limit would be passed and a "more lines" note would appear.
    const QStringList twelve = texts::reasoningLines(lines(12).join("\n\n")).split('\n');
    ASSERT_EQ(twelve.size(), 12);
    EXPECT_EQ(twelve.first(), "step 1");
    EXPECT_EQ(twelve.last(), "step 12");
    // One line too many gives 13 lines again: twelve steps and the note that counts the rest.
    // Checking indexes 11 and 12 shows that the note is added after the twelfth step and does not
    // replace it.
    const QStringList thirteen = texts::reasoningLines(lines(13).join("\n")).split('\n');
    ASSERT_EQ(thirteen.size(), 13);
    EXPECT_EQ(thirteen[11], "step 12");
    EXPECT_EQ(thirteen[12], "… 1 more lines of reasoning");
    EXPECT_EQ(texts::reasoningLines(lines(15).join("\n")).split('\n').last(), "… 3 more lines of reasoning");
    // Blank lines do not count; line ends other than line feeds are kept inside a line.
    EXPECT_EQ(texts::reasoningLines("a\n \t \n\nb\r"), "a\nb\r");
}

TEST(AssistWindowTexts, ReopenNotes) {
    struct Case {
        QString text;
        bool reopen;
    };
    // The rows come in near pairs: the final full stop decides for the two "Reopened" notes, and
    // the closing request to attach or add something decides for the others. Ending in a full stop
    // is not enough, as "This conversation used report.pdf." shows.
    const Case cases[] = {
        {"Reopened.", true},
        {"Reopened", false},
        {"Reopened from History.", true},
        {"Reopened from History", false},
        {"Was reading pg orders. Attach it again to go on asking it.", true},
        {"This conversation used report.pdf. Add it again to go on asking about it.", true},
        {"This conversation used report.pdf.", false},
        {"", false},
    };
    // The text itself is printed on a failure, since these rows have no name to trace.
    for (const Case& c : cases) EXPECT_EQ(texts::isReopenNote(c.text), c.reopen) << c.text.toStdString();
}

}  // namespace
}  // namespace quenmar
