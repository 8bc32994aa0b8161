/*
 * Holds the outcome of one document summary as a plain value with JSON conversion both ways; the
 * two counts start at zero, so a default-built payload has no indeterminate numbers.
 */
#pragma once

// Standard output of "document-summary-request"; every key is required.

#include "common/RecordJson.h"

#include <QString>

#include <optional>

namespace quenmar {

struct DocumentSummaryResponsePayload {
    QString summaryText;
    qint64 sectionsProcessed = 0;
    qint64 durationMs = 0;
    QString model;

    QJsonObject toJson() const;
    static std::optional<DocumentSummaryResponsePayload> fromJson(const QJsonValue& value,
                                                                  JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
