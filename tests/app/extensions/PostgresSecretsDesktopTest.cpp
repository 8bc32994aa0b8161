// The PostgreSQL secrets through the session's real keyring and real engine processes: a save keeps the
// password and the key passphrase, a list read carries no secrets, a test by name carries both, and a
// remove leaves neither behind.

#include "app/config/KeychainConnectionSecretStore.h"
#include "app/extensions/FamilyCommandsFixture.h"
#include "app/extensions/PostgresFamily.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// Takes one connection through save, list, test and remove, and after each step checks the keyring
// or what the engine process was given. The engine's answers are scripted before each call, while
// the secrets go through a KeychainConnectionSecretStore that the runner and the test share. The
// order matters: the save writes the two entries that the test by name later reads, and the remove
// has to clear them. Without HS_DIR in the environment the test is skipped before it creates a
// store.
TEST(PostgresSecretsDesktopTest, TheKeyringFollowsTheEngine) {
    if (!qEnvironmentVariableIsSet("HS_DIR")) GTEST_SKIP() << "needs the headless session's scratch keyring";
    FakeEngineRunner fake;
    // Shared with the runner, so the checks below read the same store directly instead of trusting
    // the runner's answers.
    auto keyring = std::make_shared<KeychainConnectionSecretStore>();
    RewriteRunner::Dependencies dependencies;
    dependencies.location.packagedEnginePath = FakeEngine::executablePath();
    dependencies.location.projectRoot = fake.root.path();
    dependencies.preferences = &fake.preferences;
    dependencies.apiKeyStore = fake.apiKeys;
    dependencies.connectionSecrets = keyring;
    dependencies.embeddingKeys = fake.embeddingKeys;
    const std::shared_ptr<RewriteRunner> runner = RewriteRunner::create(std::move(dependencies));

    // The process id keeps the accounts of two test processes running at the same time apart, so
    // neither reads or removes the other's entries.
    const QString name = QStringLiteral("desktop-%1").arg(QCoreApplication::applicationPid());
    const QString password = PostgresFamily::passwordAccount(name);
    const QString passphrase = PostgresFamily::passphraseAccount(name);
    // Starts a call with a collecting handler, waits for its answer and returns it, so that a step
    // has finished before the keyring is read.
    auto await = [](auto call) {
        Collected<Result<void, ExtensionRunError>> done;
        call(done.handler());
        EXPECT_TRUE(done.waitFor());
        return done.first();
    };

    PostgresConnection connection;
    connection.name = name;
    connection.host = "db.example";
    connection.port = 5432;
    connection.database = "shop";
    connection.user = "monitor";
    // A letter outside ASCII and a blank show that the text survives both the keyring and the
    // handover to the engine.
    connection.password = "p\u00e4ss word";
    connection.sslKey = "/home/me/.postgresql/client.key";
    connection.sslKeyPassphrase = "key words";
    fake.engine.setScript(FakeEngineScript().whenAny().out("{}"));
    ASSERT_TRUE(await([&](auto done) { PostgresExtension::save(connection, nullptr, runner, done); }));
    // The star opens the load's result; inside is an optional, which is empty when the account has
    // no entry. The last two checks rely on that.
    EXPECT_EQ(*keyring->load(password), std::optional<QString>("p\u00e4ss word"));
    EXPECT_EQ(*keyring->load(passphrase), std::optional<QString>("key words"));

    fake.engine.setScript(FakeEngineScript().whenAny().out(R"({"connections":[]})"));
    Collected<Result<QList<PostgresConnection>, ExtensionRunError>> listed;
    PostgresExtension::list(runner, listed.handler());
    ASSERT_TRUE(listed.waitFor());
    // The variable must be absent altogether from the latest run, not merely empty.
    EXPECT_FALSE(fake.engine.runs().last().environment.contains("QUENMAR_CONNECTION_SECRETS"));

    fake.engine.setScript(FakeEngineScript().whenAny().out(
        R"({"connection":"x","server":{"version":"16","database":"d","user":"u","isReplica":false,)"
        R"("isSuperuser":false,"sessions":1,"maxConnections":9}})"));
    Collected<Result<PostgresServer, ExtensionRunError>> tested;
    PostgresConnection edited = connection;
    edited.host = "edited.example";
    // Both secrets are unset in the edited copy, so the values the engine sees further down can
    // only come from the keyring entries that the save wrote.
    edited.password.reset();
    edited.sslKeyPassphrase.reset();
    PostgresExtension::test(edited, nullptr, runner, tested.handler());
    ASSERT_TRUE(tested.waitFor());
    const FakeEngineRun test = fake.engine.runs().last();
    // The list is compared whole, which also shows that neither secret is on the command line.
    EXPECT_EQ(test.arguments, (QStringList{"pg", "test", name, "--json"}));
    const std::optional<QMap<QString, QString>> seen = FamilyCommandsFixture::secretsSeen(test);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->value(password), "p\u00e4ss word");
    EXPECT_EQ(seen->value(passphrase), "key words");

    fake.engine.setScript(FakeEngineScript().whenAny().out("{}"));
    ASSERT_TRUE(await([&](auto done) { PostgresExtension::remove(name, runner, done); }));
    EXPECT_EQ(*keyring->load(password), std::nullopt);
    EXPECT_EQ(*keyring->load(passphrase), std::nullopt);
}

}  // namespace
}  // namespace quenmar::test
