/*
 * Checks that a source is read from JSON only when both of its fields are strings, further members
 * being ignored, and that it writes back the same two fields and joins them into one key.
 */
#include "app/conversations/core/AssistSource.h"

#include "support/JsonFixtures.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::jsonObject;

TEST(AssistSource, BothKeysRequiredAndValueEquality) {
    EXPECT_EQ(AssistSource::fromJson(jsonObject(R"({"command":"es","name":"logs","extra":true})")),
              (AssistSource{"es", "logs"}));
    EXPECT_FALSE(AssistSource::fromJson(jsonObject(R"({"command":"es"})")));
    EXPECT_FALSE(AssistSource::fromJson(jsonObject(R"({"name":"logs"})")));
    // A number counts as a missing name; it is not turned into "3".
    EXPECT_FALSE(AssistSource::fromJson(jsonObject(R"({"command":"es","name":3})")));
    EXPECT_EQ((AssistSource{"pg", "orders"}).toJson(), jsonObject(R"({"command":"pg","name":"orders"})"));
    EXPECT_NE((AssistSource{"pg", "orders"}), (AssistSource{"mysql", "orders"}));
    EXPECT_EQ((AssistSource{"pg", "orders"}).key(), "pg:orders");
}

}  // namespace
}  // namespace quenmar
