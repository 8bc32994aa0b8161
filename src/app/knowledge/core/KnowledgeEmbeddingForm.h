#pragma once

// The editable values of the Embeddings block, and the two choices among them. The numbers stay text as
// typed: the engine reads and checks them. The key is only ever what the user typed; no state carries it.

#include "app/knowledge/core/KnowledgeEmbeddingState.h"
#include "common/RawValues.h"

#include <QMap>
#include <QString>

namespace quenmar {

// How texts are prepared before the service embeds them.
enum class KnowledgeEncoding { plain, instruct, retrievalPrefix };
constexpr RawValueTable<KnowledgeEncoding, 3> rawValueTable(KnowledgeEncoding) {
    return {{{KnowledgeEncoding::plain, "plain"},
             {KnowledgeEncoding::instruct, "instruct"},
             {KnowledgeEncoding::retrievalPrefix, "bge-prefix"}}};
}

// How the engine learns that a text is too long for the service.
enum class KnowledgeInputCheck { overflowRejection, serverTokenize, tokenizer, unverified };
constexpr RawValueTable<KnowledgeInputCheck, 4> rawValueTable(KnowledgeInputCheck) {
    return {{{KnowledgeInputCheck::overflowRejection, "overflow-rejection"},
             {KnowledgeInputCheck::serverTokenize, "server-tokenize:/tokenize"},
             {KnowledgeInputCheck::tokenizer, "tokenizer:bge-wordpiece"},
             {KnowledgeInputCheck::unverified, "unverified"}}};
}

// The check a stored input contract names by its kind (the engine's contract kinds, not the words above);
// no contract, no kind or another kind is `unverified`.
KnowledgeInputCheck inputCheckFrom(const std::optional<KnowledgeEmbeddingState::Contract>& contract);

struct KnowledgeEmbeddingForm {
    bool useService = false;
    QString address = {};
    QString deployment = {};
    QString model = {};
    QString revision = {};
    QString dimensions = {};
    KnowledgeEncoding encoding = KnowledgeEncoding::plain;
    QString instruction = {};
    QString tokenLimit = {};
    KnowledgeInputCheck inputCheck = KnowledgeInputCheck::unverified;
    QString batchInputs = {};
    QString concurrency = {};
    QString timeoutSeconds = {};
    QString requestsPerMinute = {};
    QString maxWaitSeconds = {};
    QString key = {};

    bool operator==(const KnowledgeEmbeddingForm&) const = default;

    // The form a state shows: its mode and its stored service settings, numbers in plain decimals, an
    // unknown encoding as plain, no key.
    static KnowledgeEmbeddingForm from(const KnowledgeEmbeddingState& state);

    // The sixteen field names with their values as text ("mode": "service" or "bundled"; the choices by
    // their engine words), for telling two forms apart field by field.
    static QMap<QString, QString> values(const KnowledgeEmbeddingForm& form);
};

}  // namespace quenmar
