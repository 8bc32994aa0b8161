/*
 * Converts the summary request to and from a JSON object whose single key is documentText. An
 * empty result from reading means the reader failed; an empty document text is not singled out
 * here.
 */
#include "app/engine/DocumentSummaryRequestPayload.h"

namespace quenmar {

QJsonObject DocumentSummaryRequestPayload::toJson() const {
    return QJsonObject{{QStringLiteral("documentText"), documentText}};
}

std::optional<DocumentSummaryRequestPayload> DocumentSummaryRequestPayload::fromJson(const QJsonValue& value,
                                                                                     JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    DocumentSummaryRequestPayload payload;
    payload.documentText = reader.text(QStringLiteral("documentText"));
    if (!reader.ok()) return std::nullopt;
    return payload;
}

}  // namespace quenmar
