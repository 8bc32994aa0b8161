/*
 * Builds the status of a website source, either from the engine's JSON or from the shorter
 * summary. Reading is forgiving at the top and strict below: each top-level member gets its own
 * reader and is left empty if it cannot be read, but inside a member one bad key loses that whole
 * member. So fromJson fails only for a value that is not an object, and a caller must expect any
 * field to be empty. fromSummary fills the few fields a summary has and leaves the rest empty.
 */
#include "app/knowledge/core/KnowledgeWebsiteStatus.h"

#include "app/knowledge/core/ForgivingRead.h"

namespace quenmar {

// Unlike the preview's scope, this one has no mode; the status holds that at its top level.
std::optional<KnowledgeWebsiteStatus::Scope> KnowledgeWebsiteStatus::Scope::fromJson(const QJsonValue& value,
                                                                                     JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Scope scope;
    scope.host = reader.optionalText(QStringLiteral("host"));
    scope.includePaths = reader.optionalTexts(QStringLiteral("includePaths"));
    scope.excludePaths = reader.optionalTexts(QStringLiteral("excludePaths"));
    scope.effective = reader.optionalTexts(QStringLiteral("effective"));
    if (!reader.ok()) return std::nullopt;
    return scope;
}

std::optional<KnowledgeWebsiteStatus::Pages> KnowledgeWebsiteStatus::Pages::fromJson(const QJsonValue& value,
                                                                                     JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Pages pages;
    pages.states = reader.optionalIntegerMap(QStringLiteral("states"));
    pages.results = reader.optionalIntegerMap(QStringLiteral("results"));
    if (!reader.ok()) return std::nullopt;
    return pages;
}

// The page is required. Since the list is read as one member, a single entry without it empties
// the whole list but leaves the rest of the status intact.
std::optional<KnowledgeWebsiteStatus::Stale> KnowledgeWebsiteStatus::Stale::fromJson(const QJsonValue& value,
                                                                                     JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Stale stale;
    stale.page = reader.text(QStringLiteral("page"));
    stale.result = reader.optionalText(QStringLiteral("result"));
    stale.reason = reader.optionalText(QStringLiteral("reason"));
    // Times stay texts as sent; nothing here checks that they are dates.
    stale.lastSuccessAt = reader.optionalText(QStringLiteral("lastSuccessAt"));
    if (!reader.ok()) return std::nullopt;
    return stale;
}

std::optional<KnowledgeWebsiteStatus::LastRefresh> KnowledgeWebsiteStatus::LastRefresh::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    LastRefresh last;
    last.outcome = reader.optionalText(QStringLiteral("outcome"));
    last.finishedAt = reader.optionalText(QStringLiteral("finishedAt"));
    last.discovery = reader.optionalRecord<KnowledgeWebsiteDiscovery>(QStringLiteral("discovery"));
    last.limitsReached =
        reader.optionalRecords<KnowledgeWebsiteLimitReached>(QStringLiteral("limitsReached"));
    last.unindexed = reader.optionalRecord<KnowledgeUnindexed>(QStringLiteral("unindexed"));
    if (!reader.ok()) return std::nullopt;
    return last;
}

std::optional<KnowledgeWebsiteStatus> KnowledgeWebsiteStatus::fromJson(const QJsonValue& value,
                                                                       JsonDecodeError* error) {
    // A throwaway reader that only tests for an object. It is the one place where the caller's
    // error is passed on, so members dropped further down go unreported.
    if (!JsonObjectReader(value, error).ok()) return std::nullopt;
    const QJsonObject object = value.toObject();
    // Each member on a reader of its own, so that one that cannot be read leaves only itself absent.
    const auto member = [&object](Keys key, auto read) {
        const QString name = rawValue(key);
        return readForgiving(object, [&](JsonObjectReader& reader) { return read(reader, name); });
    };
    // From here each read stands alone: {"mode": 3, "seeds": ["a"]} gives one seed and an empty
    // mode.
    KnowledgeWebsiteStatus status;
    status.seeds =
        member(Keys::seeds, [](JsonObjectReader& r, const QString& k) { return r.optionalTexts(k); });
    status.mode = member(Keys::mode, [](JsonObjectReader& r, const QString& k) { return r.optionalText(k); });
    // Lost as a whole if any key in it is wrong: a numeric host also drops the include paths
    // beside it.
    status.scope =
        member(Keys::scope, [](JsonObjectReader& r, const QString& k) { return r.optionalRecord<Scope>(k); });
    status.limits =
        member(Keys::limits, [](JsonObjectReader& r, const QString& k) { return r.optionalIntegerMap(k); });
    status.pages =
        member(Keys::pages, [](JsonObjectReader& r, const QString& k) { return r.optionalRecord<Pages>(k); });
    status.stale = member(Keys::stale,
                          [](JsonObjectReader& r, const QString& k) { return r.optionalRecords<Stale>(k); });
    status.lastRefresh = member(Keys::lastRefresh, [](JsonObjectReader& r, const QString& k) {
        return r.optionalRecord<LastRefresh>(k);
    });
    status.error =
        member(Keys::error, [](JsonObjectReader& r, const QString& k) { return r.optionalText(k); });
    // Reached for every object, so {} gives a status with all fields empty, not a failure.
    return status;
}

KnowledgeWebsiteStatus KnowledgeWebsiteStatus::fromSummary(const KnowledgeWebsiteSummary& summary) {
    KnowledgeWebsiteStatus status;
    status.seeds = summary.seeds;
    status.mode = summary.mode;
    // The scope is set whatever the summary holds, so its presence does not mean that a host is
    // known. Exclude paths and the effective rules stay empty, as a summary supplies neither.
    status.scope = Scope{.host = summary.host, .includePaths = summary.includePaths};
    return status;
}

}  // namespace quenmar
