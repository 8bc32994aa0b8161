#include "common/Graphemes.h"

#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

TEST(Graphemes, CountsAndCutsUserPerceivedCharacters) {
    const QString accented = QStringLiteral("e\u0301");            // two code points, one character
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");   // two regional indicators
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");  // an emoji with its skin tone
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");  // joined by ZWJ
    struct Case {
        const char* name;
        QString text;
        std::int64_t count;
        std::int64_t taken;
        QString leading;
    };
    const Case cases[] = {
        {"empty", "", 0, 3, ""},
        {"ASCII", "one   two\n three", 16, 3, "one"},
        {"fewer than asked: all of it", "ab", 2, 5, "ab"},
        {"none asked", "ab", 2, 0, ""},
        {"fewer than none asked", "ab", 2, -1, ""},
        {"a combining accent", accented + "t\u00e9", 3, 1, accented},
        {"an emoji with its tone and an accent", thumb + accented, 2, 1, thumb},
        {"a flag", flag + flag + "a", 3, 2, flag + flag},
        {"a family joined by zero-width joiners", family + "!", 2, 1, family},
        {"CR LF is one character", "\r\nx", 2, 1, "\r\n"},
        {"a surrogate pair is one", "a\U0001F600b", 3, 2, "a\U0001F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(characterCount(c.text), c.count);
        EXPECT_EQ(leadingCharacters(c.text, c.taken), c.leading);
    }
}

}  // namespace
}  // namespace quenmar
