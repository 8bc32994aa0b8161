/*
 * Decodes website summaries by pulling named members through one JsonObjectReader per record and
 * asking it once, after the last read, whether any of them went wrong. The nested refresh record
 * follows the same pattern.
 */
#include "app/knowledge/core/KnowledgeWebsiteSummary.h"

namespace quenmar {

std::optional<KnowledgeWebsiteSummary::Last> KnowledgeWebsiteSummary::Last::fromJson(const QJsonValue& value,
                                                                                     JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Last last;
    last.outcome = reader.optionalText(QStringLiteral("outcome"));
    last.finishedAt = reader.optionalText(QStringLiteral("finishedAt"));
    // An absent member only leaves its field empty; callers get nullopt, not a half-filled record,
    // when ok() reports a failed read.
    if (!reader.ok()) return std::nullopt;
    return last;
}

std::optional<KnowledgeWebsiteSummary> KnowledgeWebsiteSummary::fromJson(const QJsonValue& value,
                                                                         JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeWebsiteSummary summary;
    summary.seeds = reader.optionalTexts(QStringLiteral("seeds"));
    summary.mode = reader.optionalText(QStringLiteral("mode"));
    summary.host = reader.optionalText(QStringLiteral("host"));
    summary.includePaths = reader.optionalTexts(QStringLiteral("includePaths"));
    summary.lastRefresh = reader.optionalRecord<Last>(QStringLiteral("lastRefresh"));
    if (!reader.ok()) return std::nullopt;
    return summary;
}

}  // namespace quenmar
