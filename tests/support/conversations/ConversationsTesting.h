#pragma once

// Helpers of the saved conversations' tests: waiting for the conversations queue and the answers it posts,
// and the store key in a fake keychain.

#include "app/conversations/ConversationsQueue.h"
#include "support/FakeKeychain.h"

#include <QByteArray>

#include <functional>

namespace quenmar::test {

// Runs the event loop until `done` holds; false after the timeout.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// Waits until the queue has run dry and the answers its work posted (and the work they start) have come
// through; false when the queue did not run dry in time.
[[nodiscard]] bool settle(ConversationsQueue& queue);
// Puts a store key in the keychain, as a computer that has used saved conversations has.
void storeConversationsKey(testing::FakeKeychain& keychain, const QByteArray& key = "K");

}  // namespace quenmar::test
