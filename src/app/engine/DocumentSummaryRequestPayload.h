#pragma once

// Standard input of "document-summary-request". The style travels as the "--style" argument.

#include "common/RecordJson.h"

#include <QString>

#include <optional>

namespace quenmar {

struct DocumentSummaryRequestPayload {
    QString documentText;  // the whole extracted text of the document

    QJsonObject toJson() const;
    static std::optional<DocumentSummaryRequestPayload> fromJson(const QJsonValue& value,
                                                                 JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
