#pragma once

// The characters that change the direction of the text around them without being seen: the Arabic letter
// mark, the left-to-right and right-to-left marks, embeddings, overrides and isolates. In a value or a
// title from outside they make what a person reads differ from what the text says.

namespace quenmar {

inline bool isDirectionMark(char16_t unit) {
    return unit == 0x061C || unit == 0x200E || unit == 0x200F || (unit >= 0x202A && unit <= 0x202E) ||
           (unit >= 0x2066 && unit <= 0x2069);
}

}  // namespace quenmar
