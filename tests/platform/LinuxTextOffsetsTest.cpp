#include "platform/linux/TextOffsets.h"

#include <gtest/gtest.h>

#include <climits>

using namespace quenmar::platform;

namespace {

// "Café 😀 naïve: " — an accented letter, a character outside the basic plane (two UTF-16 units, one code
// point, four UTF-8 bytes) and another accent before the position that matters.
const QString kText = QStringLiteral("Caf\u00e9 \U0001F600 na\u00efve: hello");

TEST(TextOffsets, CodePointsAndUtf16UnitsConvertBothWays) {
    struct Case {
        std::int64_t codePoints;
        std::int64_t utf16;
    };
    const Case cases[] = {{0, 0}, {4, 4}, {5, 5}, {6, 7}, {7, 8}, {15, 16}, {20, 21}};
    for (const Case& c : cases) {
        EXPECT_EQ(utf16OffsetFromCodePoints(kText, c.codePoints), c.utf16) << c.codePoints;
        EXPECT_EQ(codePointsFromUtf16Offset(kText, c.utf16), c.codePoints) << c.utf16;
    }
}

TEST(TextOffsets, OffsetsPastTheEndCountOneUnitEach) {
    const QString text = QStringLiteral("a\U0001F600");
    EXPECT_EQ(utf16OffsetFromCodePoints(text, 4), 5);
    EXPECT_EQ(codePointsFromUtf16Offset(text, 5), 4);
    // Half a surrogate pair counts as the whole character.
    EXPECT_EQ(codePointsFromUtf16Offset(text, 2), 2);
}

TEST(TextOffsets, ToolkitUnitsAndInsertionLengths) {
    EXPECT_EQ(textUnitForToolkit(u"Qt"), TextUnit::utf16);
    EXPECT_EQ(textUnitForToolkit(u"gtk"), TextUnit::codePoint);
    EXPECT_EQ(textUnitForToolkit(u"Gecko"), TextUnit::codePoint);
    EXPECT_EQ(textUnitForToolkit(u""), TextUnit::codePoint);

    const QString insert = QStringLiteral("X\U0001F600\u00e9");
    EXPECT_EQ(insertionLength(insert, TextUnit::codePoint), 7);  // UTF-8 bytes: 1 + 4 + 2
    EXPECT_EQ(insertionLength(insert, TextUnit::utf16), 4);
    EXPECT_EQ(offsetLength(insert, TextUnit::codePoint), 3);
    EXPECT_EQ(offsetLength(insert, TextUnit::utf16), 4);
}

TEST(TextOffsets, WrittenTextMatchesWhatTheToolkitStoredInItsLineBreakForm) {
    EXPECT_TRUE(sameTextAsWritten(u"a\nb\nc", u"a\r\nb\rc"));
    EXPECT_TRUE(sameTextAsWritten(u"a\u2029b", u"a\nb"));
    EXPECT_TRUE(sameTextAsWritten(u"\U0001F600", u"\U0001F600"));
    EXPECT_FALSE(sameTextAsWritten(u"ab", u"a\nb"));
    EXPECT_FALSE(sameTextAsWritten(u"a\n\nb", u"a\r\nb"));
    EXPECT_FALSE(sameTextAsWritten(u"cut", QStringLiteral("cut") + QChar(0) + QStringLiteral("here")));
}

// Numbers another application reports: only a selection inside its text is used, and the arithmetic on
// them cannot overflow.
TEST(TextOffsets, ASelectionIsUsableOnlyInsideTheText) {
    struct Case {
        std::int64_t start, end, count;
        std::optional<ToolkitRange> usable;
    };
    const Case cases[] = {
        {2, 5, 10, ToolkitRange{2, 5}}, {5, 2, 10, ToolkitRange{2, 5}},  // a selection made backwards
        {0, 0, 0, ToolkitRange{0, 0}},  {10, 10, 10, ToolkitRange{10, 10}},
        {0, INT_MAX, 0, std::nullopt},  {INT_MAX, INT_MIN, 3, std::nullopt},
        {-5, 2, 10, std::nullopt},      {1, 11, 10, std::nullopt},
        {11, 11, 10, std::nullopt},     {-1, -1, 10, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(usableSelection(c.start, c.end, c.count), c.usable)
            << c.start << ", " << c.end << " of " << c.count;
    }
}

}  // namespace
