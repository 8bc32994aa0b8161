#include "support/conversations/ConversationsTesting.h"

#include "app/conversations/KeychainConversationsKey.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace quenmar::test {

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

bool settle(ConversationsQueue& queue) {
    // An answer may hand the queue more work (the next write, a storage reading): a few rounds see it
    // through.
    for (int round = 0; round < 4; ++round) {
        if (!queue.waitUntilIdle(std::chrono::seconds(10))) return false;
        QCoreApplication::processEvents();
    }
    return true;
}

void storeConversationsKey(testing::FakeKeychain& keychain, const QByteArray& key) {
    platform::KeychainItem item;
    item.service = KeychainConversationsKey::service;
    item.account = KeychainConversationsKey::account;
    item.data = key;
    keychain.put(item);
}

}  // namespace quenmar::test
