#pragma once

// How a document is summarized; the raw value is the engine's "--style" argument.

#include <QString>

namespace quenmar {

enum class DocumentSummaryStyle { summary, keyPoints };

inline QString rawValue(DocumentSummaryStyle style) {
    switch (style) {
        case DocumentSummaryStyle::summary:
            return QStringLiteral("summary");
        case DocumentSummaryStyle::keyPoints:
            return QStringLiteral("key-points");
    }
    return {};
}

}  // namespace quenmar
