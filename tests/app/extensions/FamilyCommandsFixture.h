#pragma once

// One fixture for the commands of every connection family: a runner over the scripted fake engine with a
// pre-filled connection-secret store, the calls of ConnectionFamilyCommands<Family> awaited, and what the
// engine saw (arguments, the secrets in its environment, standard input) and what the store was asked.

#include "app/engine/EngineTestSupport.h"
#include "app/extensions/ConnectionFamilyCommands.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace quenmar::test {

inline QString failure(const ExtensionRunError& error) {
    return error.message();
}

// What a reply that does not decode gives: never the reply itself.
inline const QString kUnreadableReply =
    "The extension's reply could not be read. The whole reply is in the diagnostic log when diagnostics are "
    "on.";

struct FamilyCommandsFixture {
    FakeEngineRunner fake;

    // Secrets stored before each call: typed secrets must win over them.
    FamilyCommandsFixture() {
        fake.secrets->values = stored();
        reply("{}");
    }

    static QMap<QString, QString> stored() {
        return {{"pg/prod", "stored pw"},        {"pgkey/prod", "stored key"},
                {"mysql/prod", "stored pw"},     {"mysqlkey/prod", "stored key"},
                {"mssql/prod", "stored pw"},     {"k8s/prod", "stored token"},
                {"splunk/prod", "stored token"}, {"other/x", "x"},
                {"redis/prod", "stored pw"},     {"es/prod", "stored key"},
                {"influx/prod", "stored token"}, {"prom/prod", "stored token"}};
    }

    // Every engine run reads its standard input, prints `output` and `error` and exits with `exit`.
    void reply(const QByteArray& output, int exit = 0, const QByteArray& error = {}) {
        fake.engine.setScript(FakeEngineScript().whenAny().readInput().out(output).err(error).exit(exit));
    }

    // Runs one call and waits for its completion.
    template <class T, class Call>
    Result<T, ExtensionRunError> await(Call call) {
        Collected<Result<T, ExtensionRunError>> done;
        call(fake.runner, done.handler());
        EXPECT_TRUE(done.waitFor());
        return done.first();
    }

    FakeEngineRun lastRun() const {
        const QList<FakeEngineRun> runs = fake.engine.runs();
        return runs.isEmpty() ? FakeEngineRun() : runs.last();
    }

    // The secrets the engine found in its environment; none when the variable was not set.
    static std::optional<QMap<QString, QString>> secretsSeen(const FakeEngineRun& run) {
        if (!run.environment.contains(QStringLiteral("QUENMAR_CONNECTION_SECRETS"))) return std::nullopt;
        const QJsonObject object =
            QJsonDocument::fromJson(
                run.environment.value(QStringLiteral("QUENMAR_CONNECTION_SECRETS")).toUtf8())
                .object();
        QMap<QString, QString> secrets;
        for (auto it = object.begin(); it != object.end(); ++it)
            secrets.insert(it.key(), it.value().toString());
        return secrets;
    }

    // The stored secrets overlaid with typed ones, as a run that carries secrets sees them.
    static QMap<QString, QString> storedWith(const QMap<QString, QString>& typed) {
        QMap<QString, QString> secrets = stored();
        for (auto it = typed.begin(); it != typed.end(); ++it) secrets.insert(it.key(), it.value());
        return secrets;
    }

    QStringList storeLog() {
        std::lock_guard guard(fake.secrets->mutex);
        return fake.secrets->log;
    }
    void clearStoreLog() {
        std::lock_guard guard(fake.secrets->mutex);
        fake.secrets->log.clear();
        fake.secrets->values = stored();
    }
};

// One command of a family through the engine, and all that follows from it: the engine's arguments, the
// secrets it found over the stored ones, no standard input, what the store was asked, the outcome.
template <class Family>
struct CommandRow {
    enum class Operation { save, test, remove };
    using Connection = typename Family::Connection;

    const char* name;
    Operation operation;
    Connection connection;
    QStringList arguments;         // the whole argument list
    QMap<QString, QString> typed;  // the secrets handed over the stored ones
    QStringList log = {};          // the store's log after the run
    int exit = 0;
    QStringList failingSaves = {};
    QStringList failingRemovals = {};
    QString outcome = QStringLiteral("ok");          // or the error's message
    std::optional<Connection> saved = std::nullopt;  // the listed connection of that name
};

template <class Family>
void expectRows(const QList<CommandRow<Family>>& rows, const QByteArray& testReply) {
    using Commands = ConnectionFamilyCommands<Family>;
    using Row = CommandRow<Family>;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FamilyCommandsFixture f;
        f.fake.secrets->failingSaves = row.failingSaves;
        f.fake.secrets->failingRemovals = row.failingRemovals;
        f.reply(row.operation == Row::Operation::test ? testReply : QByteArray("{}"), row.exit,
                "Quenmar: the server refused it");
        QString outcome;
        switch (row.operation) {
            case Row::Operation::save: {
                const auto done = f.await<void>([&](auto runner, auto completion) {
                    Commands::save(row.connection, row.saved ? &*row.saved : nullptr, runner, completion);
                });
                outcome = done ? QStringLiteral("ok") : failure(done.error());
                break;
            }
            case Row::Operation::test: {
                const auto done = f.await<typename Family::TestResult>([&](auto runner, auto completion) {
                    Commands::test(row.connection, row.saved ? &*row.saved : nullptr, runner, completion);
                });
                outcome = done ? QStringLiteral("ok") : failure(done.error());
                break;
            }
            case Row::Operation::remove: {
                const auto done = f.await<void>([&](auto runner, auto completion) {
                    Commands::remove(row.connection.name, runner, completion);
                });
                outcome = done ? QStringLiteral("ok") : failure(done.error());
                break;
            }
        }
        const FakeEngineRun run = f.lastRun();
        EXPECT_EQ(outcome, row.outcome);
        EXPECT_EQ(run.arguments, row.arguments);
        EXPECT_EQ(FamilyCommandsFixture::secretsSeen(run), FamilyCommandsFixture::storedWith(row.typed));
        EXPECT_EQ(run.input, QByteArray());
        EXPECT_EQ(f.storeLog(), row.log);
    }
}

}  // namespace quenmar::test
