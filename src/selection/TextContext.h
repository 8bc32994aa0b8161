#pragma once

// Cutting pieces out of an element's full text by UTF-16 ranges.

#include "platform/Accessibility.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace quenmar {

namespace TextContext {
// The text of `range` in `fullText`; nothing for the not-found location, a negative location or length, or
// a range that runs past the end. Cut on UTF-16 units, without regard to character boundaries.
std::optional<QString> selectedText(const QString& fullText, const platform::AXTextRange& range);
}  // namespace TextContext

// The context around a selection: up to `beforeLimit` units before it and `afterLimit` units after it.
struct ExtractedContext {
    QString before;
    QString after;
};

// Nothing when no context can be cut (missing text or range, negative limits, an impossible range).
std::optional<ExtractedContext> extractContext(const std::optional<QString>& fullText,
                                               const std::optional<platform::AXTextRange>& range,
                                               std::int64_t beforeLimit, std::int64_t afterLimit);

}  // namespace quenmar
