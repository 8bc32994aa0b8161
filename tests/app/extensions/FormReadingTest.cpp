// How every member's form reads its number fields and its name and port: whole numbers, ports, time-outs,
// and the refusals they give.

#include "app/extensions/FormReading.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

namespace quenmar::test::form_reading_test {
namespace {

TEST(FormReading, WholeNumbers) {
    struct Case {
        QString text;
        std::optional<qint64> value;  // none: not a whole number
    };
    const Case cases[] = {
        {"0", 0},
        {"+7", 7},
        {"-7", -7},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", {}},
        {"-9223372036854775809", {}},
        {"", {}},
        {"+", {}},
        {"-", {}},
        {"+-1", {}},
        {" 1", {}},
        {"1 ", {}},
        {"1.0", {}},
        {"1e3", {}},
        {"\u0661", {}},  // an Arabic-Indic digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(readWholeNumber(c.text), c.value);
    }
}

TEST(FormReading, Ports) {
    struct Case {
        QString text;
        std::optional<qint64> port;  // none: refused
    };
    const Case cases[] = {
        {"", 5432},
        {"5433", 5433},
        {"+5433", 5433},
        {"1", 1},
        {"65535", 65535},
        {"5433x", {}},
        {"0", {}},
        {"-1", {}},
        {"65536", {}},
        {"9223372036854775808", {}},
        {"-9223372036854775808", {}},
        {"+", {}},
        {"5 433", {}},
        {" 5433", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parsePort(c.text, 5432), c.port);
    }
    EXPECT_EQ(portRule(3306), "The port is a whole number from 1 to 65535, or blank for 3306.");
}

TEST(FormReading, QueryTimeouts) {
    struct Case {
        QString text;
        QueryTimeoutReading reading;
    };
    const Case cases[] = {
        {"", {std::nullopt, true}},
        {"   ", {std::nullopt, true}},
        {" 30 ", {30, true}},
        {"+15", {15, true}},
        {"86400", {86400, true}},
        {"\t1\t", {1, true}},
        {"86401", {std::nullopt, false}},
        {"0", {std::nullopt, false}},
        {"-5", {std::nullopt, false}},
        {"1.5", {std::nullopt, false}},
        {"15s", {std::nullopt, false}},
        {"ten", {std::nullopt, false}},
        {"15\n", {std::nullopt, false}},
        {"99999999999999999999", {std::nullopt, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseQueryTimeout(c.text), c.reading);
    }
}

TEST(FormReading, NameThenPortWithTheMembersTrim) {
    const auto trim = [](const QString& text) { return text.trimmed(); };
    struct Case {
        QString name;
        QString port;
        std::optional<QString> refusal;  // none: read
        QString readName = {};
        qint64 readPort = 0;
    };
    const Case cases[] = {
        {" prod ", "", std::nullopt, "prod", 6379},
        {"prod", " 6380 ", std::nullopt, "prod", 6380},
        {"  ", "6380", "A connection needs a name."},
        // The name is refused first, whatever the port.
        {"", "x", "A connection needs a name."},
        {"prod", "x", "The port is a whole number from 1 to 65535, or blank for 6379."},
        {"prod", "65536", "The port is a whole number from 1 to 65535, or blank for 6379."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + "|" + c.port).toStdString());
        const Result<NameAndPort, QString> read =
            readNameAndPort(c.name, c.port, 6379, trim, "A connection needs a name.");
        if (c.refusal) {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error(), *c.refusal);
        } else {
            ASSERT_TRUE(read);
            EXPECT_EQ(read->name, c.readName);
            EXPECT_EQ(read->port, c.readPort);
        }
    }
}

TEST(FormReading, TimeOutsGiveSecondsOrTheRule) {
    const Result<std::optional<qint64>, QString> blank = readQueryTimeout(" ", "request timeout");
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank.value(), std::nullopt);
    const Result<std::optional<qint64>, QString> given = readQueryTimeout("45", "request timeout");
    ASSERT_TRUE(given);
    EXPECT_EQ(given.value(), 45);
    const Result<std::optional<qint64>, QString> refused = readQueryTimeout("0", "request timeout");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "The request timeout is a whole number of seconds from 1 to 86400, or blank for the default.");
}

}  // namespace
}  // namespace quenmar::test::form_reading_test
