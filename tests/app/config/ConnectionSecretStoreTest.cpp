/*
 * Checks how a store of connection secrets reads, writes, caches and lists them over a fake
 * keychain, along with its in-memory counterpart and the messages its errors produce. Most tests
 * follow one pattern: put items into the fake or queue failing statuses, call the store, then
 * compare both the result and the keychain calls that were recorded. The cache is the state that
 * matters throughout: found and saved values enter it, while absences and failed reads do not.
 * Later steps in a test often rely on what earlier ones cached, so their order counts. The last
 * keychain tests use threads to check which reads must wait for each other and which must not.
 */
#include "app/config/ConnectionSecretName.h"
#include "app/config/InMemoryConnectionSecretStore.h"
#include "app/config/KeychainConnectionSecretStore.h"
#include "support/FakeKeychain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace quenmar {
namespace {

using namespace platform;
using testing::FakeKeychain;
using Op = FakeKeychain::Operation;

// Must equal the service the store files its items under, since tests look up saved items by it
// and put in items the store should find.
const QString kService = QStringLiteral("com.quenmar.app.connection");

// Builds an item to put straight into the fake, so the store's cache knows nothing of it.
// Accessibility stays unset, which lets a test tell an untouched item from one the store has added
// itself.
KeychainItem storedItem(const QString& account, const QByteArray& data) {
    KeychainItem item;
    item.service = kService;
    item.account = account;
    item.label = QStringLiteral("Quenmar \u2014 ") + account;
    item.data = data;
    return item;
}

using Operation = APIKeyStoreError::Operation;

// Builds the expected error for comparison. Listing failures concern no single secret and are
// expected with an empty account.
APIKeyStoreError failed(OSStatus status, Operation operation, const QString& account) {
    return APIKeyStoreError::connectionSecret(status, operation, account);
}

// Reduces the recorded calls to their operations, so that a test can compare the exact sequence
// and not just counts.
QList<Op> operations(const FakeKeychain& keychain) {
    QList<Op> result;
    for (const auto& call : keychain.calls()) result.append(call.operation);
    return result;
}

class KeychainConnectionSecretStoreTest : public ::testing::Test {
protected:
    // Declared before the store, which is built on it, so it is constructed first and destroyed
    // last.
    FakeKeychain keychain;
    KeychainConnectionSecretStore store{keychain};
};

TEST_F(KeychainConnectionSecretStoreTest, LoadOfAnUnknownAccountGivesNothingAndCachesNothing) {
    // The outer result tells success from failure, the inner optional tells whether a secret
    // exists. An unknown account is a success holding nothing.
    EXPECT_EQ(*store.load(QStringLiteral("pg/prod")), std::nullopt);
    EXPECT_EQ(*store.load(QStringLiteral("pg/prod")), std::nullopt);
    // Two copies for two loads show that absence is not remembered, so an item created elsewhere
    // in between would be found.
    ASSERT_EQ(keychain.callCount(Op::copy), 2);
    // Reads go without interaction and ask for the data.
    for (const auto& call : keychain.calls()) {
        EXPECT_EQ(call.interaction, KeychainInteraction::notAllowed);
        EXPECT_TRUE(call.withData);
    }
}

TEST_F(KeychainConnectionSecretStoreTest, SaveCreatesLabelledItemThenUpdatesItInPlace) {
    ASSERT_TRUE(store.save(QStringLiteral("s3cret"), QStringLiteral("pg/prod")));
    auto item = keychain.item(kService, QStringLiteral("pg/prod"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->label, QStringLiteral("Quenmar \u2014 pg/prod"));
    EXPECT_EQ(item->data, QByteArray("s3cret"));
    EXPECT_EQ(item->accessibility, KeychainAccessibility::afterFirstUnlockThisDeviceOnly);

    // An item made elsewhere keeps its accessibility; value and label are replaced.
    KeychainItem foreign = storedItem(QStringLiteral("redis/cache"), "old");
    foreign.label = QStringLiteral("something else");
    keychain.put(foreign);
    keychain.clearCalls();
    // The spaces around the value must survive, as a secret is stored exactly as given.
    ASSERT_TRUE(store.save(QStringLiteral(" new value "), QStringLiteral("redis/cache")));
    // A lone update shows that save tries to update first, without looking the item up; adding is
    // left for when there is nothing to update.
    EXPECT_EQ(operations(keychain), QList<Op>{Op::update});
    item = keychain.item(kService, QStringLiteral("redis/cache"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->data, QByteArray(" new value "));
    EXPECT_EQ(item->label, QStringLiteral("Quenmar \u2014 redis/cache"));
    EXPECT_EQ(item->accessibility, std::nullopt);

    // Saved values are answered from the cache.
    keychain.clearCalls();
    EXPECT_EQ(*store.load(QStringLiteral("redis/cache")),
              std::optional<QString>(QStringLiteral(" new value ")));
    EXPECT_EQ(*store.load(QStringLiteral("pg/prod")), std::optional<QString>(QStringLiteral("s3cret")));
    EXPECT_TRUE(keychain.calls().isEmpty());
}

TEST_F(KeychainConnectionSecretStoreTest, FailedSaveReportsTheStatusAndKeepsTheCachedValue) {
    ASSERT_TRUE(store.save(QStringLiteral("one"), QStringLiteral("es/logs")));
    // The queued status answers the next update alone; calls after it behave normally again.
    keychain.failNext(Op::update, errSecAuthFailed);
    const auto saved = store.save(QStringLiteral("two"), QStringLiteral("es/logs"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), failed(errSecAuthFailed, Operation::keep, "es/logs"));
    // The cache may change only after the keychain has accepted a write. Otherwise this load would
    // answer "two" while the keychain still holds "one".
    EXPECT_EQ(*store.load(QStringLiteral("es/logs")), std::optional<QString>(QStringLiteral("one")));

    // No item exists for es/other, so the update finds nothing and save goes on to add, where the
    // queued status strikes.
    keychain.failNext(Op::add, errSecDuplicateItem);
    const auto added = store.save(QStringLiteral("x"), QStringLiteral("es/other"));
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error(), failed(errSecDuplicateItem, Operation::keep, "es/other"));
}

TEST_F(KeychainConnectionSecretStoreTest, RemoveClearsTheCacheAndMissingItemsAreFine) {
    ASSERT_TRUE(store.save(QStringLiteral("pw"), QStringLiteral("mysql/app")));
    ASSERT_TRUE(store.remove(QStringLiteral("mysql/app")));
    EXPECT_EQ(keychain.itemCount(), 0);
    EXPECT_EQ(*store.load(QStringLiteral("mysql/app")), std::nullopt);

    // Removing what the keychain no longer holds still drops the cached value.
    ASSERT_TRUE(store.save(QStringLiteral("pw"), QStringLiteral("mysql/app")));
    // Deletes the item directly in the fake, so the store still has "pw" cached. Its own remove
    // then meets a missing item, which must count as success and still clear the cache.
    ASSERT_EQ(keychain.remove(kService, QStringLiteral("mysql/app")), errSecSuccess);
    ASSERT_TRUE(store.remove(QStringLiteral("mysql/app")));
    EXPECT_EQ(*store.load(QStringLiteral("mysql/app")), std::nullopt);

    ASSERT_TRUE(store.save(QStringLiteral("pw"), QStringLiteral("mysql/app")));
    keychain.failNext(Op::remove, errSecAuthFailed);
    const auto removed = store.remove(QStringLiteral("mysql/app"));
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), failed(errSecAuthFailed, Operation::remove, "mysql/app"));
    // A refused removal leaves the item in place, so the cached value stays as well.
    EXPECT_EQ(*store.load(QStringLiteral("mysql/app")), std::optional<QString>(QStringLiteral("pw")));
}

TEST_F(KeychainConnectionSecretStoreTest, RefusedReadIsRetriedOnceInteractivelyAndTheItemAdopted) {
    // Both statuses count as a refusal that the user may lift. Each round gets its own keychain
    // and store, because a value cached in the first would hide the read in the second.
    for (const OSStatus refusal : {errSecInteractionNotAllowed, errSecAuthFailed}) {
        SCOPED_TRACE(refusal);
        FakeKeychain local;
        KeychainConnectionSecretStore localStore(local);
        KeychainItem old = storedItem(QStringLiteral("pg/prod"), "pw");
        old.label = QStringLiteral("old label");
        local.put(old);
        local.failNext(Op::copy, refusal);

        EXPECT_EQ(*localStore.load(QStringLiteral("pg/prod")), std::optional<QString>(QStringLiteral("pw")));
        const auto calls = local.calls();
        // The refused read, the interactive one, then the adoption. Adopting removes and adds
        // instead of updating, since an update would leave the item's old accessibility as it was.
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        ASSERT_EQ(operations(local), (QList<Op>{Op::copy, Op::copy, Op::remove, Op::add}));
        EXPECT_EQ(calls[0].interaction, KeychainInteraction::notAllowed);
        EXPECT_EQ(calls[1].interaction, KeychainInteraction::allowed);
        const auto adopted = local.item(kService, QStringLiteral("pg/prod"));
        ASSERT_TRUE(adopted);
        EXPECT_EQ(adopted->data, QByteArray("pw"));
        EXPECT_EQ(adopted->label, QStringLiteral("Quenmar \u2014 pg/prod"));
        EXPECT_EQ(adopted->accessibility, KeychainAccessibility::afterFirstUnlockThisDeviceOnly);

        // A second load without any call shows that the adopted secret was cached, so the user is
        // not asked again.
        local.clearCalls();
        EXPECT_EQ(*localStore.load(QStringLiteral("pg/prod")), std::optional<QString>(QStringLiteral("pw")));
        EXPECT_TRUE(local.calls().isEmpty());
    }
}

TEST_F(KeychainConnectionSecretStoreTest, FailedAdoptionStillReturnsAndCachesTheSecret) {
    keychain.put(storedItem(QStringLiteral("k8s/prod"), "token"));
    keychain.failNext(Op::copy, errSecInteractionNotAllowed);
    // Adoption stops at the failed removal: nothing is added and the old item remains. The secret
    // was already read by then, so the load still succeeds.
    keychain.failNext(Op::remove, errSecAuthFailed);
    EXPECT_EQ(*store.load(QStringLiteral("k8s/prod")), std::optional<QString>(QStringLiteral("token")));
    EXPECT_EQ(keychain.callCount(Op::add), 0);
    const auto adopted = keychain.item(kService, QStringLiteral("k8s/prod"));
    ASSERT_TRUE(adopted);
    EXPECT_EQ(adopted->data, QByteArray("token"));
    keychain.clearCalls();
    EXPECT_EQ(*store.load(QStringLiteral("k8s/prod")), std::optional<QString>(QStringLiteral("token")));
    EXPECT_TRUE(keychain.calls().isEmpty());
}

TEST_F(KeychainConnectionSecretStoreTest, FailuresThatAreNotRetriedOrRetriedInVain) {
    // One load that yields no value: the statuses queued for its copies, the error expected and
    // the number of copies made.
    struct Case {
        const char* name;
        QString account;
        // Used up in order, one per copy: the first answers the read without interaction, a second
        // one the interactive retry.
        QList<OSStatus> copyAnswers;
        std::optional<OSStatus> error;  // nothing: no value and no error
        int copies;
    };
    // When the retry fails too, the first status is the one reported: errSecAuthFailed followed by
    // errSecItemNotFound makes two copies and gives errSecAuthFailed. An account of the
    // recreatable kind gives no value and no error after a single copy, whatever the status, so it
    // never leads to a prompt.
    const Case cases[] = {
        {"recreatable account",
         QStringLiteral("splunksession/prod"),
         {errSecInteractionNotAllowed},
         std::nullopt,
         1},
        {"recreatable, other status",
         QStringLiteral("splunksession/x"),
         {errSecNotAvailable},
         std::nullopt,
         1},
        {"other status", QStringLiteral("pg/prod"), {errSecNotAvailable}, errSecNotAvailable, 1},
        // Only the kind marked recreatable is, not another of the same member nor a longer word.
        {"kind not recreatable",
         QStringLiteral("splunk/prod"),
         {errSecInteractionNotAllowed, errSecUserCanceled},
         errSecInteractionNotAllowed,
         2},
        {"longer word", QStringLiteral("splunksessions/prod"), {errSecNotAvailable}, errSecNotAvailable, 1},
        {"interactive read dismissed",
         QStringLiteral("pg/prod"),
         {errSecInteractionNotAllowed, errSecUserCanceled},
         errSecInteractionNotAllowed,
         2},
        {"interactive read finds nothing",
         QStringLiteral("pg/prod"),
         {errSecAuthFailed, errSecItemNotFound},
         errSecAuthFailed,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKeychain local;
        KeychainConnectionSecretStore localStore(local);
        // The item is there all along, so only the queued statuses keep the load from finding it.
        local.put(storedItem(c.account, "value"));
        for (OSStatus answer : c.copyAnswers) local.failNext(Op::copy, answer);

        const auto loaded = localStore.load(c.account);
        if (c.error) {
            ASSERT_FALSE(loaded);
            EXPECT_EQ(loaded.error(), failed(*c.error, Operation::read, c.account));
        } else {
            ASSERT_TRUE(loaded);
            EXPECT_EQ(*loaded, std::nullopt);
        }
        // Each case expects as many copies as it queues statuses, so none is left over to disturb
        // the load at the end of the loop.
        EXPECT_EQ(local.callCount(Op::copy), c.copies);
        // No removal means that adoption did not start, as there was no secret to write back.
        EXPECT_EQ(local.callCount(Op::remove), 0);

        // Nothing was cached: the next read goes to the keychain and now succeeds.
        EXPECT_EQ(*localStore.load(c.account), std::optional<QString>(QStringLiteral("value")));
    }
}

TEST_F(KeychainConnectionSecretStoreTest, ValueThatIsNotTextFailsWithStatusZero) {
    // The bytes 0xFE and 0xFF never occur in valid UTF-8, so this value cannot be turned into
    // text.
    keychain.put(storedItem(QStringLiteral("influx/metrics"), QByteArray("\xfe\xff\xfe", 3)));
    const auto loaded = store.load(QStringLiteral("influx/metrics"));
    ASSERT_FALSE(loaded);
    // Status zero is errSecSuccess: the keychain did answer, and the failure lies in the value.
    // Asking the user would not change that, hence the single copy.
    EXPECT_EQ(loaded.error(), failed(0, Operation::read, "influx/metrics"));
    EXPECT_EQ(keychain.callCount(Op::copy), 1);
}

TEST_F(KeychainConnectionSecretStoreTest, AllListsTheServiceAndReadsThroughTheCache) {
    auto empty = store.all();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    ASSERT_EQ(keychain.calls().size(), 1);
    EXPECT_EQ(keychain.calls()[0].operation, Op::list);
    EXPECT_EQ(keychain.calls()[0].interaction, KeychainInteraction::notAllowed);
    // The listing fetches accounts without their data; the values are read one by one afterwards.
    EXPECT_FALSE(keychain.calls()[0].withData);

    keychain.put(storedItem(QStringLiteral("pg/prod"), "a"));
    keychain.put(storedItem(QStringLiteral("prom/main"), "b"));
    // An item of another service, which the listing must leave out of the result.
    KeychainItem other = storedItem(QStringLiteral("elsewhere"), "c");
    other.service = QStringLiteral("com.quenmar.app.api-auth");
    keychain.put(other);
    ASSERT_TRUE(store.save(QStringLiteral("cached"), QStringLiteral("redis/cache")));
    // Overwrites the item without the store noticing. The result must still hold "cached", which
    // shows that all() asks the cache before the keychain.
    keychain.put(storedItem(QStringLiteral("redis/cache"), "changed behind the store's back"));

    keychain.clearCalls();
    const auto secrets = store.all();
    ASSERT_TRUE(secrets);
    const QMap<QString, QString> expected{{QStringLiteral("pg/prod"), QStringLiteral("a")},
                                          {QStringLiteral("prom/main"), QStringLiteral("b")},
                                          {QStringLiteral("redis/cache"), QStringLiteral("cached")}};
    EXPECT_EQ(*secrets, expected);
    // Three accounts but two copies: pg/prod and prom/main are read, redis/cache is already
    // cached.
    EXPECT_EQ(keychain.callCount(Op::copy), 2);

    // The listing is made again on every call; the values come from the cache.
    keychain.clearCalls();
    ASSERT_TRUE(store.all());
    EXPECT_EQ(operations(keychain), QList<Op>{Op::list});
}

TEST_F(KeychainConnectionSecretStoreTest, AllFailsOnTheFirstFailingReadOrListing) {
    keychain.put(storedItem(QStringLiteral("pg/prod"), "a"));
    // A lone continuation byte is not valid UTF-8 either, so this one item makes the whole call
    // fail and no partial map is returned.
    keychain.put(storedItem(QStringLiteral("pg/zz-binary"), QByteArray("\x80", 1)));
    auto secrets = store.all();
    ASSERT_FALSE(secrets);
    EXPECT_EQ(secrets.error(), failed(0, Operation::read, "pg/zz-binary"));

    // The listing is not cached, so its failure surfaces even though pg/prod could be answered
    // without the keychain.
    keychain.failNext(Op::list, errSecInteractionNotAllowed);
    secrets = store.all();
    ASSERT_FALSE(secrets);
    EXPECT_EQ(secrets.error(), failed(errSecInteractionNotAllowed, Operation::read, {}));

    // A refused saved sign-in is left out instead of failing everything (pg/prod is cached by now).
    ASSERT_EQ(keychain.remove(kService, QStringLiteral("pg/zz-binary")), errSecSuccess);
    keychain.put(storedItem(QStringLiteral("splunksession/prod"), "session"));
    // With pg/prod cached, the next copy is the one for splunksession/prod, so the queued refusal
    // lands there.
    keychain.failNext(Op::copy, errSecInteractionNotAllowed);
    secrets = store.all();
    ASSERT_TRUE(secrets);
    EXPECT_EQ(*secrets, (QMap<QString, QString>{{QStringLiteral("pg/prod"), QStringLiteral("a")}}));
}

// Every run that carries the secrets reads them all: with a locked keyring that must fail, not prompt once
// per run.
TEST_F(KeychainConnectionSecretStoreTest, AllNeverAsksTheUser) {
    keychain.put(storedItem(QStringLiteral("pg/prod"), "a"));
    keychain.put(storedItem(QStringLiteral("prom/main"), "b"));
    // Refuses the first copy, which is the one for pg/prod. A plain load would now retry with
    // interaction, whereas all() reports the refusal.
    keychain.failNext(Op::copy, errSecInteractionNotAllowed);
    const auto secrets = store.all();
    ASSERT_FALSE(secrets);
    EXPECT_EQ(secrets.error(), failed(errSecInteractionNotAllowed, Operation::read, "pg/prod"));
    for (const auto& call : keychain.calls()) EXPECT_EQ(call.interaction, KeychainInteraction::notAllowed);
    EXPECT_EQ(keychain.callCount(Op::remove), 0);

    // Once the keyring answers, the values come.
    keychain.clearCalls();
    // The earlier failure left nothing behind that blocks a later call, so both secrets are now
    // read.
    const auto later = store.all();
    ASSERT_TRUE(later);
    EXPECT_EQ(later->size(), 2);
    for (const auto& call : keychain.calls()) EXPECT_EQ(call.interaction, KeychainInteraction::notAllowed);
}

// Passes functions in place of the keychain's read, adoption and listing, and records their use.
// This shows which reads ask the user and what gets adopted.
TEST(KeychainConnectionSecretStoreHooks, ReaderAdopterAndListerStandInForTheKeychain) {
    FakeKeychain keychain;
    QList<QPair<QString, bool>> reads;
    QStringList adopted;
    KeychainConnectionSecretStore store(
        keychain,
        [&](const QString& account, bool interactive) {
            reads.append({account, interactive});
            if (account == QStringLiteral("kb/docs")) {
                // Refuses the silent read and answers the interactive one, like an item the user
                // has to unlock.
                return interactive ? ConnectionSecretRead::found(QStringLiteral("kb-secret"))
                                   : ConnectionSecretRead::failed(errSecInteractionNotAllowed);
            }
            if (account == QStringLiteral("pg/prod"))
                return ConnectionSecretRead::found(QStringLiteral("pg-secret"));
            return ConnectionSecretRead::missing();
        },
        [&](const QString& secret, const QString& account) { adopted.append(account + u'=' + secret); },
        [] {
            // The order matters: pg/prod comes before the failing kb/docs, so it is already cached
            // when all() gives up.
            return Result<QStringList, APIKeyStoreError>(QStringList{"pg/prod", "gone/x", "kb/docs"});
        });

    // kb/docs needs the user: reading them all does not ask, a load of it does.
    auto secrets = store.all();
    ASSERT_FALSE(secrets);
    EXPECT_EQ(secrets.error(), failed(errSecInteractionNotAllowed, Operation::read, "kb/docs"));
    // Each account is tried once, in listing order, and without interaction. The missing gone/x
    // does not stop the run.
    EXPECT_EQ(reads,
              (QList<QPair<QString, bool>>{{"pg/prod", false}, {"gone/x", false}, {"kb/docs", false}}));
    EXPECT_EQ(*store.load("kb/docs"), std::optional<QString>("kb-secret"));
    // Only the secret that needed the user is adopted; pg/prod was read silently and is left as it
    // is.
    EXPECT_EQ(adopted, QStringList{QStringLiteral("kb/docs=kb-secret")});

    reads.clear();
    secrets = store.all();
    ASSERT_TRUE(secrets);
    const QMap<QString, QString> expected{{QStringLiteral("pg/prod"), QStringLiteral("pg-secret")},
                                          {QStringLiteral("kb/docs"), QStringLiteral("kb-secret")}};
    EXPECT_EQ(*secrets, expected);
    // Just gone/x is read again: absence is not cached, while pg/prod was kept from the failed
    // all() and kb/docs from the load.
    EXPECT_EQ(reads, (QList<QPair<QString, bool>>{{"gone/x", false}}));
    EXPECT_TRUE(keychain.calls().isEmpty());

    // Empty functions for reading and adopting are accepted beside a lister that fails. The
    // lister's error must come through unchanged, without being turned into a connection secret
    // error.
    KeychainConnectionSecretStore failing(keychain, {}, {}, [] {
        return Result<QStringList, APIKeyStoreError>(APIKeyStoreError::keychain(-25291));
    });
    const auto failed = failing.all();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), APIKeyStoreError::keychain(-25291));
}

// Six threads read through six stores at once, and the hook measures how many silent reads
// overlap. Turns taken per store would not hold them apart, so the peak would rise above one.
TEST(KeychainConnectionSecretStoreThreads, ReadsWithoutInteractionTakeTurnsAcrossStores) {
    FakeKeychain keychain;
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    keychain.setBeforeCall([&](const FakeKeychain::Call& call) {
        // Counts silent reads alone, since interactive ones are not meant to take turns.
        if (call.operation != Op::copy || call.interaction != KeychainInteraction::notAllowed) return;
        const int now = ++inside;
        int seen = most.load();
        // Raises the maximum without a lock. A failed exchange reloads seen, and the loop ends
        // once seen is at least now. Were two reads to overlap, now would be 2 and seen 1, so most
        // would become 2 and the test would fail.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Keeps each read inside long enough for others to catch up with it; without the pause,
        // overlapping reads could easily go unnoticed.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --inside;
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([&keychain, i] {
            // A store each: the turns are taken process-wide, not per store.
            KeychainConnectionSecretStore store(keychain);
            (void)store.load(QStringLiteral("pg/db%1").arg(i));
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(keychain.callCount(Op::copy), 6);
    EXPECT_EQ(most.load(), 1);
}

// Holds one interactive read open, as if the user had not answered yet, and checks that the other
// calls finish meanwhile. A lock held across the prompt would block them.
TEST(KeychainConnectionSecretStoreThreads, ReadWaitingForTheUserHoldsUpNoOtherCall) {
    FakeKeychain keychain;
    for (const char* account : {"pg/prompted", "pg/other", "es/logs"}) keychain.put(storedItem(account, "v"));
    // One promise reports that the interactive read has begun, the other lets it end.
    std::promise<void> prompting;
    std::promise<void> answer;
    const std::shared_future<void> answered = answer.get_future().share();
    keychain.setBeforeCall([&](const FakeKeychain::Call& call) {
        if (call.operation == Op::copy && call.account == QStringLiteral("pg/prompted") &&
            call.interaction == KeychainInteraction::allowed) {
            // A promise can be set only once, so the condition above must match a single call: the
            // interactive read of this one account.
            prompting.set_value();
            answered.wait();
        }
    });
    // Falls on whichever copy comes first. The other calls therefore start only after the prompt
    // is reported, when pg/prompted has used it up.
    keychain.failNext(Op::copy, errSecInteractionNotAllowed);
    KeychainConnectionSecretStore store(keychain);
    KeychainConnectionSecretStore other(keychain);

    auto prompted = std::async(std::launch::async, [&] { return store.load(QStringLiteral("pg/prompted")); });
    if (prompting.get_future().wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Must come before FAIL, which returns from the test: the future from std::async waits for
        // its task on destruction, and that task would otherwise wait for the answer forever.
        answer.set_value();
        FAIL() << "the refused read was not retried with interaction";
    }
    // Reads without interaction, of this store and another, and writes go on meanwhile.
    auto others = std::async(std::launch::async, [&] {
        // Stops at the first call that fails. The final all() also lists pg/prompted, which is not
        // cached yet, and reads it silently; the hook lets that read pass although the interactive
        // one is still open.
        return store.load(QStringLiteral("pg/other")).has_value() &&
               other.load(QStringLiteral("es/logs")).has_value() &&
               store.save(QStringLiteral("s"), QStringLiteral("redis/cache")).has_value() &&
               store.remove(QStringLiteral("redis/cache")).has_value() && store.all().has_value();
    });
    // Takes the verdict before the answer is given. Afterwards blocked calls could finish too, and
    // the result would no longer tell the two cases apart.
    const bool done = others.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    answer.set_value();
    EXPECT_TRUE(done) << "a read waiting for the user held up the others";
    EXPECT_TRUE(others.get());
    // The held read still delivers its value once it is released.
    const auto loaded = prompted.get();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, std::optional<QString>(QStringLiteral("v")));
}

// Checks that a message is put together from the kind of secret, its name, the operation and the
// reason. For "pg/prod" with errSecUserCanceled on a read, that would be the password of prod,
// could not be read, the keyring was not unlocked.
TEST(ConnectionSecretFailures, NameTheSecretTheOperationAndWhyNotTheAPIKey) {
    // With the kinds InstalledSecretKinds hands down, as the extensions' registry does at start-up.
    const struct {
        OSStatus status;
        Operation operation;
        const char* account;
        const char* message;
    } cases[] = {
        {errSecInteractionNotAllowed, Operation::keep, "pg/prod",
         "The password of prod could not be kept: the keyring is locked."},
        {errSecUserCanceled, Operation::read, "k8s/dev",
         "The token of dev could not be read: the keyring was not unlocked."},
        {errSecAuthFailed, Operation::remove, "mysqlkey/app",
         "The key passphrase of app could not be deleted: the keyring refused access."},
        {errSecNotAvailable, Operation::keep, "kbwiki/docs",
         "The sign-in of docs could not be kept: no keyring is available in this session."},
        {0, Operation::read, "es/logs",
         "The password or API key of logs could not be read: the keyring holds something other than text."},
        {-67671, Operation::keep, "redis/cache",
         "The password of cache could not be kept: the keyring answered with status -67671."},
        {errSecInteractionNotAllowed, Operation::read, "",
         "The connection secrets could not be read: the keyring is locked."},
        // A word this build does not know still names its owner; a name may hold a slash.
        {errSecDuplicateItem, Operation::keep, "future/a/b",
         "The secret of a/b could not be kept: the keyring already holds an item of that name."},
    };
    for (const auto& c : cases) {
        const APIKeyStoreError error = failed(c.status, c.operation, QString::fromUtf8(c.account));
        EXPECT_EQ(error.message(), QString::fromUtf8(c.message)) << c.account;
        EXPECT_EQ(error.kind(), APIKeyStoreError::Case::keychain);
        EXPECT_EQ(error.status(), c.status);
    }
    // The pane's own sentence is built from the parts.
    const APIKeyStoreError locked = failed(errSecInteractionNotAllowed, Operation::keep, "pg/prod");
    // The kind and the name can be had separately from the account, as can the reason and the
    // operation, so callers need not take the message apart.
    EXPECT_EQ(ConnectionSecretName::of(locked.account()), (ConnectionSecretName{"password", "prod"}));
    EXPECT_EQ(locked.reason(), "the keyring is locked");
    EXPECT_EQ(locked.operation(), Operation::keep);
    // An error made from a status alone belongs to no particular operation.
    EXPECT_EQ(APIKeyStoreError::keychain(errSecInteractionNotAllowed).operation(), std::nullopt);
}

// Expects the same answers as from the keychain store: an unknown account loads as nothing, a
// second save replaces the first, and removing an account that was never saved succeeds.
TEST(InMemoryConnectionSecretStore, KeepsValuesUntilRemoved) {
    InMemoryConnectionSecretStore store;
    EXPECT_EQ(*store.load(QStringLiteral("pg/prod")), std::nullopt);
    ASSERT_TRUE(store.save(QStringLiteral("a"), QStringLiteral("pg/prod")));
    ASSERT_TRUE(store.save(QStringLiteral("b"), QStringLiteral("pg/prod")));
    ASSERT_TRUE(store.save(QStringLiteral("c"), QStringLiteral("es/logs")));
    EXPECT_EQ(*store.load(QStringLiteral("pg/prod")), std::optional<QString>(QStringLiteral("b")));
    ASSERT_TRUE(store.remove(QStringLiteral("es/logs")));
    ASSERT_TRUE(store.remove(QStringLiteral("never")));
    EXPECT_EQ(*store.all(), (QMap<QString, QString>{{QStringLiteral("pg/prod"), QStringLiteral("b")}}));
}

}  // namespace
}  // namespace quenmar
