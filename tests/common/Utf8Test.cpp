#include "common/Utf8.h"

#include <QJsonArray>
#include <QJsonObject>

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

TEST(Utf8, JsonValuesKeepOnlyWholeSurrogatePairs) {
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString half = pair.left(1);
    const QString replaced(QChar::ReplacementCharacter);
    const QJsonObject given{
        {"text", half + "a" + pair},
        {"list", QJsonArray{1.5, true, QJsonValue(), pair.right(1), QJsonObject{{half, "b"}}}}};
    const QJsonObject expected{
        {"text", replaced + "a" + pair},
        {"list", QJsonArray{1.5, true, QJsonValue(), replaced, QJsonObject{{replaced, "b"}}}}};
    EXPECT_EQ(withPairedSurrogates(QJsonValue(given)), QJsonValue(expected));
    EXPECT_EQ(withPairedSurrogates(QJsonValue(7)), QJsonValue(7));
}

}  // namespace
}  // namespace quenmar
