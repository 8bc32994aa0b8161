/*
 * Flattens a clipboard hand-over into one byte string and rebuilds it, and packs held contents for
 * the hold selection. Encoding appends to a growing string; decoding shortens a view of the input
 * from the front, so each take function starts where the last one stopped. Nothing in the bytes
 * names a field, so both directions must go through the fields in the same order. The first take
 * that fails makes the decoder drop everything built so far.
 */
#include "platform/linux/ClipboardContents.h"

#include "platform/HoldSelectionProtocol.h"

namespace quenmar::platform::x11 {
namespace {

// With no field names in the layout, this prefix is all that tells a reader the bytes follow it.
constexpr std::string_view kMagic = "QCLIP3\n";

void putNumber(std::string& out, std::uint64_t value) {
    // Low byte first whatever the machine's own order: 258 is written as 02 01 and six zero bytes.
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void putBytes(std::string& out, std::string_view bytes) {
    putNumber(out, bytes.size());
    out += bytes;
}

bool takeNumber(std::string_view& in, std::uint64_t& value) {
    if (in.size() < 8) return false;
    value = 0;
    // Through unsigned char first: where char is signed, a byte of 0xff would widen to -1 and set
    // all the higher bits too.
    for (int i = 0; i < 8; ++i) value |= std::uint64_t(static_cast<unsigned char>(in[i])) << (8 * i);
    in.remove_prefix(8);
    return true;
}

bool takeBytes(std::string_view& in, std::string_view& bytes) {
    std::uint64_t size = 0;
    // The size is held against what is left after its own eight bytes, before anything is cut off.
    // The view handed back points into the input and lives no longer than it.
    if (!takeNumber(in, size) || size > in.size()) return false;
    bytes = in.substr(0, size);
    in.remove_prefix(size);
    return true;
}

// Eager data only: promised types are not encoded (their data must be made before the hand-over).
void putContents(std::string& out, const ClipboardContents& contents) {
    putNumber(out, contents.data.size());
    for (const auto& [type, bytes] : contents.data) {
        putBytes(out, type);
        putBytes(out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
}

bool takeContents(std::string_view& in, ClipboardContents& contents) {
    std::uint64_t count = 0;
    if (!takeNumber(in, count) || count > kMostKeeperTypes) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string_view type, bytes;
        if (!takeBytes(in, type) || !takeBytes(in, bytes)) return false;
        // Copied out of the input, so the decoded contents outlive the buffer they came from.
        contents.data.emplace_back(std::string(type), Bytes(bytes.begin(), bytes.end()));
    }
    return true;
}

}  // namespace

Bytes encodeHeldContents(const ClipboardContents& contents) {
    std::vector<hold_selection::HeldItem> items;
    // Without data the list stays empty, rather than holding one item with no types.
    if (!contents.data.empty()) {
        hold_selection::HeldItem& item = items.emplace_back();
        for (const auto& [type, bytes] : contents.data)
            item.push_back(
                {type, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())});
    }
    const std::string encoded = hold_selection::encode(items);
    return Bytes(encoded.begin(), encoded.end());
}

// Checks no limits: a caller that exceeds them gets bytes the decoder refuses.
std::string encodeKeeperHandOver(const KeeperHandOver& handOver) {
    std::string out(kMagic);
    putContents(out, handOver.now);
    putNumber(out, handOver.later ? 1 : 0);
    if (handOver.later) {
        putNumber(out, handOver.later->afterMs);
        putContents(out, handOver.later->contents);
    }
    putNumber(out, handOver.watchMs);
    putNumber(out, handOver.reached.size());
    for (const XClient& client : handOver.reached) {
        putNumber(out, client.base);
        // Through 32 bits, so a negative number is not sign-extended: -1 becomes 0xffffffff, which
        // the decoder refuses as above 0x7fffffff.
        putNumber(out, std::uint64_t(std::uint32_t(client.pid)));
    }
    putNumber(out, handOver.ours.size());
    for (const Bytes& text : handOver.ours)
        putBytes(out, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    putNumber(out, std::uint64_t(std::uint32_t(handOver.target)));
    return out;
}

std::optional<KeeperHandOver> decodeKeeperHandOver(std::string_view in) {
    // Input shorter than the prefix gives a shorter piece, which compares unequal.
    if (in.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    in.remove_prefix(kMagic.size());
    KeeperHandOver handOver;
    if (!takeContents(in, handOver.now)) return std::nullopt;
    std::uint64_t hasLater = 0;
    if (!takeNumber(in, hasLater) || hasLater > 1) return std::nullopt;
    if (hasLater == 1) {
        KeeperHandOver::Later later;
        if (!takeNumber(in, later.afterMs) || later.afterMs > kLongestKeeperWaitMs ||
            !takeContents(in, later.contents))
            return std::nullopt;
        handOver.later = std::move(later);
    }
    std::uint64_t reached = 0;
    if (!takeNumber(in, handOver.watchMs) || handOver.watchMs > kLongestKeeperWaitMs ||
        !takeNumber(in, reached) || reached > kMostKeeperReached)
        return std::nullopt;
    for (std::uint64_t i = 0; i < reached; ++i) {
        std::uint64_t base = 0, pid = 0;
        // The bound is the largest int, so the cast below keeps the value.
        if (!takeNumber(in, base) || !takeNumber(in, pid) || pid > 0x7fffffff) return std::nullopt;
        handOver.reached.push_back({static_cast<unsigned long>(base), int(pid)});
    }
    std::uint64_t texts = 0, target = 0;
    if (!takeNumber(in, texts) || texts > kMostKeeperTexts) return std::nullopt;
    for (std::uint64_t i = 0; i < texts; ++i) {
        std::string_view text;
        if (!takeBytes(in, text)) return std::nullopt;
        handOver.ours.emplace_back(text.begin(), text.end());
    }
    if (!takeNumber(in, target) || target > 0x7fffffff) return std::nullopt;
    handOver.target = int(target);
    if (!in.empty()) return std::nullopt;
    return handOver;
}

}  // namespace quenmar::platform::x11
