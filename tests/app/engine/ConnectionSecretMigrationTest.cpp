// Moving the engine's own connection secrets into the store, through the fake engine.

#include "EngineTestSupport.h"
#include "app/engine/ConnectionSecretMigration.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

class ConnectionSecretMigrationTest : public ::testing::Test {
protected:
    void migrate(const FakeEngineScript& script) {
        fake.engine.setScript(script);
        Collected<bool> done;
        ConnectionSecretMigration::run(fake.runner, [&] { done.add(true); });
        ASSERT_TRUE(done.waitFor());
    }

    static FakeEngineScript exporting(const QByteArray& reply) {
        return FakeEngineScript()
            .when({"secrets", "export"})
            .out(reply)
            .when({"secrets", "forget"})
            .readInput()
            .out("{}");
    }

    QStringList forgotten() const {
        for (const FakeEngineRun& run : fake.engine.runs()) {
            if (run.arguments == QStringList{"secrets", "forget"}) {
                QStringList accounts;
                for (const QJsonValue& account : QJsonDocument::fromJson(run.input.value()).array()) {
                    accounts << account.toString();
                }
                accounts.sort();
                return accounts;
            }
        }
        return {};
    }

    FakeEngineRunner fake;
};

TEST_F(ConnectionSecretMigrationTest, SavesWhatIsMissingAndForgetsEveryAccountThatMoved) {
    fake.secrets->values = {{"pg/main", "already here"}};
    migrate(exporting("{\"secrets\":{\"pg/main\":\"engine copy\",\"es/logs\":\"e\"}}"));
    EXPECT_EQ(fake.secrets->values, (QMap<QString, QString>{{"pg/main", "already here"}, {"es/logs", "e"}}));
    EXPECT_EQ(fake.secrets->saves, QStringList{"es/logs"});
    EXPECT_EQ(forgotten(), (QStringList{"es/logs", "pg/main"}));
}

TEST_F(ConnectionSecretMigrationTest, PartialFailures) {
    // A failed read is retried as a save; a failed save keeps the account with the engine.
    fake.secrets->failingLoads = {"redis/cache"};
    fake.secrets->failingSaves = {"mysql/db"};
    migrate(exporting("{\"secrets\":{\"redis/cache\":\"r\",\"mysql/db\":\"m\",\"k8s/prod\":\"k\"}}"));
    EXPECT_EQ(fake.secrets->values, (QMap<QString, QString>{{"redis/cache", "r"}, {"k8s/prod", "k"}}));
    EXPECT_EQ(forgotten(), (QStringList{"k8s/prod", "redis/cache"}));
}

TEST_F(ConnectionSecretMigrationTest, NothingHappensWithoutSecretsToMove) {
    const QByteArray replies[] = {"{\"other\":{}}", "not json", "{\"secrets\":{\"pg/a\":1}}",
                                  "{\"secrets\":{}}"};
    for (const QByteArray& reply : replies) {
        migrate(exporting(reply));
        EXPECT_TRUE(fake.secrets->saves.isEmpty()) << reply.constData();
    }
    fake.secrets->failingSaves = {"pg/a"};
    migrate(exporting("{\"secrets\":{\"pg/a\":\"x\"}}"));
    migrate(FakeEngineScript().whenAny().err("no store").exit(1));
    for (const FakeEngineRun& run : fake.engine.runs())
        EXPECT_EQ(run.arguments, (QStringList{"secrets", "export"}));
}

}  // namespace
}  // namespace quenmar::test
