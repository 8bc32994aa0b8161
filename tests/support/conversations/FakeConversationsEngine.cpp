#include "support/conversations/FakeConversationsEngine.h"

namespace quenmar::test {

FakeConversationsEngine::FakeConversationsEngine() {
    answer(QStringLiteral("status"), statusReply(0, false, 0));
    answer(QStringLiteral("list"), QByteArray(R"({"ok":true,"conversations":[]})"));
    answer(QStringLiteral("reopen"), QByteArray(R"({"ok":true,"conversations":[]})"));
}

QByteArray FakeConversationsEngine::statusReply(qint64 conversations, bool exists, qint64 bytes,
                                                const QString& path) {
    return QStringLiteral(R"({"ok":true,"path":"%1","exists":%2,"conversations":%3,"bytes":%4})")
        .arg(path, exists ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(conversations)
        .arg(bytes)
        .toUtf8();
}

void FakeConversationsEngine::answer(const QString& operation, Reply reply) {
    answer(operation, [reply](const Run&) { return reply; });
}

void FakeConversationsEngine::answer(const QString& operation, std::function<Reply(const Run&)> reply) {
    std::lock_guard lock(mutex_);
    replies_.insert(operation, std::move(reply));
}

void FakeConversationsEngine::closeGate() {
    std::lock_guard lock(mutex_);
    gateClosed_ = true;
}

void FakeConversationsEngine::openGate() {
    std::lock_guard lock(mutex_);
    gateClosed_ = false;
    changed_.notify_all();
}

bool FakeConversationsEngine::waitForRuns(int count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return runs_.size() >= count; });
}

QList<FakeConversationsEngine::Run> FakeConversationsEngine::runs() const {
    std::lock_guard lock(mutex_);
    return runs_;
}

QList<FakeConversationsEngine::Run> FakeConversationsEngine::runs(const QString& operation) const {
    QList<Run> found;
    for (const Run& run : runs())
        if (run.operation == operation) found << run;
    return found;
}

FakeConversationsEngine::Reply FakeConversationsEngine::runConversations(
    const QString& operation, const std::optional<QByteArray>& input, const std::optional<QString>& key) {
    std::unique_lock lock(mutex_);
    const Run run{operation, input, key};
    runs_ << run;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !gateClosed_; });
    const auto reply = replies_.find(operation);
    if (reply == replies_.end()) return QByteArray(R"({"ok":true})");
    const auto make = reply.value();
    lock.unlock();
    return make(run);
}

}  // namespace quenmar::test
