// A pane's read generation: only the newest read applies.

#include "app/extensions/core/RequestGeneration.h"

#include <gtest/gtest.h>

namespace quenmar::test::request_generation_test {
namespace {

TEST(RequestGeneration, OnlyTheNewestTokenApplies) {
    RequestGeneration reads;
    const auto first = reads.bump();
    const auto second = reads.bump();
    EXPECT_FALSE(reads.isCurrent(first));
    EXPECT_TRUE(reads.isCurrent(second));
    reads.bump();  // the pane was hidden
    EXPECT_FALSE(reads.isCurrent(second));
}

}  // namespace
}  // namespace quenmar::test::request_generation_test
