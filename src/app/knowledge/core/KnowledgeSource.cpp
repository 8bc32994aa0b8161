/*
 * Turns one JSON entry of the source list into a KnowledgeSource in two passes. The first reads
 * members through one JsonObjectReader and gives the whole entry up if the reader reports a
 * failure. The second goes back to the raw object for the embedding profile, the previous binding,
 * the website and the Confluence part, and nothing found there can make the entry fail.
 */
#include "app/knowledge/core/KnowledgeSource.h"

#include "app/knowledge/core/ForgivingRead.h"

namespace quenmar {

std::optional<KnowledgeSource> KnowledgeSource::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeSource source;
    source.name = reader.text(QStringLiteral("name"));
    // An entry without "store" counts as a local SQLite source.
    source.store = reader.optionalText(QStringLiteral("store")).value_or(QStringLiteral("sqlite"));
    source.kind = reader.optionalText(QStringLiteral("kind"));
    source.shipped = reader.optionalFlag(QStringLiteral("shipped"));
    source.technology = reader.optionalText(QStringLiteral("technology"));
    source.label = reader.optionalText(QStringLiteral("label"));
    source.versions = reader.optionalTexts(QStringLiteral("versions"));
    source.chunks = reader.optionalInteger(QStringLiteral("chunks"));
    source.documents = reader.optionalInteger(QStringLiteral("documents"));
    source.fingerprint = reader.optionalRecord<KnowledgeFingerprint>(QStringLiteral("fingerprint"));
    source.importedAt = reader.optionalText(QStringLiteral("importedAt"));
    source.host = reader.optionalText(QStringLiteral("host"));
    source.port = reader.lenientInteger(QStringLiteral("port"));
    source.database = reader.optionalText(QStringLiteral("database"));
    source.versionDetail = reader.optionalRecordMap<KnowledgeVersionDetail>(QStringLiteral("versionDetail"));
    if (!reader.ok()) return std::nullopt;

    // Reached only once the reader has accepted the value. No read below is checked, so a member
    // that must fail the entry has to be read above.
    const QJsonObject object = value.toObject();
    source.embeddingProfile =
        forgivenRecord<KnowledgeEmbeddingProfile>(object, QStringLiteral("embeddingProfile"));
    // Whatever the previous binding holds, its presence is what counts.
    const QJsonValue previousBinding = object.value(QStringLiteral("previousBinding"));
    // An empty object or even false gives true here; null or a missing member gives false.
    source.canRollBackBinding = !previousBinding.isUndefined() && !previousBinding.isNull();
    source.website = forgivenRecord<KnowledgeWebsiteSummary>(object, QStringLiteral("website"));
    source.confluence = forgivenRecord<KnowledgeConfluenceInfo>(object, QStringLiteral("confluence"));
    return source;
}

}  // namespace quenmar
