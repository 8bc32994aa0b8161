#include "common/RawValues.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

enum class Shade { light, darkBlue, dim };
constexpr RawValueTable<Shade, 3> rawValueTable(Shade) {
    return {{{Shade::light, "light"}, {Shade::darkBlue, "dark-blue"}, {Shade::dim, "dim"}}};
}

TEST(RawValues, TextsRoundTripExactlyInDeclarationOrder) {
    EXPECT_EQ(allCases<Shade>(), (std::array{Shade::light, Shade::darkBlue, Shade::dim}));
    for (Shade shade : allCases<Shade>()) EXPECT_EQ(fromRawValue<Shade>(rawValue(shade)), shade);
    EXPECT_EQ(rawValue(Shade::darkBlue), QStringLiteral("dark-blue"));
    for (const char* other : {"Light", "darkBlue", "dark-blue ", ""}) {
        EXPECT_EQ(fromRawValue<Shade>(QString::fromLatin1(other)), std::nullopt) << other;
    }
    EXPECT_EQ(rawValue(static_cast<Shade>(7)), QString());
}

// Tables the build refuses wherever they are used. Each is checked here directly, since using it would
// stop the build.
enum class Added { first, second, third };
constexpr RawValueTable<Added, 2> rawValueTable(Added) {
    return {{{Added::first, "first"}, {Added::second, "second"}}};
}
static_assert(!rawValueTableCoversEveryCase<Added>(), "a case missing from the table is caught");

enum class Swapped { first, second };
constexpr RawValueTable<Swapped, 2> rawValueTable(Swapped) {
    return {{{Swapped::second, "second"}, {Swapped::first, "first"}}};
}
static_assert(!rawValueTableCoversEveryCase<Swapped>(), "a table out of declaration order is caught");

enum class Twice { first, second };
constexpr RawValueTable<Twice, 2> rawValueTable(Twice) {
    return {{{Twice::first, "same"}, {Twice::second, "same"}}};
}
static_assert(rawValueTableCoversEveryCase<Twice>() && !rawValueTextsAreDistinct<Twice>(),
              "a text used twice is caught");

struct Holder {
    enum class Nested { a, b };
};
constexpr RawValueTable<Holder::Nested, 2> rawValueTable(Holder::Nested) {
    return {{{Holder::Nested::a, "a"}, {Holder::Nested::b, "b"}}};
}
static_assert(rawValueTableCoversEveryCase<Holder::Nested>(), "enumerations inside classes work too");

}  // namespace
}  // namespace quenmar
