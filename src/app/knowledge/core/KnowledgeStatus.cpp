/*
 * Decodes the status report of one source in a single strict pass. One JsonObjectReader walks the
 * members, and the nested records are decoded by their own types. The reader is asked for its
 * verdict once, after the last member, so a caller gets the whole report or nothing.
 */
#include "app/knowledge/core/KnowledgeStatus.h"

namespace quenmar {

std::optional<KnowledgeStatus> KnowledgeStatus::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeStatus status;
    status.name = reader.text(QStringLiteral("name"));
    // Required, while KnowledgeSource::fromJson() falls back to "sqlite" when the same member is
    // missing. A record without a store can thus pass as a list entry and fail as a status.
    status.store = reader.text(QStringLiteral("store"));
    status.kind = reader.optionalText(QStringLiteral("kind"));
    status.selfCheck = reader.optionalRecord<KnowledgeSelfCheck>(QStringLiteral("selfCheck"));
    status.roots = reader.optionalTexts(QStringLiteral("roots"));
    status.shipped = reader.optionalFlag(QStringLiteral("shipped"));
    status.location = reader.optionalText(QStringLiteral("location"));
    status.documents = reader.optionalInteger(QStringLiteral("documents"));
    status.chunks = reader.optionalInteger(QStringLiteral("chunks"));
    status.lastImport = reader.optionalText(QStringLiteral("lastImport"));
    status.fingerprint = reader.optionalRecord<KnowledgeFingerprint>(QStringLiteral("fingerprint"));
    status.fingerprintOk = reader.optionalFlag(QStringLiteral("fingerprintOk"));
    status.technologies = reader.optionalRecords<KnowledgeHolding>(QStringLiteral("technologies"));
    status.errors = reader.optionalTexts(QStringLiteral("errors"));
    status.versionDetail = reader.optionalRecordMap<KnowledgeVersionDetail>(QStringLiteral("versionDetail"));
    status.embedding = reader.optionalRecord<KnowledgeEmbeddingProfile>(QStringLiteral("embedding"));
    status.embeddingState =
        reader.optionalRecord<KnowledgeSourceProfileState>(QStringLiteral("embeddingState"));
    status.policy = reader.optionalRecord<KnowledgePolicy>(QStringLiteral("policy"));
    status.previousIndex = reader.optionalFlag(QStringLiteral("previousIndex"));
    status.candidates = reader.optionalRecords<KnowledgeRebuildPlan::Candidate>(QStringLiteral("candidates"));
    status.candidateOf = reader.optionalRecord<KnowledgeCandidateOf>(QStringLiteral("candidateOf"));
    // This and the Confluence part go through the reader and not through forgivenRecord() as in
    // KnowledgeSource::fromJson(). A text in place of the object fails the status, where the list
    // entry would merely lose the part.
    status.website = reader.optionalRecord<KnowledgeWebsiteStatus>(QStringLiteral("website"));
    status.confluence = reader.optionalRecord<KnowledgeConfluenceInfo>(QStringLiteral("confluence"));
    status.unindexed = reader.optionalRecord<KnowledgeUnindexed>(QStringLiteral("unindexed"));
    // A member read below this test could fail unnoticed, so new members belong above it.
    if (!reader.ok()) return std::nullopt;
    return status;
}

}  // namespace quenmar
