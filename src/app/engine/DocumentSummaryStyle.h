#pragma once

// How a document is summarized; the raw value is the engine's "--style" argument.

#include "common/RawValues.h"

namespace quenmar {

enum class DocumentSummaryStyle { summary, keyPoints };

constexpr RawValueTable<DocumentSummaryStyle, 2> rawValueTable(DocumentSummaryStyle) {
    return {{{DocumentSummaryStyle::summary, "summary"}, {DocumentSummaryStyle::keyPoints, "key-points"}}};
}

}  // namespace quenmar
