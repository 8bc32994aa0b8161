#pragma once

// Helpers of the saved conversations' tests: waiting for the conversations queue and the answers it posts,
// and the store key in a fake keychain.

#include "app/conversations/ConversationsQueue.h"
#include "app/conversations/ConversationsStore.h"
#include "app/conversations/KeychainConversationsKey.h"
#include "support/FakeKeychain.h"
#include "support/FakePreferences.h"
#include "support/conversations/FakeConversationsEngine.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace quenmar::test {

// Runs the event loop until `done` holds; false after the timeout.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// Waits until the queue has run dry and the answers its work posted (and the work they start) have come
// through; false when the queue did not run dry in time.
[[nodiscard]] bool settle(ConversationsQueue& queue);
// Puts a store key in the keychain, as a computer that has used saved conversations has.
void storeConversationsKey(testing::FakeKeychain& keychain, const QByteArray& key = "K");

// A store over the engine's conversations runs in memory, with its own queue, preferences and keychain (the
// key stored, unless told otherwise). The engine's gate is opened before the queue ends, so no test leaves a
// run waiting.
struct ConversationsRig {
    explicit ConversationsRig(bool withKey = true) {
        if (withKey) storeConversationsKey(keychain);
    }
    ~ConversationsRig() { engine->openGate(); }

    FakePreferences defaults;
    testing::FakeKeychain keychain;
    std::shared_ptr<FakeConversationsEngine> engine = std::make_shared<FakeConversationsEngine>();
    ConversationsQueue queue;
    std::shared_ptr<ConversationsStore> store =
        std::make_shared<ConversationsStore>(engine, std::make_shared<KeychainConversationsKey>(keychain));
};

}  // namespace quenmar::test
