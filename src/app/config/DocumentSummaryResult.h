#pragma once

// The summary of a document as the engine returned it.

#include <QString>

namespace quenmar {

struct DocumentSummaryResult {
    QString summaryText;
    qint64 sectionsProcessed = 0;
    qint64 durationMilliseconds = 0;
    QString model;

    friend bool operator==(const DocumentSummaryResult&, const DocumentSummaryResult&) = default;
};

}  // namespace quenmar
