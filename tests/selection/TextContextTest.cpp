/*
 * Pins how a text is cut by a range counted in UTF-16 units, and when two texts count as equal.
 * The cutting tests are tables in which nullopt means the range was refused, while an empty string
 * is a valid cut of nothing. All functions here work on plain values, so the tests need neither
 * desktop nor setup.
 */
#include "selection/TextContext.h"
#include "selection/TextMeasure.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quenmar;
using platform::AXTextRange;
using platform::kNotFound;

TEST(TextContext, SelectedTextCutsOnlyRangesInsideTheText) {
    const QString abc = QStringLiteral("abcdef");
    // {4, 3} would end at 7, past the 6 units, and is refused rather than shortened; {6, 0} sits
    // exactly at the end and is allowed. In the last row location plus length would overflow 64
    // bits, so the check can't rely on that sum.
    const struct {
        AXTextRange range;
        std::optional<QString> expected;
    } cases[] = {
        {{2, 3}, QStringLiteral("cde")},
        {{4, 3}, std::nullopt},
        {{kNotFound, 0}, std::nullopt},
        {{2, 0}, QString()},
        {{6, 0}, QString()},
        {{-1, 2}, std::nullopt},
        {{1, -1}, std::nullopt},
        {{1, std::numeric_limits<std::int64_t>::max()}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextContext::selectedText(abc, c.range), c.expected)
            << c.range.location << "," << c.range.length;
    }
}

TEST(TextContext, ContextCutFollowsLimitsAndRejectsImpossibleRanges) {
    const QString hundred = QString(100, QLatin1Char('b'));
    const QString text = hundred + QStringLiteral("SEL") + QString(30, QLatin1Char('a'));
    // The text has 100 + 3 + 30 units. Limits are upper bounds: 500 yields all 100 and 30 units,
    // while 2 and 4 keep the ones nearest the selection. A limit of 0 gives empty sides, a
    // negative one refuses the cut. {10, 5} ends at 15 in a text of 12 units, so it is refused
    // too.
    const struct {
        std::optional<QString> full;
        std::optional<AXTextRange> range;
        std::int64_t before, after;
        std::optional<std::pair<QString, QString>> expected;
    } cases[] = {
        {text, AXTextRange{100, 3}, 500, 500, std::pair{hundred, QString(30, QLatin1Char('a'))}},
        {text, AXTextRange{100, 3}, 2, 4, std::pair{QStringLiteral("bb"), QStringLiteral("aaaa")}},
        {text, AXTextRange{100, 3}, 0, 0, std::pair{QString(), QString()}},
        {QStringLiteral("hello world!"), AXTextRange{10, 5}, 500, 500, std::nullopt},
        {text, AXTextRange{kNotFound, 0}, 500, 500, std::nullopt},
        {text, AXTextRange{-1, 3}, 500, 500, std::nullopt},
        {text, AXTextRange{1, -3}, 500, 500, std::nullopt},
        {text, AXTextRange{100, 3}, -1, 500, std::nullopt},
        {text, AXTextRange{100, 3}, 500, -1, std::nullopt},
        {std::nullopt, AXTextRange{0, 1}, 500, 500, std::nullopt},
        {text, std::nullopt, 500, 500, std::nullopt},
        // A cut may split a surrogate pair: the units are taken as they are.
        {QStringLiteral("x\U0001F600y"), AXTextRange{2, 1}, 1, 1,
         std::pair{QString(QChar(0xD83D)), QStringLiteral("y")}},
    };
    for (const auto& c : cases) {
        const auto cut = extractContext(c.full, c.range, c.before, c.after);
        // Checked first, so that the expected pair is read only when there is one. A mismatch ends
        // the whole test, leaving later rows unchecked.
        ASSERT_EQ(cut.has_value(), c.expected.has_value());
        if (cut) {
            // In the surrogate row the range starts at unit 2, the second half of the emoji, so
            // the one unit before it is the lone first half, 0xD83D.
            EXPECT_EQ(cut->before, c.expected->first);
            EXPECT_EQ(cut->after, c.expected->second);
        }
    }
}

// Counting user-perceived characters is tested with its other cases in tests/common/GraphemesTest.cpp.

TEST(TextMeasure, CanonicallyEquivalentTextsAreEqual) {
    // One side has a single unit for the accented letter, the other "e" plus a combining accent,
    // so comparing units would call them different.
    EXPECT_TRUE(canonicallyEqual(QStringLiteral("caf\u00E9"), QStringLiteral("cafe\u0301")));
    EXPECT_TRUE(canonicallyEqual(QStringLiteral("same"), QStringLiteral("same")));
    EXPECT_FALSE(canonicallyEqual(QStringLiteral("cafe"), QStringLiteral("caf\u00E9")));
    // Compatibility forms are different texts.
    EXPECT_FALSE(canonicallyEqual(QStringLiteral("\uFB01"), QStringLiteral("fi")));
}
