#pragma once

// Texts counted and cut where users see characters rather than UTF-16 units: a user-perceived character is
// a grapheme cluster ("é" written as "e" and a combining accent, a flag of two code points, CR LF).

#include <QString>

#include <cstdint>

namespace quenmar {

// The number of user-perceived characters.
std::int64_t characterCount(const QString& text);
// The first `count` user-perceived characters (the whole text when it has no more; none for 0 or less).
QString leadingCharacters(const QString& text, std::int64_t count);

}  // namespace quenmar
