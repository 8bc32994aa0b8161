// The keychain and the stores over the session's real Secret Service. Runs inside the headless session
// (scripts/headless-session.sh), whose keyring is a scratch one unlocked with the password "ci-keyring".

#include "app/config/KeychainAPIKeyStore.h"
#include "app/config/KeychainConnectionSecretStore.h"
#include "app/config/KeychainEmbeddingKeyStore.h"
#include "platform/Keychain.h"
#include "support/LeakSuppressions.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The Secret Service's secret struct (oayays), as the keyring's unlock call takes it.
struct DBusSecret {
    // The four fields match the signature one by one: an object path (o), two byte arrays (ay, ay)
    // and a string (s). Both stream operators must keep this order.
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// Writes the fields between beginStructure and endStructure, so that they travel as one struct
// argument and not as four separate ones.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusSecret& secret) {
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

// Reads the fields back in the order they were written. Registering the type with
// qDBusRegisterMetaType takes both operators, even though this code only ever sends a secret.
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusSecret& secret) {
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

}  // namespace

// Lets QVariant::fromValue carry the struct in an argument list. The macro has to stand at global
// scope, outside the namespaces on either side.
Q_DECLARE_METATYPE(DBusSecret)

namespace quenmar {
namespace {

using namespace platform;

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kSecretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");

// Calls a method on the service's root object and blocks until the answer or a timeout. A failure
// does not throw: it comes back as a message of another type, so callers compare type() with
// ReplyMessage before they read the arguments.
QDBusMessage callSecrets(const QString& interface, const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(kSecrets, kSecretsPath, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message);
}

QString defaultCollection() {
    const QDBusMessage reply =
        callSecrets(kServiceInterface, QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    // A failed call gives an empty path, while a service without a default collection answers with
    // the path "/". SetUp checks for both.
    if (reply.type() != QDBusMessage::ReplyMessage) return {};
    return reply.arguments().value(0).value<QDBusObjectPath>().path();
}

// Asks for the collection's Locked property. A call that fails counts as locked, so that SetUp
// stops instead of going on with a collection in an unknown state.
bool isLocked(const QString& path) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        kSecrets, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message.setArguments({QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message);
    // Properties.Get returns its value wrapped in a D-Bus variant, hence the two steps: first the
    // QDBusVariant, then the boolean inside it.
    return reply.type() != QDBusMessage::ReplyMessage ||
           reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

// Lock takes an array of object paths, here with one element. The result says only that the
// service answered the call.
bool lockCollection(const QString& path) {
    const QDBusMessage reply =
        callSecrets(kServiceInterface, QStringLiteral("Lock"),
                    {QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(path)})});
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Unlocks without a prompt through the keyring daemon's own interface, with the session's password.
bool unlockCollection(const QString& path) {
    // The struct must be registered before it is marshalled in the call below. Registering it
    // again on a later unlock does no harm.
    qDBusRegisterMetaType<DBusSecret>();
    // The secret has to name an open session. With the "plain" algorithm the password goes over
    // the bus unencrypted, so no key exchange is needed and the secret's parameters stay empty.
    const QDBusMessage session =
        callSecrets(kServiceInterface, QStringLiteral("OpenSession"),
                    {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    if (session.type() != QDBusMessage::ReplyMessage) return false;
    // The default applies only when the variable is unset. The password has to be the one the
    // scratch keyring was created with.
    const QString password = qEnvironmentVariable("HS_KEYRING_PASSWORD", QStringLiteral("ci-keyring"));
    // OpenSession answers with the algorithm's output at index 0 and the session's path at index
    // 1.
    const DBusSecret secret{session.arguments().value(1).value<QDBusObjectPath>(),
                            {},
                            password.toUtf8(),
                            QStringLiteral("text/plain")};
    const QDBusMessage reply =
        callSecrets(QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                    QStringLiteral("UnlockWithMasterPassword"),
                    {QVariant::fromValue(QDBusObjectPath(path)), QVariant::fromValue(secret)});
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Dismisses the keyring's password prompts with Escape, as a user closing them would, until destroyed. Keeps
// trying, since a prompt may take a moment to take keys after it shows.
class PromptDismisser {
public:
    // The thread starts in the initializer list and uses the environment and both flags at once.
    // Members are initialized in order of declaration, so thread_ has to stay the last one.
    explicit PromptDismisser(QProcessEnvironment environment)
        : environment_(std::move(environment)), thread_([this] { run(); }) {}
    // Waits for the current round of the loop to end, so no key is sent once the object is gone.
    // Tests use a block's end to mark where the dismissing stops.
    ~PromptDismisser() {
        stop_ = true;
        thread_.join();
    }

    // Whether a prompt showed at all.
    bool dismissedAny() const { return dismissed_; }

private:
    // Runs the tool once and returns what it printed. If it cannot start or finds no window, the
    // result is empty and the caller simply tries again in the next round. The process is created
    // here because the calls come from the dismisser's own thread.
    QByteArray xdotool(const QStringList& arguments) const {
        QProcess process;
        process.setProcessEnvironment(environment_);
        process.start(QStringLiteral("xdotool"), arguments);
        process.waitForFinished(5000);
        return process.readAllStandardOutput();
    }

    // Looks for visible prompt windows about ten times a second and sends Escape to each one
    // found, until the destructor sets stop_.
    void run() {
        while (!stop_) {
            const QByteArray windows = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--class"), QStringLiteral("gcr-prompter")});
            // The search prints one window id per line. The newline at the end leaves an empty
            // last piece, as "123\n" splits into "123" and "", which is passed over.
            for (const QByteArray& window : windows.split('\n')) {
                if (window.isEmpty()) continue;
                // Set as soon as a window is seen, before the key is sent: the flag records that a
                // prompt appeared, not that Escape closed it.
                dismissed_ = true;
                // The --sync makes the tool wait until the window has the focus, so that the key
                // which follows goes to the prompt.
                xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window),
                         QStringLiteral("key"), QStringLiteral("Escape")});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    const QProcessEnvironment environment_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> dismissed_{false};
    // Declared last so that everything run() reads is already initialized when the thread starts.
    std::thread thread_;
};

// Gives each test the system keychain, a service name of its own process and a collection known to
// be unlocked, and unlocks the collection again if the test leaves it locked.
class KeychainDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stores use the application's own services: never run them against a user's real keyring.
        if (!qEnvironmentVariableIsSet("HS_DIR"))
            GTEST_SKIP() << "needs the headless session's scratch keyring";
        // Read for each test and kept, since lock(), unlock() and TearDown work on this same path.
        collection_ = defaultCollection();
        // Without an unlocked default collection the first write would wait for a password prompt that
        // nobody answers here: stop at once instead.
        ASSERT_FALSE(collection_.isEmpty() || collection_ == QStringLiteral("/"))
            << "no default Secret Service collection";
        ASSERT_FALSE(isLocked(collection_)) << "the default Secret Service collection is locked";
    }

    // Runs after a skipped or failed test too. Some tests end with the collection locked and leave
    // the unlocking to this, and without it the next test's SetUp would fail its lock check.
    void TearDown() override {
        if (locked_) {
            EXPECT_TRUE(unlockCollection(collection_));
        }
    }

    void lock() {
        ASSERT_TRUE(lockCollection(collection_));
        // Set only once the lock succeeded. A failed ASSERT above leaves this helper, not the test
        // that called it.
        locked_ = true;
    }

    void unlock() {
        ASSERT_TRUE(unlockCollection(collection_));
        // Cleared only after a successful unlock, so that TearDown tries again if this one failed.
        locked_ = false;
    }

    Keychain& keychain = systemKeychain();
    // The process id keeps apart items of other runs: process 4711 uses
    // "com.quenmar.app.desktop-test.4711". Tests that expect the service to be empty rely on this,
    // and on each test removing what it added.
    const QString service =
        QStringLiteral("com.quenmar.app.desktop-test.%1").arg(QCoreApplication::applicationPid());
    QString collection_;
    bool locked_ = false;
};

TEST_F(KeychainDesktopTest, EveryOperationRoundTrips) {
    // Both arrays hold zero bytes, so their lengths are passed explicitly. Without a length this
    // one would end at its first byte and be empty.
    const QByteArray binary("\x00\xff\xfe secret\n", 10);
    // The length of 15 includes the zero byte at the end, which must survive the round trip as
    // well.
    const QByteArray generic("\x01{\"json\":true}\x00", 15);
    KeychainItem item;
    item.service = service;
    item.account = QStringLiteral("pg/prod \u00e9");
    item.label = QStringLiteral("Quenmar \u2014 pg/prod \u00e9");
    item.generic = generic;
    item.accessibility = KeychainAccessibility::afterFirstUnlockThisDeviceOnly;
    item.data = binary;

    // Nothing has been added yet. An empty service lists as "not found" too, not as a success with
    // no items.
    EXPECT_EQ(keychain.copy(service, item.account, true, KeychainInteraction::notAllowed).status,
              errSecItemNotFound);
    EXPECT_EQ(keychain.list(service, false, KeychainInteraction::notAllowed).status, errSecItemNotFound);
    ASSERT_EQ(keychain.add(item), errSecSuccess);
    // Adding does not overwrite: a second item with the same service and account is refused, and
    // changes go through update.
    EXPECT_EQ(keychain.add(item), errSecDuplicateItem);

    auto copied = keychain.copy(service, item.account, true, KeychainInteraction::notAllowed);
    ASSERT_EQ(copied.status, errSecSuccess);
    EXPECT_EQ(copied.item->service, service);
    EXPECT_EQ(copied.item->account, item.account);
    EXPECT_EQ(copied.item->label, item.label);
    EXPECT_EQ(copied.item->generic, generic);
    EXPECT_EQ(copied.item->accessibility, KeychainAccessibility::afterFirstUnlockThisDeviceOnly);
    EXPECT_EQ(copied.item->data, binary);
    // With the third argument false the item is found but its data is left out, which nullopt
    // tells apart from data that is empty.
    EXPECT_EQ(keychain.copy(service, item.account, false, KeychainInteraction::allowed).item->data,
              std::nullopt);

    // A second item without label, generic attribute or accessibility.
    KeychainItem plain;
    plain.service = service;
    plain.account = QStringLiteral("plain");
    // Empty data is a valid value and must come back as empty, not as missing.
    plain.data = QByteArray();
    ASSERT_EQ(keychain.add(plain), errSecSuccess);
    copied = keychain.copy(service, plain.account, true, KeychainInteraction::notAllowed);
    ASSERT_EQ(copied.status, errSecSuccess);
    EXPECT_EQ(copied.item->data, QByteArray());
    EXPECT_EQ(copied.item->generic, std::nullopt);
    EXPECT_EQ(copied.item->accessibility, std::nullopt);

    // Replaces data, label and generic attribute in one call. The changes hold no accessibility,
    // so the value given on adding has to remain.
    ASSERT_EQ(
        keychain.update(service, item.account,
                        KeychainChanges{QByteArray("new"), QStringLiteral("relabelled"), QByteArray("g2")}),
        errSecSuccess);
    copied = keychain.copy(service, item.account, true, KeychainInteraction::notAllowed);
    ASSERT_EQ(copied.status, errSecSuccess);
    EXPECT_EQ(copied.item->data, QByteArray("new"));
    EXPECT_EQ(copied.item->label, QStringLiteral("relabelled"));
    EXPECT_EQ(copied.item->generic, QByteArray("g2"));
    EXPECT_EQ(copied.item->accessibility, KeychainAccessibility::afterFirstUnlockThisDeviceOnly);
    // An update of the data alone leaves the rest.
    ASSERT_EQ(keychain.update(service, item.account, KeychainChanges{QByteArray("newer"), {}, {}}),
              errSecSuccess);
    copied = keychain.copy(service, item.account, true, KeychainInteraction::notAllowed);
    EXPECT_EQ(copied.item->label, QStringLiteral("relabelled"));
    EXPECT_EQ(copied.item->generic, QByteArray("g2"));
    EXPECT_EQ(keychain.update(service, QStringLiteral("absent"), KeychainChanges{QByteArray("x"), {}, {}}),
              errSecItemNotFound);

    const auto listed = keychain.list(service, true, KeychainInteraction::notAllowed);
    ASSERT_EQ(listed.status, errSecSuccess);
    ASSERT_EQ(listed.items.size(), 2);
    QMap<QString, QByteArray> byAccount;
    // An entry listed without data becomes "-", so that it cannot pass for the plain item's empty
    // data checked below.
    for (const auto& entry : listed.items) byAccount.insert(entry.account, entry.data.value_or("-"));
    EXPECT_EQ(byAccount.value(item.account), QByteArray("newer"));
    EXPECT_EQ(byAccount.value(plain.account), QByteArray());

    EXPECT_EQ(keychain.remove(service, item.account), errSecSuccess);
    // A second removal reports that nothing was there. The connection store's remove, tested
    // further down, counts that as success instead.
    EXPECT_EQ(keychain.remove(service, item.account), errSecItemNotFound);
    EXPECT_EQ(keychain.remove(service, plain.account), errSecSuccess);
    EXPECT_EQ(keychain.list(service, true, KeychainInteraction::allowed).status, errSecItemNotFound);
    // The length of 10 keeps the zero byte inside the account name. Such a name is refused as a
    // bad parameter rather than cut to "nul" and looked up.
    EXPECT_EQ(keychain.copy(service, QString::fromUtf8("nul\0inside", 10), true, KeychainInteraction::allowed)
                  .status,
              errSecParam);
}

TEST_F(KeychainDesktopTest, StoresRoundTripThroughTheKeyring) {
    const QString account = QStringLiteral("pg/desktop-test-%1").arg(QCoreApplication::applicationPid());
    {
        KeychainConnectionSecretStore store;
        ASSERT_TRUE(store.save(QStringLiteral("pw \u00e9"), account));
        // Saving to the same account again replaces the value, where the keychain's own add would
        // report a duplicate.
        ASSERT_TRUE(store.save(QStringLiteral("pw 2"), account));
    }
    {
        KeychainConnectionSecretStore store;  // a fresh cache reads the keyring
        // The result has two layers: the outer one says whether the read worked, the inner
        // optional whether a secret exists.
        EXPECT_EQ(*store.load(account), std::optional<QString>(QStringLiteral("pw 2")));
        const auto all = store.all();
        ASSERT_TRUE(all);
        EXPECT_EQ(all->value(account), QStringLiteral("pw 2"));
        // Goes past the store to check the service name and the label it writes.
        const auto item = keychain.copy(QStringLiteral("com.quenmar.app.connection"), account, false,
                                        KeychainInteraction::allowed);
        ASSERT_EQ(item.status, errSecSuccess);
        EXPECT_EQ(item.item->label, QStringLiteral("Quenmar \u2014 ") + account);
        ASSERT_TRUE(store.remove(account));
        // Removing a secret that is already gone succeeds, so callers need not check first.
        ASSERT_TRUE(store.remove(account));
        // Read through a new store, so that the answer does not come from the first one's cache.
        EXPECT_EQ(*KeychainConnectionSecretStore().load(account), std::nullopt);
    }

    const auto apiKey = KeychainAPIKeyStore().load(AIProvider::anthropic);
    ASSERT_TRUE(apiKey);
    // Stops before the save below could replace a key that is already there.
    ASSERT_EQ(*apiKey, std::nullopt) << "the scratch keyring already holds an Anthropic key";
    // Whitespace around the key is trimmed on the way: " sk-ant \n" is read back as "sk-ant".
    ASSERT_TRUE(KeychainAPIKeyStore().save(QStringLiteral(" sk-ant \n"), AIProvider::anthropic));
    EXPECT_EQ(*KeychainAPIKeyStore().load(AIProvider::anthropic),
              std::optional<QString>(QStringLiteral("sk-ant")));
    // Cleans up through the keychain itself, which also proves the service and account under which
    // the key was stored.
    EXPECT_EQ(keychain.remove(QStringLiteral("com.quenmar.app.api-auth"), QStringLiteral("anthropic")),
              errSecSuccess);

    KeychainEmbeddingKeyStore embedding(service, QStringLiteral("metric-embedding"));
    ASSERT_TRUE(embedding.save(QStringLiteral(" emb ")));
    EXPECT_EQ(*embedding.load(), std::optional<QString>(QStringLiteral("emb")));
    // Saving an empty key leaves none stored: the next load succeeds with nullopt, and the remove
    // after it still succeeds.
    ASSERT_TRUE(embedding.save(QString()));
    EXPECT_EQ(*embedding.load(), std::nullopt);
    EXPECT_TRUE(embedding.remove());
}

TEST_F(KeychainDesktopTest, LockedCollectionRefusesReadsWithoutInteraction) {
    KeychainItem item;
    item.service = service;
    item.account = QStringLiteral("splunksession/prod");
    item.data = QByteArray("session");
    ASSERT_EQ(keychain.add(item), errSecSuccess);

    lock();
    // The item exists, but reading it would need an unlock prompt, which notAllowed rules out.
    EXPECT_EQ(keychain.copy(service, item.account, true, KeychainInteraction::notAllowed).status,
              errSecInteractionNotAllowed);
    // Not "not found": a locked collection may hold the item.
    EXPECT_EQ(keychain.copy(service, QStringLiteral("absent"), true, KeychainInteraction::notAllowed).status,
              errSecInteractionNotAllowed);
    EXPECT_EQ(keychain.list(service, false, KeychainInteraction::notAllowed).status,
              errSecInteractionNotAllowed);
    // Needed before the reads below, which also allow no interaction. They show that the item
    // outlived the locking.
    unlock();

    const auto copied = keychain.copy(service, item.account, true, KeychainInteraction::notAllowed);
    ASSERT_EQ(copied.status, errSecSuccess);
    EXPECT_EQ(copied.item->data, QByteArray("session"));
    EXPECT_EQ(keychain.remove(service, item.account), errSecSuccess);
}

TEST_F(KeychainDesktopTest, CallsFromSeveralThreadsAtOnce) {
    // The stores are called from request threads and the main thread alike.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Four threads with eight items each, 32 in all. Every account name holds the thread and the
    // item number, so no thread touches another's items and each call has to succeed.
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, because the loop changes t while the threads are
        // running.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 8; ++i) {
                KeychainItem item;
                item.service = service;
                item.account = QStringLiteral("thread-%1/%2").arg(t).arg(i);
                item.data = item.account.toUtf8();
                // The chain stops at the first step that fails, and counts as one failure. The
                // list must succeed whatever the other threads do, since this thread's own item is
                // still present at that point.
                const bool ok =
                    keychain.add(item) == errSecSuccess &&
                    keychain.copy(service, item.account, true, KeychainInteraction::notAllowed)
                            .item.value_or(KeychainItem{})
                            .data == item.data &&
                    keychain.update(service, item.account, KeychainChanges{QByteArray("changed"), {}, {}}) ==
                        errSecSuccess &&
                    keychain.copy(service, item.account, true, KeychainInteraction::allowed)
                            .item.value_or(KeychainItem{})
                            .data == QByteArray("changed") &&
                    keychain.list(service, false, KeychainInteraction::notAllowed).status == errSecSuccess &&
                    keychain.remove(service, item.account) == errSecSuccess;
                if (!ok) ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    // All items were removed by their own threads, so the service must be empty again.
    EXPECT_EQ(keychain.list(service, false, KeychainInteraction::notAllowed).status, errSecItemNotFound);
}

TEST_F(KeychainDesktopTest, TwoThreadsRemovingAndChangingTheSameItems) {
    // Each item is changed and removed by two threads at once: the one that comes second finds nothing.
    for (int round = 0; round < 8; ++round) {
        KeychainItem item;
        item.service = service;
        item.account = QStringLiteral("shared/%1").arg(round);
        item.data = QByteArray("v");
        ASSERT_EQ(keychain.add(item), errSecSuccess);
        std::atomic<int> unexpected{0};
        // Either call may find the item already removed by the other thread. Any other status,
        // such as an error for an item that vanishes halfway through a call, is counted as
        // unexpected.
        auto worker = [&] {
            const OSStatus changed = keychain.update(
                service, item.account, KeychainChanges{QByteArray("w"), QStringLiteral("l"), {}});
            const OSStatus removed = keychain.remove(service, item.account);
            for (OSStatus status : {changed, removed}) {
                if (status != errSecSuccess && status != errSecItemNotFound) ++unexpected;
            }
        };
        std::thread first(worker);
        std::thread second(worker);
        // Both threads are joined within the round, since they use its item and counter by
        // reference.
        first.join();
        second.join();
        EXPECT_EQ(unexpected.load(), 0) << "round " << round;
    }
}

TEST_F(KeychainDesktopTest, DismissedUnlockPromptIsACancellation) {
    lock();
    KeychainCopyResult copied;
    {
        // Lives only for the copy, which waits for the prompt to be answered. The collection stays
        // locked afterwards and TearDown unlocks it.
        PromptDismisser dismisser(QProcessEnvironment::systemEnvironment());
        copied = keychain.copy(service, QStringLiteral("absent"), true, KeychainInteraction::allowed);
    }
    // The account does not exist, yet the answer is the cancellation: while the collection is
    // locked, nobody can tell that the item is missing.
    EXPECT_EQ(copied.status, errSecUserCanceled);
}

TEST_F(KeychainDesktopTest, ConnectionSecretsOfALockedKeyring) {
    KeychainConnectionSecretStore store;
    lock();
    PromptDismisser dismisser(QProcessEnvironment::systemEnvironment());
    // A saved sign-in is given up without asking the user.
    const auto session = store.load(QStringLiteral("splunksession/desktop-test"));
    ASSERT_TRUE(session);
    EXPECT_EQ(*session, std::nullopt);
    // Has to come before the next load, which does raise a prompt; the flag is never reset.
    EXPECT_FALSE(dismisser.dismissedAny());
    // Any other secret is asked for once; dismissing the prompt fails the read with the first refusal.
    const auto secret = store.load(QStringLiteral("pg/desktop-test"));
    ASSERT_FALSE(secret);
    // The error carries the status of the first attempt, made without interaction, and not
    // errSecUserCanceled from the dismissed prompt.
    EXPECT_EQ(secret.error(), APIKeyStoreError::connectionSecret(errSecInteractionNotAllowed,
                                                                 APIKeyStoreError::Operation::read,
                                                                 QStringLiteral("pg/desktop-test")));
    EXPECT_TRUE(dismisser.dismissedAny());
}

TEST_F(KeychainDesktopTest, ARunsSecretsOfALockedKeyringAreReadWithoutAPrompt) {
    KeychainConnectionSecretStore store;
    ASSERT_TRUE(store.save(QStringLiteral("pw"), QStringLiteral("pg/desktop-run")));
    lock();
    PromptDismisser dismisser(QProcessEnvironment::systemEnvironment());
    // A new store has nothing cached, so it must go to the locked keyring. The read fails as a
    // whole rather than returning an empty set of secrets.
    const auto all = KeychainConnectionSecretStore().all();
    ASSERT_FALSE(all);
    EXPECT_EQ(all.error().reason(), QStringLiteral("the keyring is locked"));
    EXPECT_FALSE(dismisser.dismissedAny());
    // Unlocked here and not left to TearDown, because the secret just saved still has to be
    // removed.
    unlock();
    EXPECT_TRUE(store.remove(QStringLiteral("pg/desktop-run")));
}

// Run by the next test in a child process whose session bus holds a keyring daemon without any keyring.
TEST(KeychainDesktopChild, DISABLED_FirstAddWithTheNewKeyringPromptDismissed) {
    KeychainItem item;
    item.service = QStringLiteral("com.quenmar.app.desktop-test");
    item.account = QStringLiteral("first");
    item.data = QByteArray("secret");
    // The DISABLED_ prefix keeps this out of an ordinary run, where the add would go to the
    // session's own keyring instead of asking for a new one.
    EXPECT_EQ(systemKeychain().add(item), errSecUserCanceled);
    // "Not found" rather than "interaction not allowed" shows that the dismissed prompt left
    // neither an item nor a locked collection behind.
    EXPECT_EQ(
        systemKeychain().copy(item.service, item.account, false, KeychainInteraction::notAllowed).status,
        errSecItemNotFound);
}

// With no keyring at all the first add creates the default one, for which the keyring asks a password.
TEST(KeychainDesktopPrompt, DismissedNewKeyringPromptIsACancellation) {
    if (!qEnvironmentVariableIsSet("HS_DIR")) GTEST_SKIP() << "needs the headless session's display";
    // Declared before the processes, so the folder is deleted only after they are gone.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QDir root(scratch.path());
    for (const char* folder : {"data", "run"}) ASSERT_TRUE(root.mkdir(QString::fromLatin1(folder)));
    // The runtime directory has to be accessible to its owner alone.
    QFile::setPermissions(root.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString address = QStringLiteral("unix:path=") + root.filePath(QStringLiteral("bus"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An empty data folder means that the daemon finds no keyring, which is what makes the first
    // add ask for a new one.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);

    // The keyring daemon and its prompter start on demand on this bus and end with it.
    QProcess bus;
    bus.setProcessEnvironment(environment);
    // With --nofork the daemon stays the process that QProcess started, so the kill below reaches
    // it. The address it prints is the sign that it is ready, awaited next.
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
               QStringLiteral("--address=") + address});
    ASSERT_TRUE(bus.waitForReadyRead(10000)) << "no private session bus";

    // GIO's proxy of the keyring's prompt leaves two weak references of 8 bytes behind when it ends (they are
    // made as the proxy starts, under libsecret's _secret_prompt_instance); nothing of ours holds them.
    QProcessEnvironment childEnvironment = environment;
    test::allowLeaks(childEnvironment, root, "leak:_secret_prompt_instance\n", true);
    QProcess child;
    child.setProcessEnvironment(childEnvironment);
    bool finished = false;
    {
        // Must run for as long as the child does: the child's add blocks until its prompt is
        // dismissed.
        PromptDismisser dismisser(environment);
        // Starts this same test program again, limited to the child test. The second flag is
        // needed for a disabled test to run.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=KeychainDesktopChild.*"),
                     QStringLiteral("--gtest_also_run_disabled_tests")});
        finished = child.waitForFinished(30000);
    }
    // The child goes first, so that it does not lose its bus while running. The cleanup comes
    // before the assertions, since a failed ASSERT would return with processes still running.
    for (QProcess* process : {&child, &bus}) {
        if (process->state() != QProcess::NotRunning) process->kill();
        process->waitForFinished();
    }
    ASSERT_TRUE(finished) << "the add never came back";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    // The test program exits with 0 only if its tests passed. Its output is added to the message,
    // as the child's failures would not show otherwise.
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().constData()
                                   << child.readAllStandardError().constData();
}

}  // namespace
}  // namespace quenmar
