/*
 * Turns the engine's embedding settings into the text fields a user edits, and a form into named
 * texts that can be compared. The way in is `from`, which writes numbers through decimal and picks
 * the input check through inputCheckFrom; `values` then lists a form under the names in
 * KnowledgeEmbeddingState::lockNames, plus "key".
 */
#include "app/knowledge/core/KnowledgeEmbeddingForm.h"

namespace quenmar {

namespace {

// An absent number becomes empty text and not "0", so an unset field stays distinct from a stored
// zero; 512 becomes "512".
QString decimal(const std::optional<qint64>& number) {
    return number ? QString::number(*number) : QString();
}

}  // namespace

KnowledgeInputCheck inputCheckFrom(const std::optional<KnowledgeEmbeddingState::Contract>& contract) {
    if (!contract || !contract->kind) return KnowledgeInputCheck::unverified;
    const QString& kind = *contract->kind;
    // The kinds are compared by hand because they differ from the enum's raw values: the kind
    // "server-tokenize" stands for the raw value "server-tokenize:/tokenize", which a raw-value
    // lookup would miss.
    if (kind == QStringLiteral("overflow-rejection")) return KnowledgeInputCheck::overflowRejection;
    if (kind == QStringLiteral("server-tokenize")) return KnowledgeInputCheck::serverTokenize;
    if (kind == QStringLiteral("tokenizer")) return KnowledgeInputCheck::tokenizer;
    return KnowledgeInputCheck::unverified;
}

KnowledgeEmbeddingForm KnowledgeEmbeddingForm::from(const KnowledgeEmbeddingState& state) {
    KnowledgeEmbeddingForm form;
    form.useService = state.usesService();
    // The mode is already set, so a state in service mode without readable settings gives a form
    // with useService true and the other fields at their defaults.
    if (!state.remote) return form;
    const KnowledgeEmbeddingState::Remote& remote = *state.remote;
    form.address = remote.endpoint.value_or(QString());
    form.deployment = remote.deployment.value_or(QString());
    form.model = remote.model.value_or(QString());
    form.revision = remote.revision.value_or(QString());
    form.dimensions = decimal(remote.dimensions);
    // Two fallbacks: a missing encoding is looked up as "plain", and a word outside the table ends
    // as plain after the lookup.
    form.encoding = fromRawValue<KnowledgeEncoding>(remote.encoding.value_or(QStringLiteral("plain")))
                        .value_or(KnowledgeEncoding::plain);
    form.instruction = remote.queryTask.value_or(QString());
    form.tokenLimit = decimal(remote.tokenLimit);
    form.inputCheck = inputCheckFrom(remote.inputContract);
    form.batchInputs = decimal(remote.batchInputs);
    form.concurrency = decimal(remote.concurrency);
    form.timeoutSeconds = decimal(remote.timeoutSeconds);
    form.requestsPerMinute = decimal(remote.requestsPerMinute);
    form.maxWaitSeconds = decimal(remote.maxWaitSeconds);
    return form;
}

// The mode word for the service is "service" here but "remote" in a state, so compare these values
// with another form's, not with a state's mode.
QMap<QString, QString> KnowledgeEmbeddingForm::values(const KnowledgeEmbeddingForm& form) {
    return {
        {QStringLiteral("mode"), form.useService ? QStringLiteral("service") : QStringLiteral("bundled")},
        {QStringLiteral("endpoint"), form.address},
        {QStringLiteral("deployment"), form.deployment},
        {QStringLiteral("model"), form.model},
        {QStringLiteral("revision"), form.revision},
        {QStringLiteral("dimensions"), form.dimensions},
        {QStringLiteral("encoding"), rawValue(form.encoding)},
        {QStringLiteral("queryTask"), form.instruction},
        {QStringLiteral("tokenLimit"), form.tokenLimit},
        {QStringLiteral("key"), form.key},
        {QStringLiteral("inputContract"), rawValue(form.inputCheck)},
        {QStringLiteral("batchInputs"), form.batchInputs},
        {QStringLiteral("concurrency"), form.concurrency},
        {QStringLiteral("timeoutSeconds"), form.timeoutSeconds},
        {QStringLiteral("requestsPerMinute"), form.requestsPerMinute},
        {QStringLiteral("maxWaitSeconds"), form.maxWaitSeconds},
    };
}

}  // namespace quenmar
