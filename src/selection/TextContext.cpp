/*
 * Cuts a selection, or the text on both sides of it, out of a full text. Both functions pass the
 * range through rangeFits first, and the arithmetic after it relies on that check.
 */
#include "selection/TextContext.h"

#include <algorithm>

namespace quenmar {

namespace {

// Whether the range lies inside a text of `size` units; written so that huge values cannot overflow.
bool rangeFits(const platform::AXTextRange& range, std::int64_t size) {
    if (range.location == platform::kNotFound || range.location < 0 || range.length < 0) return false;
    // The first test keeps the subtraction from going negative. With size 10 and location 8,
    // length 2 fits and length 3 does not; location 10 with length 0 is valid.
    return range.location <= size && range.length <= size - range.location;
}

}  // namespace

std::optional<QString> TextContext::selectedText(const QString& fullText,
                                                 const platform::AXTextRange& range) {
    if (!rangeFits(range, fullText.size())) return std::nullopt;
    return fullText.mid(range.location, range.length);
}

std::optional<ExtractedContext> extractContext(const std::optional<QString>& fullText,
                                               const std::optional<platform::AXTextRange>& range,
                                               std::int64_t beforeLimit, std::int64_t afterLimit) {
    if (!fullText || !range || beforeLimit < 0 || afterLimit < 0) return std::nullopt;
    const std::int64_t size = fullText->size();
    if (!rangeFits(*range, size)) return std::nullopt;
    const std::int64_t end = range->location + range->length;
    const std::int64_t beforeCount = std::min(range->location, beforeLimit);
    // For 20 units, location 5, length 3 and limits of 10, the cut is 5 units from 0 and 10 units
    // from 8.
    const std::int64_t afterCount = std::min(size - end, afterLimit);
    return ExtractedContext{fullText->mid(range->location - beforeCount, beforeCount),
                            fullText->mid(end, afterCount)};
}

}  // namespace quenmar
