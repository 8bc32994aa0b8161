#pragma once

// How texts are counted and compared where users see characters rather than UTF-16 units.

#include "common/Graphemes.h"

#include <QString>

namespace quenmar {

// Whether two texts are the same Unicode text: canonically equivalent sequences (a precomposed letter and
// the letter with a combining accent) are equal.
bool canonicallyEqual(const QString& a, const QString& b);

}  // namespace quenmar
