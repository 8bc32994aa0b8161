#pragma once

// The hold's selection: where a process of ours that holds the person's contents in their place answers
// another process of ours that asks for them (Pasteboard::offerHeldContents, heldContentsElsewhere). Its
// name, its one type, the answer while a paste is still awaited and the encoding of the contents, written
// once for every side: the pasteboard, the clipboard hold and the clipboard keeper program. Plain C++ without
// Qt, since the keeper has none.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenmar::platform::hold_selection {

// A selection of our own, which no clipboard manager watches and the X server drops with its owner.
inline constexpr char kSelection[] = "_QUENMAR_CLIPBOARD_HOLD";
// The one type it answers.
inline constexpr char kType[] = "application/x-quenmar-held-contents";
// What a hold answers while its paste is still awaited, in place of the person's contents: exactly these
// bytes, which no encoding of contents is.
inline constexpr std::string_view kAwaitedAnswer = "QHW1";

// The encoding of the person's contents: "QHC1", the number of items, and per item the number of its types,
// then per type its name (UTF-8) and its data, each a block: its length and its bytes, a length of
// 0xFFFFFFFF standing for a null block (no bytes, told apart from empty ones). Numbers are 32 bits,
// big-endian. It is the layout QDataStream gives these numbers and byte arrays, which wrote it first.
inline constexpr std::string_view kContentsMagic = "QHC1";
// The most items, and types in one item, a decoding takes.
inline constexpr std::uint32_t kMostItems = 1024;
inline constexpr std::uint32_t kMostTypes = 4096;

// A block's bytes; nothing for a null block.
using Block = std::optional<std::string_view>;
struct HeldType {
    Block name;
    Block data;
};
using HeldItem = std::vector<HeldType>;

namespace detail {

inline constexpr std::uint32_t kNullBlock = 0xFFFFFFFFu;

inline void putNumber(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

inline void putBlock(std::string& out, const Block& block) {
    if (!block) {
        putNumber(out, kNullBlock);
        return;
    }
    putNumber(out, std::uint32_t(block->size()));
    out += *block;
}

inline bool takeNumber(std::string_view& in, std::uint32_t& value) {
    if (in.size() < 4) return false;
    value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(in[i]);
    in.remove_prefix(4);
    return true;
}

inline bool takeBlock(std::string_view& in, Block& block) {
    std::uint32_t size = 0;
    if (!takeNumber(in, size)) return false;
    if (size == kNullBlock) {
        block.reset();
        return true;
    }
    if (size > in.size()) return false;
    block = in.substr(0, size);
    in.remove_prefix(size);
    return true;
}

}  // namespace detail

inline std::string encode(const std::vector<HeldItem>& items) {
    std::string out(kContentsMagic);
    detail::putNumber(out, std::uint32_t(items.size()));
    for (const HeldItem& item : items) {
        detail::putNumber(out, std::uint32_t(item.size()));
        for (const HeldType& type : item) {
            detail::putBlock(out, type.name);
            detail::putBlock(out, type.data);
        }
    }
    return out;
}

// The items, their blocks viewing `bytes`; nothing when the bytes are not one whole encoding (another
// process wrote them: every length is checked against what is left before anything is taken).
inline std::optional<std::vector<HeldItem>> decode(std::string_view bytes) {
    std::uint32_t items = 0;
    if (bytes.substr(0, kContentsMagic.size()) != kContentsMagic) return std::nullopt;
    bytes.remove_prefix(kContentsMagic.size());
    if (!detail::takeNumber(bytes, items) || items > kMostItems) return std::nullopt;
    std::vector<HeldItem> decoded;
    for (std::uint32_t i = 0; i < items; ++i) {
        std::uint32_t types = 0;
        if (!detail::takeNumber(bytes, types) || types > kMostTypes) return std::nullopt;
        HeldItem& item = decoded.emplace_back();
        for (std::uint32_t t = 0; t < types; ++t) {
            HeldType& type = item.emplace_back();
            if (!detail::takeBlock(bytes, type.name) || !detail::takeBlock(bytes, type.data))
                return std::nullopt;
        }
    }
    if (!bytes.empty()) return std::nullopt;
    return decoded;
}

}  // namespace quenmar::platform::hold_selection
