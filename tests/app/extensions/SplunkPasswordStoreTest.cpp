/*
 * Runs the Splunk login store against a fake keychain and checks what is stored, what is read back
 * and which errors come out. A save writes one item per connection, filed under the service and
 * the connection name, with the login as JSON in the generic field and the password as bytes in
 * the data. load decodes that item and reports failures, while password() compares it with the
 * wanted login and answers with the password or nothing. The tests and the store share the fake,
 * so a test can put items in or arm the next failure before calling the store.
 */
#include "app/extensions/core/KeychainSplunkPasswordStore.h"
#include "support/FakeKeychain.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using namespace platform;
using testing::FakeKeychain;
using Op = FakeKeychain::Operation;

// Part of the key of each item: logins saved under one service name are not found under another,
// so changing it in the store would lose those already saved.
const QString kService = QStringLiteral("com.quenmar.app.splunk-login");

SplunkLogin login(const QString& connection = QStringLiteral("prod"),
                  const QString& username = QStringLiteral("alice"),
                  const QString& url = QStringLiteral("https://splunk.example.com:8089")) {
    return SplunkLogin{connection, username, url};
}

class KeychainSplunkPasswordStoreTest : public ::testing::Test {
protected:
    // Declared before the store because members are built in this order and the store is
    // constructed from it.
    FakeKeychain keychain;
    KeychainSplunkPasswordStore store{keychain};
};

TEST_F(KeychainSplunkPasswordStoreTest, SavedLoginComesBackWithItsPassword) {
    EXPECT_EQ(*store.load(QStringLiteral("prod")), std::nullopt);

    ASSERT_TRUE(store.save(QStringLiteral("p\u00e4ss word"), login()));
    const auto item = keychain.item(kService, QStringLiteral("prod"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->label, QStringLiteral("Quenmar \u2014 Splunk prod (alice)"));
    EXPECT_EQ(item->data, QStringLiteral("p\u00e4ss word").toUtf8());
    EXPECT_EQ(item->accessibility, KeychainAccessibility::afterFirstUnlockThisDeviceOnly);
    ASSERT_TRUE(item->generic);
    EXPECT_EQ(SplunkLogin::fromJson(QJsonDocument::fromJson(*item->generic).object()), login());

    const auto loaded = store.load(QStringLiteral("prod"));
    ASSERT_TRUE(loaded && loaded->has_value());
    EXPECT_EQ((*loaded)->login, login());
    EXPECT_EQ((*loaded)->password, QStringLiteral("p\u00e4ss word"));
    // The read asks for data and attributes and leaves interaction on.
    ASSERT_FALSE(keychain.calls().isEmpty());
    // The fake records the calls of save too, so this must look at the last entry, right after the
    // load.
    const auto read = keychain.calls().last();
    EXPECT_EQ(read.operation, Op::copy);
    EXPECT_TRUE(read.withData);
    EXPECT_EQ(read.interaction, KeychainInteraction::allowed);
}

TEST_F(KeychainSplunkPasswordStoreTest, SavingAgainReplacesLabelLoginAndPasswordInPlace) {
    // An item with an incomplete login and no accessibility is placed directly. The save must
    // overwrite it without needing a valid old login, and by an update, which leaves the
    // accessibility unset.
    KeychainItem existing;
    existing.service = kService;
    existing.account = QStringLiteral("prod");
    existing.label = QStringLiteral("old");
    existing.generic = QByteArray("{}");
    existing.data = QByteArray("old");
    keychain.put(existing);  // made without this device's accessibility

    ASSERT_TRUE(store.save(QStringLiteral("second"), login(QStringLiteral("prod"), QStringLiteral("bob"))));
    EXPECT_EQ(keychain.itemCount(), 1);
    EXPECT_EQ(keychain.callCount(Op::add), 0);
    const auto item = keychain.item(kService, QStringLiteral("prod"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->label, QStringLiteral("Quenmar \u2014 Splunk prod (bob)"));
    EXPECT_EQ(item->data, QByteArray("second"));
    ASSERT_TRUE(item->generic);
    const auto saved = SplunkLogin::fromJson(QJsonDocument::fromJson(*item->generic).object());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->username, QStringLiteral("bob"));
    EXPECT_EQ(item->accessibility, std::nullopt);
}

TEST_F(KeychainSplunkPasswordStoreTest, KeychainFailuresCarryTheirStatus) {
    // A save tries an update first and adds an item when there is none. This failure stops it at
    // the update, so nothing is stored and the next save gets as far as the add.
    keychain.failNext(Op::update, errSecAuthFailed);
    auto saved = store.save(QStringLiteral("pw"), login());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), APIKeyStoreError::keychain(errSecAuthFailed));

    keychain.failNext(Op::add, errSecDuplicateItem);
    saved = store.save(QStringLiteral("pw"), login());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), APIKeyStoreError::keychain(errSecDuplicateItem));

    ASSERT_TRUE(store.save(QStringLiteral("pw"), login()));
    keychain.failNext(Op::copy, errSecInteractionNotAllowed);
    const auto loaded = store.load(QStringLiteral("prod"));
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), APIKeyStoreError::keychain(errSecInteractionNotAllowed));
    keychain.failNext(Op::copy, errSecAuthFailed);
    // password() turns a keychain error into no password. failNext covers one call, so the same
    // request succeeds right after.
    EXPECT_EQ(store.password(QStringLiteral("prod"), QStringLiteral("alice"), login().url), std::nullopt);
    EXPECT_EQ(store.password(QStringLiteral("prod"), QStringLiteral("alice"), login().url),
              std::optional<QString>(QStringLiteral("pw")));
}

TEST_F(KeychainSplunkPasswordStoreTest, MalformedItemsFailWithStatusZero) {
    struct Case {
        const char* name;
        std::optional<QByteArray> generic;
        std::optional<QByteArray> data;
    };
    const QByteArray goodLogin = R"({"connection":"prod","username":"alice","url":"https://h"})";
    // Each item breaks one condition for a usable login: generic must be a JSON object with three
    // text values, and the data must be present and valid UTF-8, which the single byte 0xff is
    // not.
    const Case cases[] = {
        {"generic not JSON", QByteArray("not json"), QByteArray("pw")},
        {"generic an array", QByteArray("[1]"), QByteArray("pw")},
        {"key missing", QByteArray(R"({"connection":"prod","username":"alice"})"), QByteArray("pw")},
        {"key of another type", QByteArray(R"({"connection":"prod","username":7,"url":"https://h"})"),
         QByteArray("pw")},
        {"no generic", std::nullopt, QByteArray("pw")},
        {"no data", goodLogin, std::nullopt},
        {"password not text", goodLogin, QByteArray("\xff", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKeychain local;
        KeychainSplunkPasswordStore localStore(local);
        KeychainItem item;
        item.service = kService;
        item.account = QStringLiteral("prod");
        item.generic = c.generic;
        item.data = c.data;
        local.put(item);
        const auto loaded = localStore.load(QStringLiteral("prod"));
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error(), APIKeyStoreError::keychain(0));
        EXPECT_EQ(
            localStore.password(QStringLiteral("prod"), QStringLiteral("alice"), QStringLiteral("https://h")),
            std::nullopt);
    }
}

TEST_F(KeychainSplunkPasswordStoreTest, RemoveSucceedsWhetherOrNotALoginIsStored) {
    EXPECT_TRUE(store.remove(QStringLiteral("never-saved")));
    ASSERT_TRUE(store.save(QStringLiteral("pw"), login()));
    EXPECT_TRUE(store.remove(QStringLiteral("prod")));
    EXPECT_EQ(keychain.itemCount(), 0);

    // Nothing is stored by now, yet this status is reported: a removal passes over a missing item
    // but not over a refused call.
    keychain.failNext(Op::remove, errSecAuthFailed);
    const auto removed = store.remove(QStringLiteral("prod"));
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), APIKeyStoreError::keychain(errSecAuthFailed));
}

TEST_F(KeychainSplunkPasswordStoreTest, PasswordIsGivenOnlyForTheSameLogin) {
    ASSERT_TRUE(store.save(QStringLiteral("pw"), login(QStringLiteral("prod"), QStringLiteral("Alice"),
                                                       QStringLiteral("HTTPS://Splunk.Example.com:8089//"))));
    // A login stored under the name "stage" that names another connection inside.
    const auto stored = keychain.item(kService, QStringLiteral("prod"));
    ASSERT_TRUE(stored);
    // The copy keeps "prod" in its login while filed under "stage", so a lookup by name finds it
    // and the name inside must rule it out.
    KeychainItem stray = *stored;
    stray.account = QStringLiteral("stage");
    keychain.put(stray);

    struct Case {
        const char* name;
        QString connection, username, url;
        bool matches;
    };
    const Case cases[] = {
        {"same", "prod", "Alice", "https://splunk.example.com:8089", true},
        {"spaces, tabs and a slash", "prod", "Alice", " \thttps://SPLUNK.example.com:8089/\u00a0", true},
        {"user name in another case", "prod", "alice", "https://splunk.example.com:8089", false},
        {"user name with a blank", "prod", "Alice ", "https://splunk.example.com:8089", false},
        {"another port", "prod", "Alice", "https://splunk.example.com:8090", false},
        {"another scheme", "prod", "Alice", "http://splunk.example.com:8089", false},
        {"another path", "prod", "Alice", "https://splunk.example.com:8089/x", false},
        {"stored under another name", "stage", "Alice", "https://splunk.example.com:8089", false},
        {"nothing stored", "dev", "Alice", "https://splunk.example.com:8089", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto password = store.password(c.connection, c.username, c.url);
        EXPECT_EQ(password, c.matches ? std::optional<QString>(QStringLiteral("pw")) : std::nullopt);
    }
}

TEST(SplunkLogin, NormalizedTrimsSpacesAndTabsLowersAndDropsTrailingSlashes) {
    const QPair<QString, QString> cases[] = {
        {"  HTTPS://Splunk.Example.com:8089//\t", "https://splunk.example.com:8089"},
        {"https://h/a//b?q=X/", "https://h/a//b?q=x"},
        {"\u00a0\u3000https://h/\u2003", "https://h"},
        {"https://h/\n", "https://h/\n"},
        {"\nhttps://h/", "\nhttps://h"},
        {"///", ""},
        {"", ""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(SplunkLogin::normalized(input), expected) << qPrintable(input);
}

TEST(SplunkLogin, JsonKeysAreTheFieldNames) {
    const SplunkLogin value = login();
    // QJsonObject keeps its keys sorted, so "url" comes before "username" whatever the order of
    // the struct's fields.
    EXPECT_EQ(
        QJsonDocument(value.toJson()).toJson(QJsonDocument::Compact),
        QByteArray(R"({"connection":"prod","url":"https://splunk.example.com:8089","username":"alice"})"));
    EXPECT_EQ(SplunkLogin::fromJson(value.toJson()), value);
    EXPECT_EQ(SplunkLogin::fromJson(QJsonValue(QStringLiteral("prod"))), std::nullopt);
    // A null value is refused like a missing key instead of being read as an empty URL.
    QJsonObject withNull = value.toJson();
    withNull.insert(QStringLiteral("url"), QJsonValue::Null);
    EXPECT_EQ(SplunkLogin::fromJson(withNull), std::nullopt);
}

}  // namespace
}  // namespace quenmar
