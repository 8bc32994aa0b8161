/*
 * Pins the exact bytes that prettySorted returns for objects, arrays and bare strings. Each test
 * builds a Qt JSON value in memory and compares the whole output, so a change in indentation, key
 * order or escaping fails here. The tests share no state and can run in any order.
 */
#include "selection/JsonWriter.h"

#include "support/GTestQtPrinters.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using quenmar::JsonWriter::prettySorted;

TEST(JsonWriter, WritesThePlatformsPrettySortedForm) {
    // Keys are given as b before a, and z before y, so the expected text shows sorting at both
    // depths, while the array keeps its own order.
    const QJsonObject nested{{"b", QJsonArray{1, true, "x"}}, {"a", QJsonObject{{"z", -7}, {"y", false}}}};
    EXPECT_EQ(prettySorted(nested), QByteArray("{\n"
                                               "  \"a\" : {\n"
                                               "    \"y\" : false,\n"
                                               "    \"z\" : -7\n"
                                               "  },\n"
                                               "  \"b\" : [\n"
                                               "    1,\n"
                                               "    true,\n"
                                               "    \"x\"\n"
                                               "  ]\n"
                                               "}"));
}

TEST(JsonWriter, EmptyContainersKeepTheBlankLine) {
    EXPECT_EQ(prettySorted(QJsonArray()), QByteArray("[\n\n]"));
    EXPECT_EQ(prettySorted(QJsonObject()), QByteArray("{\n\n}"));
    // Nested empty containers keep the blank line too, with the closing bracket indented to the
    // depth of its key.
    EXPECT_EQ(prettySorted(QJsonObject{{"list", QJsonArray()}, {"map", QJsonObject()}}),
              QByteArray("{\n  \"list\" : [\n\n  ],\n  \"map\" : {\n\n  }\n}"));
}

TEST(JsonWriter, EscapesOnlyWhatJsonNeeds) {
    const struct {
        QString text;
        // Expected bytes under default options, where a slash is written as \/.
        const char* escaped;
        // Expected bytes with escapeSlashes off; only the a/b row differs from the default.
        const char* plainSlash;
    } cases[] = {
        {QStringLiteral("a/b"), R"("a\/b")", R"("a/b")"},
        {QStringLiteral("q\"b\\"), R"("q\"b\\")", R"("q\"b\\")"},
        {QStringLiteral("\b\f\n\r\t"), R"("\b\f\n\r\t")", R"("\b\f\n\r\t")"},
        {QString(QChar(0x01)) + QChar(0x1F) + QChar(0x0B) + QChar(0x7F), "\"\\u0001\\u001f\\u000b\x7f\"",
         "\"\\u0001\\u001f\\u000b\x7f\""},
        {QStringLiteral("caf\u00E9 \u2028 \U0001F600"), "\"caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80\"",
         "\"caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80\""},
        {QString(QChar(0xD83D)) + QLatin1Char('x'), "\"\xEF\xBF\xBDx\"", "\"\xEF\xBF\xBDx\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prettySorted(QJsonValue(c.text)), QByteArray(c.escaped));
        EXPECT_EQ(prettySorted(QJsonValue(c.text), {.escapeSlashes = false}), QByteArray(c.plainSlash));
    }
}

TEST(JsonWriter, SortsKeysByTheirBytesAndKeepsLargeIntegers) {
    // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992, so the value
    // must stay an integer throughout. By bytes, B (0x42) precedes a (0x61), and é (0xC3 0xA9)
    // comes last.
    const QJsonObject object{{"b", 1}, {"B", 2}, {"\u00E9", 3}, {"a", qint64(9007199254740993)}};
    EXPECT_EQ(
        prettySorted(object),
        QByteArray("{\n  \"B\" : 2,\n  \"a\" : 9007199254740993,\n  \"b\" : 1,\n  \"\xC3\xA9\" : 3\n}"));
}
