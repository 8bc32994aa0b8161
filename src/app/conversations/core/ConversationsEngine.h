#pragma once

// One "conversations" operation of the engine: the store's only way to the saved conversations. The
// engine gateway's runner implements it.

#include "app/conversations/core/ConversationsFailure.h"
#include "common/Result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quenmar {

// Why a run gave no output: a failure already worded for the user (the engine stopped), or the run could
// not be made (no engine, no environment, no start, input not taken), with the reason.
class ConversationsRunError {
public:
    enum class Case { failure, notRun };

    static ConversationsRunError failure(ConversationsFailure failure) {
        return ConversationsRunError(Case::failure, failure.message());
    }
    static ConversationsRunError notRun(QString reason) {
        return ConversationsRunError(Case::notRun, std::move(reason));
    }

    Case kind() const { return kind_; }
    // The failure's sentence, or the reason the run could not be made.
    const QString& message() const { return message_; }

    bool operator==(const ConversationsRunError&) const = default;

private:
    ConversationsRunError(Case kind, QString message) : kind_(kind), message_(std::move(message)) {}

    Case kind_;
    QString message_;
};

class ConversationsEngine {
public:
    virtual ~ConversationsEngine() = default;

    // Runs "conversations <operation>" with `input` on standard input (none: an input that ends at once)
    // and the store key in the engine's environment (none: no key at all), and gives everything the
    // engine printed. Blocks the calling thread until the engine has exited; never on the main thread.
    virtual Result<QByteArray, ConversationsRunError> runConversations(const QString& operation,
                                                                       const std::optional<QByteArray>& input,
                                                                       const std::optional<QString>& key) = 0;
};

}  // namespace quenmar
