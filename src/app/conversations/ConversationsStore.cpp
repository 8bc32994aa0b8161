/*
 * Carries each store operation to the engine as JSON and turns the one reply into a typed result
 * or an error. Operations that need the key get it from keyForUse first, which may run the engine
 * for a status before the operation's own run. Then call() writes the input, runs the engine and
 * checks the reply's envelope, and the operation picks its data out of the object call() hands
 * back. Deleting and status skip the key step. Looking for a key and making one are separate steps
 * without a lock, so two operations must not overlap.
 */
#include "app/conversations/ConversationsStore.h"

#include "common/JsonRules.h"
#include "common/Utf8.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace quenmar {

namespace {

const QString kUnusable = QStringLiteral("Conversations could not be used");

// Adds no full stop of its own, so the texts written out in this code end with one.
ConversationsFailure unusable(const QString& why) {
    return ConversationsFailure(kUnusable + QStringLiteral(": ") + why);
}

// Walks arrays and objects to any depth, so a single infinite number far inside refuses the whole
// value. Texts, Booleans, null and empty containers pass. Iterating a QJsonObject yields the
// member values, so one test serves both kinds of container.
bool holdsOnlyFiniteNumbers(const QJsonValue& value) {
    if (value.isDouble()) return std::isfinite(value.toDouble());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(),
                           [](const QJsonValue& element) { return holdsOnlyFiniteNumbers(element); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return std::all_of(object.begin(), object.end(),
                           [](const QJsonValue& member) { return holdsOnlyFiniteNumbers(member); });
    }
    return true;
}

// A member that must be there; null counts as there (it is a JSON value like any other).
Result<QJsonValue, ConversationsStoreError> member(const QJsonObject& object, const QString& key) {
    // value() gives an undefined value for an absent key, so without this test a missing member
    // would be passed on as if it had been read.
    if (!object.contains(key))
        return ConversationsStoreError::unexpectedReply(
            JsonDecodeError(JsonDecodeError::Case::missingKey, key));
    return object.value(key);
}

QJsonArray textArray(const QStringList& texts) {
    return QJsonArray::fromStringList(texts);
}

}  // namespace

std::optional<QByteArray> encodeJsonValue(const QJsonValue& given) {
    if (!holdsOnlyFiniteNumbers(given)) return std::nullopt;
    // Half a surrogate pair (an answer may hold one) would be written as an escape strict readers refuse.
    const QJsonValue value = withPairedSurrogates(given);
    if (value.isObject()) return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray()) return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A document holds an object or an array; a lone value is written as the one element of an array.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Removes the brackets again: the text "a" is written as ["a"], five bytes, and the middle
    // three are the value with its quotes. This relies on the compact form, which puts no line
    // breaks or spaces around the element.
    return wrapped.mid(1, wrapped.size() - 2);
}

ConversationsStoreError ConversationsStoreError::encoding() {
    return ConversationsStoreError(Case::encoding,
                                   QStringLiteral("it holds a number that cannot be written as JSON."));
}

std::optional<ConversationsFailure> ConversationsStoreError::failure() const {
    if (kind_ != Case::failure) return std::nullopt;
    return ConversationsFailure(message_);
}

std::optional<ConversationsStore::Status> ConversationsStore::Status::fromJson(const QJsonValue& value,
                                                                               JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    // Every member is read before ok() is asked, so the record may be half filled until then and
    // must not be used earlier. C++ wants these initializers in the order the fields are declared,
    // so a new field goes in at the same place in both.
    Status status{.path = reader.text(QStringLiteral("path")),
                  .exists = reader.flag(QStringLiteral("exists")),
                  .conversations = reader.integer(QStringLiteral("conversations")),
                  .bytes = reader.integer(QStringLiteral("bytes"))};
    if (!reader.ok()) return std::nullopt;
    return status;
}

std::optional<ConversationsStore::Row> ConversationsStore::Row::fromJson(const QJsonValue& value,
                                                                         JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    // Only title and unreadable are read as optional; when the reader refuses any other member,
    // the whole row is given up rather than filled with defaults.
    Row row{.id = reader.text(QStringLiteral("id")),
            .title = reader.optionalText(QStringLiteral("title")),
            .createdAt = reader.text(QStringLiteral("createdAt")),
            .updatedAt = reader.text(QStringLiteral("updatedAt")),
            .sources = reader.texts(QStringLiteral("sources")),
            .bytes = reader.integer(QStringLiteral("bytes")),
            .unreadable = reader.optionalFlag(QStringLiteral("unreadable"))};
    if (!reader.ok()) return std::nullopt;
    return row;
}

ConversationsStore::ConversationsStore(std::shared_ptr<ConversationsEngine> engine,
                                       std::shared_ptr<ConversationsKeyProviding> keys,
                                       RetentionDays retention)
    : engine_(std::move(engine)), keys_(std::move(keys)), retention_(std::move(retention)) {}

QJsonValue ConversationsStore::retentionDays() const {
    // Calling an empty std::function throws, so a store built without a retention has to be caught
    // before the call. The result is a JSON number such as 30, or the text "forever".
    const std::optional<int> days = retention_ ? retention_() : std::nullopt;
    if (days) return *days;
    return QStringLiteral("forever");
}

Result<QJsonObject, ConversationsStoreError> ConversationsStore::call(const QString& operation,
                                                                      const std::optional<QJsonObject>& input,
                                                                      const std::optional<QString>& key) {
    std::optional<QByteArray> bytes;
    if (input) {
        // Encoding comes before the run, so a value that cannot be written fails without starting
        // the engine. Without an input, `bytes` stays none, which differs from sending an empty
        // object.
        bytes = encodeJsonValue(*input);
        if (!bytes) return ConversationsStoreError::encoding();
    }
    Result<QByteArray, ConversationsRunError> run = engine_->runConversations(operation, bytes, key);
    if (!run) {
        // A message of the failure kind is passed on word for word; the other kinds get the
        // general sentence in front.
        if (run.error().kind() == ConversationsRunError::Case::failure)
            return ConversationsStoreError(ConversationsFailure(run.error().message()));
        return ConversationsStoreError(unusable(run.error().message()));
    }

    // The envelope: a Boolean "ok" and, optionally, the engine's "error" text. The reply is parsed once:
    // an operation that returns data reads its record from the same object.
    const std::optional<QJsonValue> reply = parseStrictJson(run.value());
    // A reply that cannot be parsed or is not an object becomes an empty object. Its "ok" is then
    // undefined, so the check below refuses it along with the other malformed replies.
    const QJsonObject envelope = reply && reply->isObject() ? reply->toObject() : QJsonObject();
    const QJsonValue ok = envelope.value(QStringLiteral("ok"));
    const QJsonValue error = envelope.value(QStringLiteral("error"));
    // Both members are checked for type before "ok" is believed: "ok": 1 is refused, and so is
    // "ok": true next to an "error" that is a number. A missing or null "error" is accepted.
    if (!ok.isBool() || !(error.isUndefined() || error.isNull() || error.isString()))
        return ConversationsStoreError(unusable(QStringLiteral("the engine gave no answer.")));
    if (ok.toBool()) return envelope;
    // A blank text would leave the user with an empty message.
    const QString text = error.toString();
    // A missing or null "error" gives an empty text here, so a bare "ok": false ends as
    // "Conversations could not be used."
    if (text.trimmed().isEmpty()) return ConversationsStoreError(ConversationsFailure(kUnusable + u'.'));
    return ConversationsStoreError(ConversationsFailure(text));
}

Result<void, ConversationsStoreError> ConversationsStore::save(const QString& id, const QString& title,
                                                               const QStringList& sources,
                                                               const QByteArray& document) {
    const auto key = keyForUse();
    if (!key) return key.error();
    // The document is parsed so that it nests as a JSON value and not as one long quoted text. The
    // engine therefore receives it written anew by call(), not byte for byte as it was given.
    const std::optional<QJsonValue> parsed = parseStrictJson(document);
    if (!parsed)
        return ConversationsStoreError(unusable(QStringLiteral("the conversation could not be written.")));
    const QJsonObject input{{QStringLiteral("id"), id},
                            {QStringLiteral("title"), title},
                            {QStringLiteral("sources"), textArray(sources)},
                            {QStringLiteral("document"), *parsed},
                            {QStringLiteral("retentionDays"), retentionDays()}};
    const auto output = call(QStringLiteral("save"), input, *key);
    if (!output) return output.error();
    return {};
}

Result<QList<ConversationsStore::Row>, ConversationsStoreError> ConversationsStore::list() {
    const auto key = keyForUse();
    if (!key) return key.error();
    // The retention goes along with the listing too, as it does with save and reopen, and is read
    // anew for each run.
    const auto output =
        call(QStringLiteral("list"), QJsonObject{{QStringLiteral("retentionDays"), retentionDays()}}, *key);
    if (!output) return output.error();
    const QJsonObject& reply = *output;
    JsonDecodeError error;
    JsonObjectReader reader(reply, &error);
    QList<Row> rows = reader.records<Row>(QStringLiteral("conversations"));
    // `error` has a meaning only when the reader is not ok, so it is looked at after the records
    // were read. A refusal here fails the whole list, whereas reopen leaves single elements out.
    if (!reader.ok()) return ConversationsStoreError::unexpectedReply(error);
    return rows;
}

Result<QByteArray, ConversationsStoreError> ConversationsStore::load(const QString& id) {
    const auto key = keyForUse();
    if (!key) return key.error();
    const auto output = call(QStringLiteral("load"), QJsonObject{{QStringLiteral("id"), id}}, *key);
    if (!output) return output.error();
    const QJsonObject& reply = *output;
    const auto conversation = member(reply, QStringLiteral("conversation"));
    if (!conversation) return conversation.error();
    const QJsonObject object = conversation->toObject();
    // member() lets a null "conversation" through, and toObject() turns anything but an object
    // into an empty one, so the type is tested on the value itself. Only the presence of
    // "document" is required: a null document comes back as the bytes null.
    if (!conversation->isObject() || !object.contains(QStringLiteral("document")))
        return ConversationsStoreError(unusable(QStringLiteral("the engine gave no conversation.")));
    const std::optional<QByteArray> document = encodeJsonValue(object.value(QStringLiteral("document")));
    if (!document) return ConversationsStoreError::encoding();
    return *document;
}

Result<QList<ConversationsStore::Stored>, ConversationsStoreError> ConversationsStore::reopen(
    const QStringList& ids, bool fill, const QStringList& skip, qint64 limit) {
    const auto key = keyForUse();
    if (!key) return key.error();
    // These values are only handed on; the conversations that come back are not compared with
    // `ids`, `skip` or `limit` here.
    const QJsonObject input{{QStringLiteral("retentionDays"), retentionDays()},
                            {QStringLiteral("ids"), textArray(ids)},
                            {QStringLiteral("fill"), fill},
                            {QStringLiteral("skip"), textArray(skip)},
                            {QStringLiteral("limit"), limit}};
    const auto output = call(QStringLiteral("reopen"), input, *key);
    if (!output) return output.error();
    const QJsonObject& reply = *output;
    const auto conversations = member(reply, QStringLiteral("conversations"));
    if (!conversations) return conversations.error();
    // A missing or wrongly typed list fails the whole operation, unlike a bad element inside it.
    // An empty list is a success with no conversations.
    if (!conversations->isArray()) {
        return ConversationsStoreError::unexpectedReply(JsonDecodeError(
            JsonDecodeError::Case::wrongType, QStringLiteral("conversations"), QStringLiteral("a list")));
    }
    QList<Stored> stored;
    for (const QJsonValue& element : conversations->toArray()) {
        // Whatever is not a conversation is left out without a word.
        const QJsonObject object = element.toObject();
        const QJsonValue id = object.value(QStringLiteral("id"));
        if (!element.isObject() || !id.isString() || !object.contains(QStringLiteral("document"))) continue;
        const std::optional<QByteArray> document = encodeJsonValue(object.value(QStringLiteral("document")));
        if (!document) continue;
        const QJsonValue updatedAt = object.value(QStringLiteral("updatedAt"));
        // An "updatedAt" that is missing or not a text leaves the field empty but keeps the
        // conversation; only a missing identifier or document drops it.
        stored.append(
            Stored{id.toString(), updatedAt.isString() ? updatedAt.toString() : QString(), *document});
    }
    return stored;
}

Result<void, ConversationsStoreError> ConversationsStore::remove(const QString& id) {
    const auto output = call(QStringLiteral("delete"), QJsonObject{{QStringLiteral("id"), id}}, std::nullopt);
    if (!output) return output.error();
    return {};
}

Result<void, ConversationsStoreError> ConversationsStore::removeAll() {
    const auto output = call(QStringLiteral("delete-all"), std::nullopt, std::nullopt);
    if (!output) return output.error();
    return {};
}

Result<ConversationsStore::Status, ConversationsStoreError> ConversationsStore::status() {
    // This run must stay without a key: keyForUse calls status() when it finds none, so asking it
    // for one here would never end.
    const auto output = call(QStringLiteral("status"), std::nullopt, std::nullopt);
    if (!output) return output.error();
    JsonDecodeError error;
    std::optional<Status> status = Status::fromJson(*output, &error);
    if (!status) return ConversationsStoreError::unexpectedReply(error);
    return *status;
}

Result<QString, ConversationsStoreError> ConversationsStore::keyForUse() {
    // existingKey() has three outcomes: an error when the key could not be read, a success holding
    // none when there is no key, and a success holding the key. Only the second may lead to a new
    // key; treating the first like it could make another key while one exists.
    const auto existing = keys_->existingKey();
    if (!existing) {
        return ConversationsStoreError(
            ConversationsFailure(QStringLiteral("The key for the saved conversations could not be read from "
                                                "the keyring. Nothing was changed.")));
    }
    // The first star opens the Result, the second the optional inside it.
    if (*existing) return **existing;
    // Only a reading that says nothing is saved allows a new key: one made over saved conversations could
    // never read them, and the key is never replaced once made.
    const auto saved = status();
    if (!saved) return saved.error();
    // With 3 conversations saved and no key the operation stops here; with 0 it goes on to make
    // one.
    if (saved->conversations > 0) {
        return ConversationsStoreError(ConversationsFailure(QStringLiteral(
            "The saved conversations cannot be read on this computer because their key is missing. "
            "Delete them to start again.")));
    }
    const auto made = keys_->makeKey();
    if (!made) {
        return ConversationsStoreError(unusable(QStringLiteral("the key could not be made (") +
                                                made.error().message() + QStringLiteral(").")));
    }
    return *made;
}

ConversationsStore::KeyState ConversationsStore::keyState() {
    const auto saved = status();
    // A status that fails also reads as ready, and the keyring is then not asked. With nothing
    // saved a missing key is no trouble, since keyForUse makes one on the next keyed operation.
    if (!saved || saved->conversations < 1) return KeyState::ready;
    const auto existing = keys_->existingKey();
    if (!existing) return KeyState::unreadable;
    return *existing ? KeyState::ready : KeyState::missing;
}

}  // namespace quenmar
