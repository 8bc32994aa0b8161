/*
 * Converts a finished summary and its figures to and from JSON, with the same four keys both ways.
 * The reader is asked for success after all four reads, so one bad field discards the whole reply
 * and the zero defaults of the counts do not pass for real figures.
 */
#include "app/engine/DocumentSummaryResponsePayload.h"

namespace quenmar {

QJsonObject DocumentSummaryResponsePayload::toJson() const {
    return QJsonObject{{QStringLiteral("summaryText"), summaryText},
                       {QStringLiteral("sectionsProcessed"), sectionsProcessed},
                       {QStringLiteral("durationMs"), durationMs},
                       {QStringLiteral("model"), model}};
}

std::optional<DocumentSummaryResponsePayload> DocumentSummaryResponsePayload::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    DocumentSummaryResponsePayload payload;
    payload.summaryText = reader.text(QStringLiteral("summaryText"));
    payload.sectionsProcessed = reader.integer(QStringLiteral("sectionsProcessed"));
    payload.durationMs = reader.integer(QStringLiteral("durationMs"));
    payload.model = reader.text(QStringLiteral("model"));
    if (!reader.ok()) return std::nullopt;
    return payload;
}

}  // namespace quenmar
