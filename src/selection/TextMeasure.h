#pragma once

// How texts are counted and compared where users see characters rather than UTF-16 units.

#include <QString>

#include <cstdint>

namespace quenmar {

// The number of user-perceived characters (grapheme clusters).
std::int64_t characterCount(const QString& text);
// The first `count` user-perceived characters (the whole text when it has fewer).
QString leadingCharacters(const QString& text, std::int64_t count);

// Whether two texts are the same Unicode text: canonically equivalent sequences (a precomposed letter and
// the letter with a combining accent) are equal.
bool canonicallyEqual(const QString& a, const QString& b);

}  // namespace quenmar
