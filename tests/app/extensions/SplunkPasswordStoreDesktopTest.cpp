// The Splunk login store over the session's real Secret Service (the headless session's scratch keyring).

#include "app/extensions/core/KeychainSplunkPasswordStore.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

TEST(SplunkPasswordStoreDesktopTest, LoginRoundTripsThroughTheKeyring) {
    // The skip comes before a store is made, so a run without HS_DIR touches no keyring.
    if (!qEnvironmentVariableIsSet("HS_DIR")) GTEST_SKIP() << "needs the headless session's scratch keyring";
    // The process id keeps the name apart from those of other running tests, so the first load can
    // expect nothing stored.
    const QString connection = QStringLiteral("desktop-test-%1").arg(QCoreApplication::applicationPid());
    KeychainSplunkPasswordStore store;
    ASSERT_EQ(*store.load(connection), std::nullopt);

    const SplunkLogin first{connection, QStringLiteral("alice"), QStringLiteral("https://splunk:8089")};
    const SplunkLogin second{connection, QStringLiteral("bob"), QStringLiteral("https://Splunk:8089//")};
    ASSERT_TRUE(store.save(QStringLiteral("first"), first));
    ASSERT_TRUE(store.save(QStringLiteral("p\u00e4ss"), second));
    const auto loaded = store.load(connection);
    ASSERT_TRUE(loaded && loaded->has_value());
    EXPECT_EQ((*loaded)->login, second);
    EXPECT_EQ((*loaded)->password, QStringLiteral("p\u00e4ss"));
    EXPECT_EQ(store.password(connection, QStringLiteral("bob"), QStringLiteral("https://splunk:8089")),
              std::optional<QString>(QStringLiteral("p\u00e4ss")));
    EXPECT_EQ(store.password(connection, QStringLiteral("alice"), QStringLiteral("https://splunk:8089")),
              std::nullopt);

    // The second removal finds nothing and must succeed as well.
    EXPECT_TRUE(store.remove(connection));
    EXPECT_TRUE(store.remove(connection));
    EXPECT_EQ(*store.load(connection), std::nullopt);
}

}  // namespace
}  // namespace quenmar
