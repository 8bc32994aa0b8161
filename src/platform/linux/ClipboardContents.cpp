#include "platform/linux/ClipboardContents.h"

#include <cstring>

namespace quenmar::platform::x11 {
namespace {

constexpr std::string_view kMagic = "QCLIP1\n";

void putNumber(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

bool takeNumber(std::string_view& in, std::uint64_t& value) {
    if (in.size() < 8) return false;
    value = 0;
    for (int i = 0; i < 8; ++i) value |= std::uint64_t(static_cast<unsigned char>(in[i])) << (8 * i);
    in.remove_prefix(8);
    return true;
}

bool takeBytes(std::string_view& in, std::string_view& bytes) {
    std::uint64_t size = 0;
    if (!takeNumber(in, size) || size > in.size()) return false;
    bytes = in.substr(0, size);
    in.remove_prefix(size);
    return true;
}

}  // namespace

std::string encodeClipboardContents(const ClipboardContents& contents) {
    std::string out(kMagic);
    putNumber(out, contents.data.size());
    for (const auto& [type, bytes] : contents.data) {
        putNumber(out, type.size());
        out += type;
        putNumber(out, bytes.size());
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    return out;
}

std::optional<ClipboardContents> decodeClipboardContents(std::string_view in) {
    if (in.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    in.remove_prefix(kMagic.size());
    std::uint64_t count = 0;
    if (!takeNumber(in, count)) return std::nullopt;
    ClipboardContents contents;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string_view type, bytes;
        if (!takeBytes(in, type) || !takeBytes(in, bytes)) return std::nullopt;
        contents.data.emplace_back(std::string(type), Bytes(bytes.begin(), bytes.end()));
    }
    if (!in.empty()) return std::nullopt;
    return contents;
}

}  // namespace quenmar::platform::x11
