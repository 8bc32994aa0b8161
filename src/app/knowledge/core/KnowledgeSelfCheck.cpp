/*
 * Decodes the self-test summary and its list of weak areas from JSON.
 * KnowledgeSelfCheck::fromJson() hands the "weakest" member to the reader with Weak as the record
 * type. Both functions read all their members first and ask the reader once at the end, so one
 * failed member discards the whole record.
 */
#include "app/knowledge/core/KnowledgeSelfCheck.h"

namespace quenmar {

std::optional<KnowledgeSelfCheck::Weak> KnowledgeSelfCheck::Weak::fromJson(const QJsonValue& value,
                                                                           JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Weak weak;
    weak.heading = reader.optionalText(QStringLiteral("heading"));
    weak.document = reader.optionalText(QStringLiteral("document"));
    if (!reader.ok()) return std::nullopt;
    return weak;
}

std::optional<KnowledgeSelfCheck> KnowledgeSelfCheck::fromJson(const QJsonValue& value,
                                                               JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeSelfCheck check;
    check.date = reader.optionalText(QStringLiteral("date"));
    check.count = reader.optionalInteger(QStringLiteral("count"));
    check.hitAt1 = reader.optionalNumber(QStringLiteral("hitAt1"));
    check.hitAt5 = reader.optionalNumber(QStringLiteral("hitAt5"));
    check.weakest = reader.optionalRecords<Weak>(QStringLiteral("weakest"));
    // Missing members leave a summary with gaps, so users of it test each member first, as
    // selfCheckLines() does with count.
    if (!reader.ok()) return std::nullopt;
    return check;
}

}  // namespace quenmar
