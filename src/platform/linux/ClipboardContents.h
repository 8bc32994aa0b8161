#pragma once

// What one owner of the X11 clipboard offers: data by type (MIME types and marker names, as the pasteboard
// names them) and types whose data is produced when a reader first asks. Plain C++ without Qt: the
// clipboard keeper program uses it too, and receives it over a socket in the encoding below.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenmar::platform::x11 {

// The pasteboard's type names the X11 side treats specially (same text as in platform/Pasteboard.h).
inline constexpr std::string_view kUtf8TextType = "text/plain;charset=utf-8";
inline constexpr std::string_view kPlainTextType = "text/plain";
inline constexpr std::string_view kConcealedType = "org.nspasteboard.ConcealedType";
inline constexpr std::string_view kTransientType = "org.nspasteboard.TransientType";
// Offered beside concealed contents: the marker clipboard managers on this desktop honour for contents
// they must neither show nor keep.
inline constexpr std::string_view kPasswordManagerHintType = "x-kde-passwordManagerHint";
// Offered beside it, "1": the marker a clipboard manager that ignores the one above honours for contents it
// must not keep in its history.
inline constexpr std::string_view kHiddenFromHistoryType = "application/x-copyq-hidden";

using Bytes = std::vector<unsigned char>;

struct ClipboardContents {
    std::vector<std::pair<std::string, Bytes>> data;
    std::vector<std::string> promised;

    bool empty() const { return data.empty() && promised.empty(); }
};

// Which X client's windows a key press or a click of the person's reached (see PersonsHand.h).
struct XClient {
    unsigned long base = 0;  // the client's resource base; 0: not known
    int pid = 0;             // its process; 0: not known
    friend bool operator==(const XClient&, const XClient&) = default;
};

// What the keeper program is handed when a program ends: the contents to serve now (eager data only);
// where a late paste may still take them, what takes their place `afterMs` later unless the person copied
// meanwhile (empty contents: the clipboard is left to nobody then); for how long after that a change nobody's
// hand made that is ours is put right (`watchMs`): the target's process (`target`) made it, or it holds one
// of `ours` (texts, besides the contents now); and the programs the person's hand reached since the operation
// began, before the keeper could see it.
struct KeeperHandOver {
    struct Later {
        ClipboardContents contents;
        std::uint64_t afterMs = 0;
    };
    ClipboardContents now;
    std::optional<Later> later;
    std::uint64_t watchMs = 0;
    std::vector<XClient> reached;
    std::vector<Bytes> ours;
    int target = 0;
};

// The longest a keeper waits before it puts the later contents in place; a hand-over asking for more is
// refused whole.
inline constexpr std::uint64_t kLongestKeeperWaitMs = 60'000;

// The most types one contents of a hand-over may carry (a program's own reads take at most 1024 targets);
// a hand-over with more is refused whole.
inline constexpr std::uint64_t kMostKeeperTypes = 4096;

// The most programs the person's hand reached, and the most texts of ours, that a hand-over names.
inline constexpr std::uint64_t kMostKeeperReached = 1024;
inline constexpr std::uint64_t kMostKeeperTexts = 16;

std::string encodeKeeperHandOver(const KeeperHandOver& handOver);

// The person's contents as a process of ours gives them to another that asks for them (the hold selection's
// encoding, platform/HoldSelectionProtocol.h), eager data only, as one item.
Bytes encodeHeldContents(const ClipboardContents& contents);
// Nothing when the bytes are not one complete encoding: a length beyond what is left, more than
// kMostKeeperTypes types, kMostKeeperReached programs or kMostKeeperTexts texts, a wait beyond
// kLongestKeeperWaitMs, or bytes after the end. Linear in the bytes.
std::optional<KeeperHandOver> decodeKeeperHandOver(std::string_view bytes);

}  // namespace quenmar::platform::x11
