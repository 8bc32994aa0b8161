/*
 * Turns the JSON of a preview run into a tree of records, one fromJson for each nested shape.
 * KnowledgeWebsitePreview::fromJson is the root: it names the record type for each nested key, and
 * the reader brings a failure from below back into the root's own check. The functions share one
 * order: read every key, ask the reader once whether anything failed, and only then hand out the
 * record. The address of a page and the address and outcome of the preview are required; other
 * keys may be missing and then leave their field empty.
 */
#include "app/knowledge/core/KnowledgeWebsitePreview.h"

namespace quenmar {

// Absence is kept apart from a value here: a line that does not mention "complete" leaves it
// empty, which is not the same as false, and missing reasons differ from an empty list.
std::optional<KnowledgeWebsiteDiscovery> KnowledgeWebsiteDiscovery::fromJson(const QJsonValue& value,
                                                                             JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeWebsiteDiscovery discovery;
    discovery.method = reader.optionalText(QStringLiteral("method"));
    discovery.complete = reader.optionalFlag(QStringLiteral("complete"));
    discovery.reasons = reader.optionalTexts(QStringLiteral("reasons"));
    discovery.discovered = reader.optionalInteger(QStringLiteral("discovered"));
    // One check after all the reads is enough because the reader remembers a failure. Returning
    // before it would hand out a half-filled record.
    if (!reader.ok()) return std::nullopt;
    return discovery;
}

// The mode stays the engine's text and is not matched against known words, so a new word still
// reads; code that compares it must expect one it does not know.
std::optional<KnowledgeWebsiteScope> KnowledgeWebsiteScope::fromJson(const QJsonValue& value,
                                                                     JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeWebsiteScope scope;
    scope.mode = reader.optionalText(QStringLiteral("mode"));
    scope.host = reader.optionalText(QStringLiteral("host"));
    scope.includePaths = reader.optionalTexts(QStringLiteral("includePaths"));
    scope.excludePaths = reader.optionalTexts(QStringLiteral("excludePaths"));
    scope.effective = reader.optionalTexts(QStringLiteral("effective"));
    if (!reader.ok()) return std::nullopt;
    return scope;
}

// With "sendsPassages" missing the flag stays empty, so a user of this record has to treat "not
// said" as a case of its own beside true and false.
std::optional<KnowledgeWebsiteEmbedding> KnowledgeWebsiteEmbedding::fromJson(const QJsonValue& value,
                                                                             JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeWebsiteEmbedding embedding;
    embedding.choice = reader.optionalText(QStringLiteral("choice"));
    embedding.kind = reader.optionalText(QStringLiteral("kind"));
    embedding.destination = reader.optionalText(QStringLiteral("destination"));
    embedding.model = reader.optionalText(QStringLiteral("model"));
    embedding.sendsPassages = reader.optionalFlag(QStringLiteral("sendsPassages"));
    embedding.note = reader.optionalText(QStringLiteral("note"));
    if (!reader.ok()) return std::nullopt;
    return embedding;
}

// Both keys are optional, so an empty object gives a record with two empty fields, while a value
// that is not an object gives nothing.
std::optional<KnowledgeWebsiteRobots> KnowledgeWebsiteRobots::fromJson(const QJsonValue& value,
                                                                       JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeWebsiteRobots robots;
    robots.state = reader.optionalText(QStringLiteral("state"));
    robots.group = reader.optionalText(QStringLiteral("group"));
    if (!reader.ok()) return std::nullopt;
    return robots;
}

std::optional<KnowledgeWebsitePage> KnowledgeWebsitePage::fromJson(const QJsonValue& value,
                                                                   JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeWebsitePage page;
    // The one key a page must have: {"url": "/a"} alone is a valid page with everything else
    // empty.
    page.url = reader.text(QStringLiteral("url"));
    page.result = reader.optionalText(QStringLiteral("result"));
    page.outcome = reader.optionalText(QStringLiteral("outcome"));
    page.reason = reader.optionalText(QStringLiteral("reason"));
    // Must be a JSON number such as 404; the text "404" fails the page and, through it, the record
    // that holds it.
    page.status = reader.optionalInteger(QStringLiteral("status"));
    page.title = reader.optionalText(QStringLiteral("title"));
    page.retryAfterSeconds = reader.optionalInteger(QStringLiteral("retryAfterSeconds"));
    if (!reader.ok()) return std::nullopt;
    return page;
}

// The count and the examples are read independently and not compared, so a count of 40 may come
// with three examples or with none.
std::optional<KnowledgeWebsiteExcluded> KnowledgeWebsiteExcluded::fromJson(const QJsonValue& value,
                                                                           JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeWebsiteExcluded excluded;
    excluded.count = reader.optionalInteger(QStringLiteral("count"));
    excluded.examples = reader.optionalTexts(QStringLiteral("examples"));
    if (!reader.ok()) return std::nullopt;
    return excluded;
}

// Only the time may carry a fraction, such as 12.5; requests and bytes are whole numbers.
std::optional<KnowledgeWebsitePreview::Counters> KnowledgeWebsitePreview::Counters::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Counters counters;
    counters.requests = reader.optionalInteger(QStringLiteral("requests"));
    counters.downloadedBytes = reader.optionalInteger(QStringLiteral("downloadedBytes"));
    counters.elapsedSeconds = reader.optionalNumber(QStringLiteral("elapsedSeconds"));
    if (!reader.ok()) return std::nullopt;
    return counters;
}

std::optional<KnowledgeWebsitePreview> KnowledgeWebsitePreview::fromJson(const QJsonValue& value,
                                                                         JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeWebsitePreview preview;
    // Address and outcome are required even for a failed run, so a line with just an error text
    // does not decode.
    preview.url = reader.text(QStringLiteral("url"));
    preview.outcome = reader.text(QStringLiteral("outcome"));
    preview.exhaustive = reader.optionalFlag(QStringLiteral("exhaustive"));
    preview.note = reader.optionalText(QStringLiteral("note"));
    preview.scope = reader.optionalRecord<KnowledgeWebsiteScope>(QStringLiteral("scope"));
    preview.embedding = reader.optionalRecord<KnowledgeWebsiteEmbedding>(QStringLiteral("embedding"));
    preview.notices = reader.optionalTexts(QStringLiteral("notices"));
    preview.robots = reader.optionalRecord<KnowledgeWebsiteRobots>(QStringLiteral("robots"));
    preview.discovery = reader.optionalRecord<KnowledgeWebsiteDiscovery>(QStringLiteral("discovery"));
    preview.counts = reader.optionalIntegerMap(QStringLiteral("counts"));
    preview.pages = reader.optionalRecords<KnowledgeWebsitePage>(QStringLiteral("pages"));
    preview.excluded = reader.optionalRecordMap<KnowledgeWebsiteExcluded>(QStringLiteral("excluded"));
    // An odd limit does not cost the preview: {"limit": "maxPages", "value": "many"} stays in the
    // list with an empty value. An entry that is a bare text instead of an object still fails.
    preview.limitsReached =
        reader.optionalRecords<KnowledgeWebsiteLimitReached>(QStringLiteral("limitsReached"));
    preview.counters = reader.optionalRecord<Counters>(QStringLiteral("counters"));
    preview.warnings = reader.optionalTexts(QStringLiteral("warnings"));
    preview.error = reader.optionalText(QStringLiteral("error"));
    if (!reader.ok()) return std::nullopt;
    return preview;
}

}  // namespace quenmar
