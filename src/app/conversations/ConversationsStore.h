#pragma once

// The application's only way to the saved conversations, which the engine keeps in one encrypted file:
// every operation starts the engine once ("conversations" and an operation word), hands it one JSON
// object (or nothing) and reads one JSON object back. Documents travel inside as nested JSON values.
// Keyed operations hand over the store key, made on first use while nothing is saved yet.
//
// Every operation blocks until the engine has exited, so it runs only on the conversations queue, one at
// a time (making the key relies on that). The store keeps no state, cache or lock of its own.

#include "app/conversations/ConversationsKeyProviding.h"
#include "app/conversations/core/ConversationsEngine.h"
#include "app/conversations/core/ConversationsFailure.h"
#include "common/RecordJson.h"
#include "common/Result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

// Why a store operation failed: a failure worded for the user, a reply of the wrong shape, or a value
// that cannot be written as JSON.
class ConversationsStoreError {
public:
    enum class Case { failure, unexpectedReply, encoding };

    ConversationsStoreError(ConversationsFailure failure)
        : kind_(Case::failure), message_(failure.message()) {}
    static ConversationsStoreError unexpectedReply(const JsonDecodeError& error) {
        return ConversationsStoreError(Case::unexpectedReply, error.message());
    }
    static ConversationsStoreError encoding();

    Case kind() const { return kind_; }
    // The failure's sentence, or the description of the other cases.
    const QString& message() const { return message_; }
    // The failure of the `failure` case; none for the others.
    std::optional<ConversationsFailure> failure() const;

    bool operator==(const ConversationsStoreError&) const = default;

private:
    ConversationsStoreError(Case kind, QString message) : kind_(kind), message_(std::move(message)) {}

    Case kind_;
    QString message_;
};

class ConversationsStore {
public:
    // Where the engine keeps the store file, whether it exists, how many conversations it holds, its size.
    struct Status {
        QString path;
        bool exists = false;
        qint64 conversations = 0;
        qint64 bytes = 0;

        bool operator==(const Status&) const = default;
        static std::optional<Status> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    // One saved conversation as listed. The times stay the engine's text.
    struct Row {
        QString id;
        std::optional<QString> title;
        QString createdAt;
        QString updatedAt;
        QStringList sources;
        qint64 bytes = 0;
        std::optional<bool> unreadable;

        bool operator==(const Row&) const = default;
        static std::optional<Row> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    // One conversation brought back by reopen, its document as JSON bytes.
    struct Stored {
        QString id;
        QString updatedAt;
        QByteArray document;

        bool operator==(const Stored&) const = default;
    };

    // The store key as the Conversations pane shows it.
    enum class KeyState { ready, missing, unreadable };

    // The days of the retention in force, none to keep until deleted; asked afresh on any thread.
    using RetentionDays = std::function<std::optional<int>()>;

    // Without a retention the store sends "forever" (the settings pane's store sends none at all).
    ConversationsStore(std::shared_ptr<ConversationsEngine> engine,
                       std::shared_ptr<ConversationsKeyProviding> keys, RetentionDays retention = {});

    Result<void, ConversationsStoreError> save(const QString& id, const QString& title,
                                               const QStringList& sources, const QByteArray& document);
    Result<QList<Row>, ConversationsStoreError> list();
    // The document, as JSON bytes.
    Result<QByteArray, ConversationsStoreError> load(const QString& id);
    // `fill`: the engine may add conversations to those asked for; `skip`: identifiers that must not come
    // back. Elements that are not conversations are left out.
    Result<QList<Stored>, ConversationsStoreError> reopen(const QStringList& ids, bool fill,
                                                          const QStringList& skip, qint64 limit);
    // Deleting needs no key, so conversations can be deleted on a computer that lost it.
    Result<void, ConversationsStoreError> remove(const QString& id);
    Result<void, ConversationsStoreError> removeAll();
    Result<Status, ConversationsStoreError> status();

    // The stored key; without one, a new key once the engine's status says no conversation is saved (a
    // new key could not read saved ones). A status that cannot be had fails with its own error.
    Result<QString, ConversationsStoreError> keyForUse();
    // Never makes a key.
    KeyState keyState();

private:
    // The reply object of a run whose envelope says it succeeded.
    Result<QJsonObject, ConversationsStoreError> call(const QString& operation,
                                                      const std::optional<QJsonObject>& input,
                                                      const std::optional<QString>& key);
    QJsonValue retentionDays() const;

    std::shared_ptr<ConversationsEngine> engine_;
    std::shared_ptr<ConversationsKeyProviding> keys_;
    RetentionDays retention_;
};

// The JSON text of one value, compact; none when it holds a number that is not finite (which JSON cannot
// carry, and which Qt would write as null). Half a surrogate pair is written as U+FFFD.
std::optional<QByteArray> encodeJsonValue(const QJsonValue& value);

}  // namespace quenmar
