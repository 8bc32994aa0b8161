/*
 * Reads the engine's answer about the default embedding and answers questions on it: which fields
 * are locked, which host the service has, and which credential its key belongs to. Each nested
 * record has its own fromJson that fills the fields and then asks the reader once whether all went
 * well. The state's fromJson ties them together in two stages, a strict one for its plain members
 * and a forgiving one for the service settings and the limits. The later questions therefore have
 * to cope with `remote` being absent, even in service mode.
 */
#include "app/knowledge/core/KnowledgeEmbeddingState.h"

#include "app/knowledge/core/ForgivingRead.h"

#include <QUrl>

namespace quenmar {

std::optional<KnowledgeEmbeddingMessage> KnowledgeEmbeddingMessage::fromJson(const QJsonValue& value,
                                                                             JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeEmbeddingMessage message;
    message.code = reader.optionalText(QStringLiteral("code"));
    // The one required member: an entry without its sentence is not a message, while the code may
    // be missing.
    message.message = reader.text(QStringLiteral("message"));
    if (!reader.ok()) return std::nullopt;
    return message;
}

std::optional<KnowledgeEmbeddingState::Contract> KnowledgeEmbeddingState::Contract::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Contract contract;
    contract.kind = reader.optionalText(QStringLiteral("kind"));
    contract.id = reader.optionalText(QStringLiteral("id"));
    contract.path = reader.optionalText(QStringLiteral("path"));
    if (!reader.ok()) return std::nullopt;
    return contract;
}

std::optional<KnowledgeEmbeddingState::Credential> KnowledgeEmbeddingState::Credential::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Credential credential;
    credential.name = reader.optionalText(QStringLiteral("name"));
    credential.reuse = reader.optionalText(QStringLiteral("reuse"));
    if (!reader.ok()) return std::nullopt;
    return credential;
}

std::optional<KnowledgeEmbeddingState::Remote> KnowledgeEmbeddingState::Remote::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Remote remote;
    remote.endpoint = reader.optionalText(QStringLiteral("endpoint"));
    remote.deployment = reader.optionalText(QStringLiteral("deployment"));
    remote.model = reader.optionalText(QStringLiteral("model"));
    remote.revision = reader.optionalText(QStringLiteral("revision"));
    remote.dimensions = reader.optionalInteger(QStringLiteral("dimensions"));
    remote.encoding = reader.optionalText(QStringLiteral("encoding"));
    remote.queryTask = reader.optionalText(QStringLiteral("queryTask"));
    remote.tokenLimit = reader.optionalInteger(QStringLiteral("tokenLimit"));
    remote.inputContract = reader.optionalRecord<Contract>(QStringLiteral("inputContract"));
    remote.batchInputs = reader.optionalInteger(QStringLiteral("batchInputs"));
    remote.concurrency = reader.optionalInteger(QStringLiteral("concurrency"));
    remote.timeoutSeconds = reader.optionalInteger(QStringLiteral("timeoutSeconds"));
    remote.requestsPerMinute = reader.optionalInteger(QStringLiteral("requestsPerMinute"));
    remote.maxWaitSeconds = reader.optionalInteger(QStringLiteral("maxWaitSeconds"));
    remote.credential = reader.optionalRecord<Credential>(QStringLiteral("credential"));
    // Strict within itself: one unreadable member drops all the service settings together, and the
    // state then carries `remote` as absent.
    if (!reader.ok()) return std::nullopt;
    return remote;
}

std::optional<KnowledgeEmbeddingState::Constraints> KnowledgeEmbeddingState::Constraints::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Constraints constraints;
    constraints.remote = reader.optionalText(QStringLiteral("remote"));
    constraints.hosts = reader.optionalTexts(QStringLiteral("hosts"));
    constraints.models = reader.optionalTexts(QStringLiteral("models"));
    constraints.maxDimensions = reader.optionalInteger(QStringLiteral("maxDimensions"));
    if (!reader.ok()) return std::nullopt;
    return constraints;
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The names match the keys of KnowledgeEmbeddingForm::values except "key", which has no
// lock.
const QStringList& KnowledgeEmbeddingState::lockNames() {
    static const QStringList names{
        QStringLiteral("mode"),           QStringLiteral("endpoint"),
        QStringLiteral("deployment"),     QStringLiteral("model"),
        QStringLiteral("revision"),       QStringLiteral("dimensions"),
        QStringLiteral("encoding"),       QStringLiteral("queryTask"),
        QStringLiteral("tokenLimit"),     QStringLiteral("inputContract"),
        QStringLiteral("batchInputs"),    QStringLiteral("concurrency"),
        QStringLiteral("timeoutSeconds"), QStringLiteral("requestsPerMinute"),
        QStringLiteral("maxWaitSeconds"),
    };
    return names;
}

// Pass the bare name: with "remote.model" in the list, "model" is locked. Asking for
// "remote.model" would miss a lock listed as plain "model".
bool KnowledgeEmbeddingState::isLocked(const QString& name) const {
    return locked.contains(QStringLiteral("remote.") + name) || locked.contains(name);
}

std::optional<QString> KnowledgeEmbeddingState::host() const {
    if (!remote || !remote->endpoint) return std::nullopt;
    return hostOf(*remote->endpoint);
}

std::optional<QString> KnowledgeEmbeddingState::hostOf(const QString& address) {
    const QUrl url(address);
    // QUrl accepts an address typed without a scheme, such as host/path, as a relative path with
    // an empty host, so validity alone is not enough. The port is not part of the result.
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    return url.host();
}

// Each level may be absent, so they are tested from the outside in before the name is read.
// Without a name the key's account becomes "kbe/default".
QString KnowledgeEmbeddingState::credentialName() const {
    if (remote && remote->credential && remote->credential->name) return *remote->credential->name;
    return QStringLiteral("default");
}

// Gives the same fallback before any state has been read, so a key is looked up under the account
// that a state without a credential name would also give.
QString embeddingCredentialName(const std::optional<KnowledgeEmbeddingState>& state) {
    return state ? state->credentialName() : QStringLiteral("default");
}

std::optional<KnowledgeEmbeddingState> KnowledgeEmbeddingState::fromJson(const QJsonValue& value,
                                                                         JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeEmbeddingState state;
    // An answer without a mode counts as the built-in model, so usesService is false for it.
    state.mode = reader.optionalText(QStringLiteral("mode")).value_or(QStringLiteral("bundled"));
    state.managedState = reader.optionalText(QStringLiteral("managedState"));
    // A missing list means nothing is locked, and isLocked needs no check for absence.
    state.locked = reader.optionalTexts(QStringLiteral("locked")).value_or(QStringList());
    state.errors = reader.optionalRecords<KnowledgeEmbeddingMessage>(QStringLiteral("errors"))
                       .value_or(QList<KnowledgeEmbeddingMessage>());
    state.warnings = reader.optionalTexts(QStringLiteral("warnings")).value_or(QStringList());
    if (!reader.ok()) return std::nullopt;

    // These two are read from the object directly, past the reader and its check above, so a
    // broken one cannot fail the state. Read through the reader instead, a single bad service
    // setting would also cost the user the mode, the locks and the messages.
    const QJsonObject object = value.toObject();
    state.remote = forgivenRecord<Remote>(object, QStringLiteral("remote"));
    state.constraints = forgivenRecord<Constraints>(object, QStringLiteral("constraints"));
    return state;
}

}  // namespace quenmar
