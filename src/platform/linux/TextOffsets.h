#pragma once

// Conversions between the offset units that accessibility toolkits use and the UTF-16 units callers expect.
// ATK-based toolkits (GTK 3, browsers, office suites) count offsets in Unicode code points and take insertion
// lengths in UTF-8 bytes; Qt counts both in UTF-16 units.

#include <QString>
#include <QStringView>

#include <cstdint>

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

// Whether a toolkit's text equals what was written to it, allowing for the line-break form it stores
// (Qt's editors keep a CR LF pair as one LF, for example).
bool sameTextAsWritten(QStringView stored, QStringView written);

}  // namespace quenmar::platform
