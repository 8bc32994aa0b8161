/*
 * Runs two keychain-backed key stores against a fake keychain and checks both the results they
 * return and the calls they make. Tests seed the fake with put, queue errors with failNext, then
 * look at its items and recorded calls. The provider store answers repeated loads from a cache,
 * whereas the embedding store reads the keychain on each load. A load yields an error or an
 * optional key, so "nothing stored" and "could not read" stay distinct. Each test gets its own
 * fixture, so no cached key or queued failure passes from one test to another.
 */
#include "app/config/APIKeyStoreError.h"
#include "app/config/KeychainAPIKeyStore.h"
#include "app/config/KeychainEmbeddingKeyStore.h"
#include "support/FakeKeychain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace quenmar {
namespace api_key_store_test {
namespace {

using namespace platform;
using testing::FakeKeychain;
using Op = FakeKeychain::Operation;

// The provider store is built without being told a service, so seeded items are found only while
// the name it uses itself equals this string.
const QString kService = QStringLiteral("com.quenmar.app.api-auth");

// Leaves accessibility at its default, so the tests that check accessibility let the store create
// the item instead of seeding it.
KeychainItem storedItem(const QString& account, const QByteArray& data) {
    KeychainItem item;
    item.service = kService;
    item.account = account;
    item.data = data;
    return item;
}

TEST(APIKeyStoreError, MessagesCarryTheStatus) {
    // Status 0 is tried below as well, because the stores report it for data that was read but is
    // not text; the message must still print the number.
    EXPECT_EQ(APIKeyStoreError::keychain(-25293).message(),
              QStringLiteral("Could not access the API key in the keyring (status -25293)."));
    EXPECT_EQ(APIKeyStoreError::keychain(0).message(),
              QStringLiteral("Could not access the API key in the keyring (status 0)."));
    EXPECT_EQ(APIKeyStoreError::missing().message(),
              QStringLiteral("Enter an API key before enabling authentication."));
}

class KeychainAPIKeyStoreTest : public ::testing::Test {
protected:
    // Declared before the store because members are initialised in declaration order and the
    // store's initialiser uses it. Destruction runs the other way, so the store goes first.
    FakeKeychain keychain;
    KeychainAPIKeyStore store{keychain};
};

TEST_F(KeychainAPIKeyStoreTest, SaveTrimsCreatesThisDeviceItemAndLaterLoadsComeFromTheCache) {
    // The padding mixes a no-break space, tab, space, newline and line separator, so trimming must
    // cover Unicode white space and not just ASCII. Only the nine bytes of sk-live-1 may reach the
    // keychain.
    ASSERT_TRUE(store.save(QStringLiteral("\u00a0\t sk-live-1 \n\u2028"), AIProvider::openAI));

    const auto item = keychain.item(kService, QStringLiteral("openai"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->data, QByteArray("sk-live-1"));
    EXPECT_EQ(item->accessibility, KeychainAccessibility::afterFirstUnlockThisDeviceOnly);

    // Forgets the calls save made, so an empty list after the load proves the key came from what
    // save left in the cache.
    keychain.clearCalls();
    const auto loaded = store.load(AIProvider::openAI);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, std::optional<QString>(QStringLiteral("sk-live-1")));
    EXPECT_TRUE(keychain.calls().isEmpty());
}

TEST_F(KeychainAPIKeyStoreTest, SecondSaveReplacesOnlyTheData) {
    ASSERT_TRUE(store.save(QStringLiteral("first"), AIProvider::anthropic));
    ASSERT_TRUE(store.save(QStringLiteral("second"), AIProvider::anthropic));
    // The first save finds no item and adds one; the second must update it. Deleting and adding
    // again would make this count 2.
    EXPECT_EQ(keychain.callCount(Op::add), 1);
    EXPECT_EQ(keychain.itemCount(), 1);
    const auto item = keychain.item(kService, QStringLiteral("anthropic"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->data, QByteArray("second"));
    EXPECT_EQ(item->accessibility, KeychainAccessibility::afterFirstUnlockThisDeviceOnly);
}

TEST_F(KeychainAPIKeyStoreTest, BlankKeyIsRefusedAndLeavesTheStoredOneAlone) {
    keychain.put(storedItem(QStringLiteral("openai"), "kept"));
    // Trimming leaves nothing, so the save is refused before it makes a keychain call. Seeding
    // with put is not recorded as a call, which is why the list can be expected empty.
    const auto saved = store.save(QStringLiteral(" \n\t "), AIProvider::openAI);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), APIKeyStoreError::missing());
    EXPECT_TRUE(keychain.calls().isEmpty());
    const auto kept = keychain.item(kService, QStringLiteral("openai"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->data, QByteArray("kept"));
}

TEST_F(KeychainAPIKeyStoreTest, WriteFailuresReportTheStatusAndLeaveTheCacheAlone) {
    keychain.put(storedItem(QStringLiteral("openai"), "old"));
    // Fills the cache with "old". If save put the new key in the cache before the keychain
    // accepted it, the load after the failed save would return "new".
    ASSERT_EQ(*store.load(AIProvider::openAI), std::optional<QString>(QStringLiteral("old")));

    keychain.failNext(Op::update, errSecAuthFailed);
    auto saved = store.save(QStringLiteral("new"), AIProvider::openAI);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), APIKeyStoreError::keychain(errSecAuthFailed));
    EXPECT_EQ(*store.load(AIProvider::openAI), std::optional<QString>(QStringLiteral("old")));

    // There is no anthropic item, so save gets past update and ends in add; the failure is
    // therefore queued on add.
    keychain.failNext(Op::add, errSecNotAvailable);
    saved = store.save(QStringLiteral("key"), AIProvider::anthropic);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), APIKeyStoreError::keychain(errSecNotAvailable));
}

TEST_F(KeychainAPIKeyStoreTest, OllamaFallsBackToTheBearerTokenOtherProvidersNever) {
    keychain.put(storedItem(QStringLiteral("bearer-token"), "token-1"));
    // The ollama account is missing, so the lookup goes on to bearer-token and returns its text.
    EXPECT_EQ(*store.load(AIProvider::ollama), std::optional<QString>(QStringLiteral("token-1")));
    EXPECT_EQ(*store.load(AIProvider::openAI), std::nullopt);
    for (const auto& call : keychain.calls()) {
        // Reads ask for the data and leave interaction on.
        EXPECT_EQ(call.service, kService);
        EXPECT_TRUE(call.withData);
        EXPECT_EQ(call.interaction, KeychainInteraction::allowed);
        if (call.account == QStringLiteral("bearer-token")) continue;
        EXPECT_TRUE(call.account == QStringLiteral("ollama") || call.account == QStringLiteral("openai"));
    }
    // Two reads for Ollama, its own account and then bearer-token, plus one for OpenAI, which
    // stops after its own account.
    EXPECT_EQ(keychain.callCount(Op::copy), 3);

    // An "ollama" item wins over the bearer token.
    KeychainAPIKeyStore fresh(keychain);
    // The first store has already cached token-1 for Ollama and would not see this item, hence the
    // fresh store.
    keychain.put(storedItem(QStringLiteral("ollama"), "own"));
    EXPECT_EQ(*fresh.load(AIProvider::ollama), std::optional<QString>(QStringLiteral("own")));
}

TEST_F(KeychainAPIKeyStoreTest, NothingFoundIsCachedUntilTheNextSave) {
    EXPECT_EQ(*store.load(AIProvider::anthropic), std::nullopt);
    // Changes the keychain behind the store's back. The next load must still give the cached miss,
    // so the copy count stays at 1.
    keychain.put(storedItem(QStringLiteral("anthropic"), "added-elsewhere"));
    EXPECT_EQ(*store.load(AIProvider::anthropic), std::nullopt);
    EXPECT_EQ(keychain.callCount(Op::copy), 1);

    // A successful save replaces the cached miss, so the following load sees the key.
    ASSERT_TRUE(store.save(QStringLiteral("mine"), AIProvider::anthropic));
    EXPECT_EQ(*store.load(AIProvider::anthropic), std::optional<QString>(QStringLiteral("mine")));
}

TEST_F(KeychainAPIKeyStoreTest, FailedReadsAreReportedAndNotCached) {
    keychain.put(storedItem(QStringLiteral("openai"), "sk"));
    // The queued failure is used up by one read. The same load further down then succeeds, which
    // it could not do if the error had been cached.
    keychain.failNext(Op::copy, errSecAuthFailed);
    const auto failed = store.load(AIProvider::openAI);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), APIKeyStoreError::keychain(-25293));
    EXPECT_EQ(failed.error().message(),
              QStringLiteral("Could not access the API key in the keyring (status -25293)."));
    EXPECT_EQ(*store.load(AIProvider::openAI), std::optional<QString>(QStringLiteral("sk")));

    // A failing bearer-token read fails the Ollama lookup, uncached too.
    keychain.failNext(Op::copy, errSecItemNotFound);
    // Queued failures are taken in order: the read of the ollama account gets errSecItemNotFound
    // and moves on, and the read of bearer-token gets this one.
    keychain.failNext(Op::copy, errSecInteractionNotAllowed);
    const auto ollama = store.load(AIProvider::ollama);
    ASSERT_FALSE(ollama);
    EXPECT_EQ(ollama.error(), APIKeyStoreError::keychain(errSecInteractionNotAllowed));
    // Both failures are spent and neither account exists, so the retry reads the keychain afresh
    // and finds nothing.
    EXPECT_EQ(*store.load(AIProvider::ollama), std::nullopt);
}

TEST_F(KeychainAPIKeyStoreTest, ItemThatIsNotTextFailsWithStatusZero) {
    // The byte 0xFF cannot occur in UTF-8, so decoding fails. The keychain itself reported no
    // error, which is why the status is 0.
    keychain.put(storedItem(QStringLiteral("openai"), QByteArray("\xff\xfe\x80", 3)));
    const auto loaded = store.load(AIProvider::openAI);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), APIKeyStoreError::keychain(0));

    // Truncated multi-byte sequence at the end.
    keychain.put(storedItem(QStringLiteral("anthropic"), QByteArray("key\xc3", 4)));
    // 0xC3 opens a two-byte sequence whose second byte is absent; the load must fail rather than
    // return "key".
    EXPECT_FALSE(store.load(QStringLiteral("anthropic")));
    // The stored text comes back as stored, blanks included.
    keychain.put(storedItem(QStringLiteral("ollama"), " k\xc3\xa9y "));
    EXPECT_EQ(*store.load(QStringLiteral("ollama")), std::optional<QString>(QStringLiteral(" k\u00e9y ")));
}

TEST_F(KeychainAPIKeyStoreTest, ConcurrentFirstLookupsReadTheKeychainOnce) {
    keychain.put(storedItem(QStringLiteral("openai"), "sk"));
    std::vector<std::thread> threads;
    std::atomic<int> matches{0};
    for (int i = 0; i < 8; ++i) {
        // The threads only count matches, and the expectations run after the join. A single copy
        // for eight loads means a lookup under way is shared and not repeated.
        threads.emplace_back([&] {
            const auto loaded = store.load(AIProvider::openAI);
            if (loaded && *loaded == std::optional<QString>(QStringLiteral("sk"))) ++matches;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(matches.load(), 8);
    EXPECT_EQ(keychain.callCount(Op::copy), 1);
}

TEST_F(KeychainAPIKeyStoreTest, SaveWaitingForTheKeychainHoldsUpNoLoad) {
    keychain.put(storedItem(QStringLiteral("anthropic"), "ant"));
    std::promise<void> writing;
    std::promise<void> answer;
    const std::shared_future<void> answered = answer.get_future().share();
    // Blocks only on update, so the other load's read passes freely. The save makes one update
    // call before it adds, which matters because a promise may be set only once.
    keychain.setBeforeCall([&](const FakeKeychain::Call& call) {
        if (call.operation != Op::update) return;
        writing.set_value();
        answered.wait();
    });

    auto saving =
        std::async(std::launch::async, [&] { return store.save(QStringLiteral("sk"), AIProvider::openAI); });
    // The hook must be released before leaving: a future from std::async waits for its task when
    // destroyed, so returning with the save still blocked would hang the test.
    if (writing.get_future().wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        answer.set_value();
        FAIL() << "the save never reached the keychain";
    }
    auto loading = std::async(std::launch::async, [&] { return store.load(AIProvider::anthropic); });
    const bool done = loading.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Released before the result is judged, so a load that was held up can finish and the test
    // reports a failure instead of hanging in get.
    answer.set_value();
    EXPECT_TRUE(done) << "a save waiting for the keychain held up a load";
    EXPECT_EQ(*loading.get(), std::optional<QString>(QStringLiteral("ant")));
    EXPECT_TRUE(saving.get());
    EXPECT_EQ(*store.load(AIProvider::openAI), std::optional<QString>(QStringLiteral("sk")));
}

class KeychainEmbeddingKeyStoreTest : public ::testing::Test {
protected:
    FakeKeychain keychain;
    KeychainEmbeddingKeyStore store{kService, QStringLiteral("metric-embedding"), keychain};
};

TEST_F(KeychainEmbeddingKeyStoreTest, LoadReadsTheKeychainEveryTime) {
    struct Case {
        const char* name;
        std::optional<QByteArray> stored;
        std::optional<OSStatus> failure;
        Result<std::optional<QString>, APIKeyStoreError> expected;
    };
    // The bytes C0 AF are an overlong form that UTF-8 forbids, so they give status 0, while a
    // refused read passes on the keychain's own status.
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt, std::optional<QString>()},
        {"empty", QByteArray(""), std::nullopt, std::optional<QString>()},
        {"stored", QByteArray("emb-key"), std::nullopt, std::optional<QString>(QStringLiteral("emb-key"))},
        {"not text", QByteArray("\xc0\xaf", 2), std::nullopt, APIKeyStoreError::keychain(0)},
        {"refused", QByteArray("emb-key"), errSecAuthFailed, APIKeyStoreError::keychain(errSecAuthFailed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake and store per row keep one row's item or queued failure out of the next.
        FakeKeychain local;
        KeychainEmbeddingKeyStore localStore(kService, QStringLiteral("metric-embedding"), local);
        if (c.stored) local.put(storedItem(QStringLiteral("metric-embedding"), *c.stored));
        if (c.failure) local.failNext(Op::copy, *c.failure);
        const auto loaded = localStore.load();
        // Stops the test on a mismatch, before the value or the error is taken from a result that
        // holds the other.
        ASSERT_EQ(loaded.has_value(), c.expected.has_value());
        if (loaded) {
            EXPECT_EQ(*loaded, *c.expected);
        } else {
            EXPECT_EQ(loaded.error(), c.expected.error());
        }
    }

    keychain.put(storedItem(QStringLiteral("metric-embedding"), "k"));
    (void)store.load();
    (void)store.load();
    EXPECT_EQ(keychain.callCount(Op::copy), 2);
    for (const auto& call : keychain.calls()) {
        EXPECT_EQ(call.service, kService);
        EXPECT_EQ(call.account, QStringLiteral("metric-embedding"));
        // Every run's environment reads it: a locked keyring must not prompt once per run.
        EXPECT_EQ(call.interaction, KeychainInteraction::notAllowed);
    }
}

TEST_F(KeychainEmbeddingKeyStoreTest, SaveTrimsUpdatesInPlaceAndBlankDeletes) {
    ASSERT_TRUE(store.save(QStringLiteral("  one \n")));
    auto item = keychain.item(kService, QStringLiteral("metric-embedding"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->data, QByteArray("one"));
    EXPECT_EQ(item->accessibility, KeychainAccessibility::afterFirstUnlockThisDeviceOnly);

    ASSERT_TRUE(store.save(QStringLiteral("two")));
    EXPECT_EQ(keychain.callCount(Op::add), 1);
    item = keychain.item(kService, QStringLiteral("metric-embedding"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->data, QByteArray("two"));

    // A blank key means "delete" here, unlike in the provider store, which refuses it and keeps
    // the old one.
    ASSERT_TRUE(store.save(QStringLiteral(" \t")));
    EXPECT_EQ(keychain.itemCount(), 0);
    // Deleting what is not there is fine, through save and remove alike.
    EXPECT_TRUE(store.save(QString()));
    EXPECT_TRUE(store.remove());
}

TEST_F(KeychainEmbeddingKeyStoreTest, OtherStatusesFail) {
    keychain.failNext(Op::remove, errSecAuthFailed);
    auto removed = store.remove();
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), APIKeyStoreError::keychain(errSecAuthFailed));

    // A blank save goes through remove, so a failure there has to come back from save. Only a
    // missing item counts as success.
    keychain.failNext(Op::remove, errSecNotAvailable);
    removed = store.save(QString());
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), APIKeyStoreError::keychain(errSecNotAvailable));

    keychain.failNext(Op::add, errSecDuplicateItem);
    const auto saved = store.save(QStringLiteral("k"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), APIKeyStoreError::keychain(errSecDuplicateItem));
}

}  // namespace
}  // namespace api_key_store_test
}  // namespace quenmar
