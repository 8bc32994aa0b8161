// The hold selection's encoding is written by hand for the keeper, which has no Qt; processes of ours wrote
// it with QDataStream first, and a null byte array (a type whose owner gave no bytes) is a block of its own
// there.
#include "platform/HoldSelectionProtocol.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace hold_selection = quenmar::platform::hold_selection;

namespace {

using hold_selection::Block;
using hold_selection::HeldItem;

// Keeps null and empty apart: QDataStream writes a null QByteArray as the length 0xFFFFFFFF with
// no bytes, and an empty one as the length 0.
QByteArray byteArray(const Block& block) {
    return block ? QByteArray(block->data(), qsizetype(block->size())) : QByteArray();
}

// The same items as QDataStream writes them.
std::string writtenByQDataStream(const std::vector<HeldItem>& items) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // A fixed version keeps the expected bytes the same under newer Qt releases.
    out.setVersion(QDataStream::Qt_6_0);
    // QDataStream writes big-endian by default, so this number comes out as the bytes "QHC1" that
    // the tests below spell out.
    out << quint32(0x51484331) << quint32(items.size());
    for (const HeldItem& item : items) {
        out << quint32(item.size());
        for (const auto& type : item) out << byteArray(type.name) << byteArray(type.data);
    }
    return bytes.toStdString();
}

// Four bytes, highest first, as in the encoding: number(5) is 00 00 00 05.
std::string number(std::uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

TEST(HoldSelectionProtocol, EncodesAsQDataStreamDidAndDecodesNullBlocksApart) {
    // Covers null data, a null name, an empty name and a byte that is not valid UTF-8. The item
    // without types sits in the middle, so a slip in reading it would shift the one after it.
    const std::vector<HeldItem> items = {
        {{"text/plain;charset=utf-8", "x"}, {"image/png", std::nullopt}, {std::nullopt, ""}, {"", "\xff"}},
        {},
        {{"application/x-empty", ""}}};
    const std::string encoded = hold_selection::encode(items);
    EXPECT_EQ(encoded, writtenByQDataStream(items));
    // The length is given because the literal holds zero bytes; without it the string would end
    // after "QHC1".
    EXPECT_EQ(hold_selection::encode({}), std::string("QHC1\0\0\0\0", 8));

    const auto decoded = hold_selection::decode(encoded);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Sizes are asserted first, since the loop below indexes both lists alike.
        ASSERT_EQ((*decoded)[i].size(), items[i].size()) << i;
        for (std::size_t t = 0; t < items[i].size(); ++t) {
            // Null stays null and empty stays empty: both compare as optionals.
            EXPECT_EQ((*decoded)[i][t].name, items[i][t].name) << i << "," << t;
            EXPECT_EQ((*decoded)[i][t].data, items[i][t].data) << i << "," << t;
        }
    }
}

TEST(HoldSelectionProtocol, RefusesWhatIsNotOneWholeEncoding) {
    const std::string whole = hold_selection::encode({{{"text/plain", "abc"}}});
    ASSERT_TRUE(hold_selection::decode(whole));
    // Every shorter beginning is tried, from no bytes at all to all but the last one.
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
        EXPECT_FALSE(hold_selection::decode(std::string_view(whole).substr(0, cut))) << "cut at " << cut;

    const std::string oneItem = "QHC1" + number(1);
    // Each entry breaks one rule. The last length, 0xFFFFFFFE, is one below the null mark and so
    // must count as a real length, far beyond the bytes left.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"bytes after the end", whole + "x"},
        {"another magic", std::string(hold_selection::kAwaitedAnswer) + number(0)},
        {"more items than taken", "QHC1" + number(hold_selection::kMostItems + 1)},
        {"more types than taken", oneItem + number(hold_selection::kMostTypes + 1)},
        {"a length beyond what is left", oneItem + number(1) + number(5) + "abc"},
        {"a length just short of a null block", oneItem + number(1) + number(0xFFFFFFFEu) + number(0)},
    };
    for (const auto& c : cases) EXPECT_FALSE(hold_selection::decode(c.bytes)) << c.what;
    // The most items and types are taken.
    std::string most = "QHC1" + number(hold_selection::kMostItems);
    // An item with no types is just its type count of 0.
    for (std::uint32_t i = 0; i < hold_selection::kMostItems; ++i) most += number(0);
    EXPECT_TRUE(hold_selection::decode(most));
    std::string mostTypes = oneItem + number(hold_selection::kMostTypes);
    // Each type is two empty blocks, name and data, so two zero lengths.
    for (std::uint32_t t = 0; t < hold_selection::kMostTypes; ++t) mostTypes += number(0) + number(0);
    EXPECT_TRUE(hold_selection::decode(mostTypes));
}

}  // namespace
