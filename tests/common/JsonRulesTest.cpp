#include "common/JsonRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

namespace quenmar {
namespace {

QJsonValue member(const char* json) {
    return QJsonDocument::fromJson(QByteArray("{\"v\":") + json + "}").object().value("v");
}

TEST(JsonRules, IntegersAreWholeNumbersThatFitSixtyFourBits) {
    const struct {
        const char* json;
        std::optional<qint64> integer;
    } cases[] = {
        {"3", 3},
        {"3.0", 3},
        {"1e2", 100},
        {"-0", 0},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        // Past 2^53 a written fraction is a double and loses the last digit; a plain integer does not.
        {"9007199254740993", 9007199254740993},
        {"9007199254740993.0", 9007199254740992},
        {"2.5", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"1e19", std::nullopt},
        {"\"3\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonInteger(member(c.json)), c.integer) << c.json;
}

TEST(JsonRules, StrictJsonRefusesWhatQtsParserLetsThrough) {
    const QByteArray refused[] = {
        QByteArray("{\"a\":\"x\0y\"}", 11),  // raw control characters inside a string
        "{\"a\":\"x\ny\"}",
        "{\"a\":\"x\ty\"}",
        "{\"a\":\"x\x1fy\"}",
        R"({"a":"\x41"})",  // escapes JSON does not have
        R"({"a":"\U0041"})",
        R"({"a":"\'"})",
        R"({"a":"\ud83d"})",  // unpaired surrogates
        R"({"a":"\ude00x"})",
        R"({"a":"\ud83d\u0041"})",
        R"({"a":.5})",  // numbers outside the grammar
        R"({"a":1.})",
        R"({"a":-.5})",
    };
    for (const QByteArray& bytes : refused) {
        EXPECT_FALSE(QJsonDocument::fromJson(bytes).isNull()) << "Qt's parser takes " << bytes.toStdString();
        EXPECT_FALSE(isStrictJson(bytes)) << bytes.toStdString();
        EXPECT_EQ(parseStrictJson(bytes), std::nullopt) << bytes.toStdString();
    }
}

TEST(JsonRules, StrictJsonTakesEveryStandardDocument) {
    const char* accepted[] = {
        "{}",
        " [ ] ",
        "\xEF\xBB\xBF{\"a\":1}",  // a byte-order mark, as Qt takes it
        "\r\n\t{ \"a\" : [1, -0, 0.5, -1.5e+3, 2E-2, 10e5, true, false, null, \"\"] }\n",
        R"({"a":"\"\\\/\b\f\n\r\t\u00e9\uD83D\uDE00"})",
        R"([{"a":{"b":[[],{}]}}, "café"])",
        R"({"a":"\u0000"})",  // an escaped NUL is a character like any other
    };
    for (const char* text : accepted) {
        EXPECT_TRUE(isStrictJson(text)) << text;
        const std::optional<QJsonValue> value = parseStrictJson(text);
        ASSERT_TRUE(value) << text;
        const QJsonDocument qt = QJsonDocument::fromJson(text);
        EXPECT_EQ(*value, qt.isArray() ? QJsonValue(qt.array()) : QJsonValue(qt.object())) << text;
    }
}

TEST(JsonRules, StrictJsonRefusesWhatQtRefusesToo) {
    const QByteArray refused[] = {
        "",
        " ",
        "nothing",
        "{",
        "{\"a\":1,}",
        "[1,]",
        "{\"a\" 1}",
        "{a:1}",
        "{\"a\":01}",
        "{\"a\":+1}",
        "{\"a\":1e}",
        "{\"a\":tru}",
        "{\"a\":1} x",
        "{} {}",
        "\"text\"",
        "1",
        "{\"a\":\"x}",
        QByteArray("{}\0", 3),
        QByteArray(2000, '[') + QByteArray(2000, ']'),  // nesting beyond any parser's depth
    };
    for (const QByteArray& bytes : refused) {
        EXPECT_EQ(parseStrictJson(bytes), std::nullopt) << bytes.left(40).toStdString();
    }
}

}  // namespace
}  // namespace quenmar
