#pragma once

// The engine's conversations runs in memory: records every run, answers from a table by operation word, and
// can hold runs at a gate until the test opens it (a slow or hung engine).

#include "app/conversations/core/ConversationsEngine.h"

#include <QHash>
#include <QList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace quenmar::test {

class FakeConversationsEngine final : public ConversationsEngine {
public:
    struct Run {
        QString operation;
        std::optional<QByteArray> input;
        std::optional<QString> key;
    };
    using Reply = Result<QByteArray, ConversationsRunError>;

    // Answers: {"ok":true}; "status" reports an empty store; "list" and "reopen" no conversations.
    FakeConversationsEngine();

    // From now on, `operation` answers `reply`.
    void answer(const QString& operation, Reply reply);
    // From now on, `operation` answers what `reply` makes of the run.
    void answer(const QString& operation, std::function<Reply(const Run&)> reply);
    // Runs started from now on wait until openGate(); a test opens it before the engine goes.
    void closeGate();
    void openGate();
    // Waits (really) until `count` runs have started; false after the timeout.
    bool waitForRuns(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    QList<Run> runs() const;
    QList<Run> runs(const QString& operation) const;

    Reply runConversations(const QString& operation, const std::optional<QByteArray>& input,
                           const std::optional<QString>& key) override;

    // The "status" reply of a store holding `conversations`.
    static QByteArray statusReply(
        qint64 conversations, bool exists = true, qint64 bytes = 4096,
        const QString& path = QStringLiteral("/home/ann/.local/share/Quenmar/conversations.qmc"));

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QHash<QString, std::function<Reply(const Run&)>> replies_;
    QList<Run> runs_;
    bool gateClosed_ = false;
};

}  // namespace quenmar::test
