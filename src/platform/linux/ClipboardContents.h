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

using Bytes = std::vector<unsigned char>;

struct ClipboardContents {
    std::vector<std::pair<std::string, Bytes>> data;
    std::vector<std::string> promised;
    // Promised types answered for but not offered in the list of targets: only a reader that names one gets
    // it.
    std::vector<std::string> unlisted;

    bool empty() const { return data.empty() && promised.empty() && unlisted.empty(); }
};

// The hand-over to the keeper program: eager data only.
std::string encodeClipboardContents(const ClipboardContents& contents);
// Nothing when the bytes are not one complete encoding.
std::optional<ClipboardContents> decodeClipboardContents(std::string_view bytes);

}  // namespace quenmar::platform::x11
