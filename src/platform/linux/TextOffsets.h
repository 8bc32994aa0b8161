#pragma once

// Conversions between the offset units that accessibility toolkits use and the UTF-16 units callers expect.
// ATK-based toolkits (GTK 3, browsers, office suites) count offsets in Unicode code points and take insertion
// lengths in UTF-8 bytes; Qt counts both in UTF-16 units.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace quenmar::platform {

enum class TextUnit { codePoint, utf16 };

// The unit a toolkit counts text offsets in, from its accessibility toolkit name ("gtk", "Qt", "Gecko", ...).
TextUnit textUnitForToolkit(QStringView toolkitName);

// The UTF-16 offset of the code point offset `codePoints` in `text`. Offsets past the end count one unit
// each (the toolkit's text may have grown since it was read).
std::int64_t utf16OffsetFromCodePoints(QStringView text, std::int64_t codePoints);

// The number of code points in the first `utf16Units` units of `text` (a split surrogate pair counts whole).
std::int64_t codePointsFromUtf16Offset(QStringView text, std::int64_t utf16Units);

// The length of `text` in the unit a toolkit expects for offsets.
std::int64_t offsetLength(QStringView text, TextUnit unit);

// The length the toolkit expects for an insertion of `text`: UTF-8 bytes for code-point toolkits, UTF-16
// units for Qt.
std::int64_t insertionLength(const QString& text, TextUnit unit);

// A range of a toolkit's text in the toolkit's own unit, from `start` up to `end`.
struct ToolkitRange {
    std::int64_t start = 0;
    std::int64_t end = 0;
    friend bool operator==(const ToolkitRange&, const ToolkitRange&) = default;
};

// Offsets come from another application and are not trusted: a selection (its ends in either order) is
// usable only when it lies within the text, 0 <= start <= end <= characterCount; nothing otherwise.
std::optional<ToolkitRange> usableSelection(std::int64_t start, std::int64_t end,
                                            std::int64_t characterCount);

// Whether a toolkit's text equals what was written to it, allowing for the line-break form it stores
// (Qt's editors keep a CR LF pair as one LF, for example).
bool sameTextAsWritten(QStringView stored, QStringView written);

}  // namespace quenmar::platform
