#include "common/Utf8.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

TEST(Utf8, DecodingIsStrictAndKeepsOrDropsAByteOrderMark) {
    EXPECT_EQ(decodeUtf8("caf\xC3\xA9"), QStringLiteral("café"));
    EXPECT_EQ(decodeUtf8(""), QString());
    for (const char* bad : {"\xFF", "caf\xC3", "\xC0\xAF", "\xED\xA0\x80"}) {
        EXPECT_EQ(decodeUtf8(bad), std::nullopt) << bad;
        EXPECT_EQ(decodeUtf8(bad, ByteOrderMark::drop), std::nullopt) << bad;
    }
    EXPECT_EQ(decodeUtf8("\xEF\xBB\xBFx"), QString(QChar(0xFEFF)) + u'x');
    EXPECT_EQ(decodeUtf8("\xEF\xBB\xBFx", ByteOrderMark::drop), QStringLiteral("x"));
}

TEST(Utf8, EncodingWritesUnpairedSurrogatesAsReplacementCharacters) {
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");  // one emoji, two UTF-16 units
    EXPECT_EQ(encodeUtf8(pair), QByteArray("\xF0\x9F\x98\x80"));
    EXPECT_EQ(encodeUtf8(pair.left(1) + u'a'), QByteArray("\xEF\xBF\xBD"
                                                          "a"));
    EXPECT_EQ(encodeUtf8(u'a' + pair.right(1)), QByteArray("a\xEF\xBF\xBD"));
    EXPECT_EQ(encodeUtf8(pair.right(1) + pair.left(1)), QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD"));
}

}  // namespace
}  // namespace quenmar
