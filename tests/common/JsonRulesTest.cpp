#include "common/JsonRules.h"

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

}  // namespace
}  // namespace quenmar
