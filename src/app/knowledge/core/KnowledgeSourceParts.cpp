/*
 * Decodes the small records nested in the source list and the source status. The functions share
 * one pattern: a reader of their own takes the value, fills a local record member by member and is
 * asked once at the end whether all reads went well. A half-read record is therefore never
 * returned. Members read with text() must be there, while those read with an optional form may be
 * missing.
 */
#include "app/knowledge/core/KnowledgeSourceParts.h"

namespace quenmar {

std::optional<KnowledgeFingerprint> KnowledgeFingerprint::fromJson(const QJsonValue& value,
                                                                   JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeFingerprint fingerprint;
    // An object with none of these members still gives a fingerprint, so having a fingerprint does
    // not mean that a model is known. KnowledgeText::modelLine() tests model separately for that
    // reason.
    fingerprint.model = reader.optionalText(QStringLiteral("model"));
    fingerprint.modelFileSha256 = reader.optionalText(QStringLiteral("modelFileSha256"));
    fingerprint.dimensions = reader.optionalInteger(QStringLiteral("dimensions"));
    if (!reader.ok()) return std::nullopt;
    return fingerprint;
}

std::optional<KnowledgeVersionDetail> KnowledgeVersionDetail::fromJson(const QJsonValue& value,
                                                                       JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeVersionDetail detail;
    detail.docVersion = reader.optionalText(QStringLiteral("docVersion"));
    detail.built = reader.optionalText(QStringLiteral("built"));
    // KnowledgeText::hasUpdate() and versionLines() go by the presence of this text and not by its
    // content.
    detail.updateAvailable = reader.optionalText(QStringLiteral("updateAvailable"));
    if (!reader.ok()) return std::nullopt;
    return detail;
}

std::optional<KnowledgeHolding> KnowledgeHolding::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeHolding holding;
    holding.technology = reader.optionalText(QStringLiteral("technology"));
    holding.label = reader.optionalText(QStringLiteral("label"));
    holding.versions = reader.optionalTexts(QStringLiteral("versions"));
    holding.chunks = reader.optionalInteger(QStringLiteral("chunks"));
    holding.documents = reader.optionalInteger(QStringLiteral("documents"));
    if (!reader.ok()) return std::nullopt;
    return holding;
}

std::optional<KnowledgeSourceProfileState> KnowledgeSourceProfileState::fromJson(const QJsonValue& value,
                                                                                 JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeSourceProfileState state;
    // Required, so modelState() can compare the word with "inconsistent" without a test for
    // absence.
    state.state = reader.text(QStringLiteral("state"));
    state.text = reader.optionalText(QStringLiteral("text"));
    if (!reader.ok()) return std::nullopt;
    return state;
}

std::optional<KnowledgeCandidateOf> KnowledgeCandidateOf::fromJson(const QJsonValue& value,
                                                                   JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeCandidateOf candidate;
    candidate.of = reader.text(QStringLiteral("of"));
    candidate.schema = reader.text(QStringLiteral("schema"));
    // Both names are required: a candidate mark is complete or refused.
    if (!reader.ok()) return std::nullopt;
    return candidate;
}

}  // namespace quenmar
