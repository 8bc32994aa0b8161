// The PostgreSQL commands through real engine processes: the argument lists, the secrets as the engine
// finds them in its environment (never in its arguments), the keyring changes after the engine accepted a
// change, and the decoding of its replies.

#include "app/extensions/FamilyCommandsFixture.h"
#include "app/extensions/PostgresFamily.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using Commands = PostgresExtension;

// Runs the PostgreSQL save, remove, test and list commands against a scripted engine process and
// checks both sides of each exchange. The fixture's await() hands a command its runner and
// callback and gives back the result; lastRun() then shows the arguments, input and secrets the
// process got, and storeLog() the keyring calls in order. The rule behind many cases is that the
// keyring changes only after the engine has accepted a save or a removal. Secrets travel in the
// environment, and the arguments carry at most a flag saying that one was handed over.
PostgresConnection connection() {
    PostgresConnection c;
    c.name = "prod";
    c.host = "db.example";
    c.port = 5432;
    c.database = "shop";
    c.user = "monitor";
    return c;
}

// Argument lists are compared whole, so the order of these flags is part of what the tests fix.
const QStringList kHead{"pg",   "add",        "prod", "--host", "db.example", "--port",
                        "5432", "--database", "shop", "--user", "monitor"};
// A blank limit is sent as the word "default" instead of being left out. The first two entries are
// the budget's, so mid(2) keeps just the two time limits for cases that set a budget.
const QStringList kDefaults{"--bloat-read-budget-gb", "default", "--query-timeout", "default",
                            "--result-wait",          "default"};

// Turns the callback style of the command into one call that returns its result, so a test can
// read lastRun() right after it.
Result<void, ExtensionRunError> save(FamilyCommandsFixture& f, const PostgresConnection& c) {
    return f.await<void>([&](auto runner, auto done) { Commands::save(c, nullptr, runner, done); });
}

TEST(PostgresExtension, SavesSendTheRecordsFlags) {
    struct Case {
        const char* name;
        std::function<void(PostgresConnection&)> edit;
        QStringList tail;  // after the head, before "--json"
    };
    // The budget cases fix how a number is written: 10 has no decimals, 2.25 keeps both, 1e-7 is
    // too small and becomes "0", and negative zero loses its sign.
    const Case cases[] = {
        {"every optional field blank", [](PostgresConnection&) {}, kDefaults},
        {"empty optional texts send no flag",
         [](PostgresConnection& c) {
             // These optionals hold a value, but an empty one. They must count as absent;
             // otherwise a flag would be sent with an empty argument after it.
             c.sslMode = "";
             c.sslCa = "";
             c.ssl = "";
             c.password = "";
         },
         kDefaults},
        {"a mode wins over the older setting",
         [](PostgresConnection& c) {
             // With both set, only --ssl-mode is sent; the expected list has no --ssl at all.
             c.ssl = "require";
             c.sslMode = "verify-full";
         },
         QStringList{"--ssl-mode", "verify-full"} + kDefaults},
        {"the older setting alone", [](PostgresConnection& c) { c.ssl = "require"; },
         QStringList{"--ssl", "require"} + kDefaults},
        {"TLS files in order",
         [](PostgresConnection& c) {
             // The fields are set as key, CA, certificate, but the flags come out as CA,
             // certificate, key. The blank in the CA's path does not split it into two arguments.
             c.sslMode = "verify-ca";
             c.sslKey = "/k/client.key";
             c.sslCa = "/k/my ca.pem";
             c.sslCert = "/k/client.pem";
         },
         QStringList{"--ssl-mode", "verify-ca", "--ssl-ca", "/k/my ca.pem", "--ssl-cert", "/k/client.pem",
                     "--ssl-key", "/k/client.key"} +
             kDefaults},
        {"budget 0.5 and limits",
         [](PostgresConnection& c) {
             // All three limits are set here, so no "default" remains in the expected list.
             c.bloatReadBudgetGb = 0.5;
             c.queryTimeoutSeconds = 30;
             c.resultWaitSeconds = 2147483;
         },
         {"--bloat-read-budget-gb", "0.5", "--query-timeout", "30", "--result-wait", "2147483"}},
        {"budget 10", [](PostgresConnection& c) { c.bloatReadBudgetGb = 10; },
         QStringList{"--bloat-read-budget-gb", "10"} + kDefaults.mid(2)},
        {"budget 0", [](PostgresConnection& c) { c.bloatReadBudgetGb = 0; },
         QStringList{"--bloat-read-budget-gb", "0"} + kDefaults.mid(2)},
        {"budget 1e-7 rounds to 0", [](PostgresConnection& c) { c.bloatReadBudgetGb = 1e-7; },
         QStringList{"--bloat-read-budget-gb", "0"} + kDefaults.mid(2)},
        {"budget -0 is 0", [](PostgresConnection& c) { c.bloatReadBudgetGb = -0.0; },
         QStringList{"--bloat-read-budget-gb", "0"} + kDefaults.mid(2)},
        {"budget 2.25", [](PostgresConnection& c) { c.bloatReadBudgetGb = 2.25; },
         QStringList{"--bloat-read-budget-gb", "2.25"} + kDefaults.mid(2)},
    };
    FamilyCommandsFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostgresConnection record = connection();
        c.edit(record);
        ASSERT_TRUE(save(f, record).has_value());
        // The --json flag closes the list, after whatever flags the record added.
        EXPECT_EQ(f.lastRun().arguments, kHead + c.tail + QStringList{"--json"});
        // Nothing is written to the engine's standard input, so a secret cannot travel that way
        // either.
        EXPECT_EQ(f.lastRun().input, QByteArray());
    }
}

// Typed secrets reach the engine in its environment over the stored ones, and the keyring only after the
// engine accepted the save: a password when typed, the passphrase when typed, and the stored passphrase
// goes when neither a passphrase nor a key file is given.
TEST(PostgresExtension, SaveSecretsAndTheKeyring) {
    FamilyCommandsFixture f;
    for (const bool password : {false, true}) {
        for (const bool passphrase : {false, true}) {
            for (const bool keyFile : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "password " << password << ", passphrase " << passphrase
                                                  << ", key file " << keyFile);
                // The fixture serves all eight combinations, so the log is emptied to hold only
                // this round's keyring calls.
                f.clearStoreLog();
                PostgresConnection record = connection();
                record.password = password ? "-typed pw" : "";
                record.sslKeyPassphrase = passphrase ? "typed key" : "";
                if (keyFile) record.sslKey = "/k/client.key";
                ASSERT_TRUE(save(f, record).has_value());

                // The expectations grow along with the inputs: typed holds what should override
                // the stored secrets in the environment, and log the keyring calls, the password's
                // before the passphrase's.
                QMap<QString, QString> typed;
                QStringList log;
                if (password) {
                    typed.insert("pg/prod", "-typed pw");
                    log << "save pg/prod";
                }
                if (passphrase) {
                    typed.insert("pgkey/prod", "typed key");
                    log << "save pgkey/prod";
                } else if (!keyFile) {
                    // With nothing typed and no key file the log is just this removal. With a key
                    // file but no passphrase it stays empty, because the stored passphrase is left
                    // for that key.
                    log << "remove pgkey/prod";
                }
                const FakeEngineRun run = f.lastRun();
                EXPECT_EQ(FamilyCommandsFixture::secretsSeen(run), FamilyCommandsFixture::storedWith(typed));
                EXPECT_EQ(run.arguments.contains("--ssl-key-passphrase-handed"), passphrase);
                if (passphrase) {
                    // Taking the last two arguments and then the first of them gives the one just
                    // before --json.
                    EXPECT_EQ(run.arguments.mid(run.arguments.size() - 2).first(),
                              "--ssl-key-passphrase-handed");
                }
                // Both secrets contain the word "typed", so one search over the joined arguments
                // finds either of them.
                EXPECT_FALSE(run.arguments.join(' ').contains("typed"));
                EXPECT_EQ(f.storeLog(), log);
            }
        }
    }
}

TEST(PostgresExtension, KeyringFailuresAfterTheEngine) {
    struct Case {
        const char* name;
        int exit;
        QStringList failingSaves;
        QString expected;  // "ok" or the error's message
        QStringList log;
    };
    // Both secrets are given in each case, which makes the order visible: when the password cannot
    // be stored, the passphrase is not tried and the log ends after one entry. When the passphrase
    // fails, the password has already been stored.
    const Case cases[] = {
        {"engine refused: nothing changes", 1, {}, "no such host", {}},
        // The engine keeps the connection; nothing further is stored, and the message says exactly what
        // the engine holds and which secret did not follow it.
        {"password not stored",
         0,
         {"pg/prod"},
         "prod was saved, but its password could not be kept: the keyring is locked. Unlock it and save "
         "again.",
         {"save pg/prod"}},
        {"passphrase not stored",
         0,
         {"pgkey/prod"},
         "prod was saved, but its key passphrase could not be kept: the keyring is locked. Unlock it and "
         "save "
         "again.",
         {"save pg/prod", "save pgkey/prod"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps the failing accounts and the log of one from reaching
        // the next.
        FamilyCommandsFixture f;
        f.fake.secrets->failingSaves = c.failingSaves;
        // The error text is supplied in every case but is expected back only with exit code 1;
        // after exit code 0 the message comes from the keyring step.
        f.reply("{}", c.exit, "no such host");
        PostgresConnection record = connection();
        record.password = "pw";
        record.sslKeyPassphrase = "key";
        const Result<void, ExtensionRunError> saved = save(f, record);
        // Success and failure are folded into one text so that a single column of the table can
        // hold either.
        EXPECT_EQ(saved ? QStringLiteral("ok") : failure(saved.error()), c.expected);
        EXPECT_EQ(f.storeLog(), c.log);
    }
}

// A secret must not outlive its connection: every account is tried, the first error is reported.
TEST(PostgresExtension, RemoveForgetsEveryAccount) {
    struct Case {
        const char* name;
        int exit;
        QStringList failingRemovals;
        QString expected;
        QStringList log;
        QStringList left;  // of the connection's accounts
    };
    // Unlike a save, a removal does not stop at the first keyring error: the passphrase is still
    // tried after the password failed. When the engine refuses, neither account is touched.
    const QStringList both{"remove pg/prod", "remove pgkey/prod"};
    const Case cases[] = {
        {"removed", 0, {}, "ok", both, {}},
        {"engine refused", 1, {}, "no such connection", {}, {"pg/prod", "pgkey/prod"}},
        {"password stays, passphrase goes",
         0,
         {"pg/prod"},
         "prod was removed, but its password could not be deleted: the keyring refused access.",
         both,
         {"pg/prod"}},
        {"passphrase stays",
         0,
         {"pgkey/prod"},
         "prod was removed, but its key passphrase could not be deleted: the keyring refused access.",
         both,
         {"pgkey/prod"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FamilyCommandsFixture f;
        f.fake.secrets->failingRemovals = c.failingRemovals;
        f.reply("{}", c.exit, "no such connection");
        const Result<void, ExtensionRunError> removed =
            f.await<void>([](auto runner, auto done) { Commands::remove("prod", runner, done); });
        EXPECT_EQ(removed ? QStringLiteral("ok") : failure(removed.error()), c.expected);
        EXPECT_EQ(f.lastRun().arguments, (QStringList{"pg", "remove", "prod", "--json"}));
        EXPECT_EQ(f.storeLog(), c.log);
        QStringList left;
        // The log records attempts, failed ones included, so the store itself is asked which
        // secrets are still there.
        for (const QString& account : {QStringLiteral("pg/prod"), QStringLiteral("pgkey/prod")}) {
            if (f.fake.secrets->values.contains(account)) left << account;
        }
        EXPECT_EQ(left, c.left);
    }
}

TEST(PostgresExtension, TestsByNameOrWithTheFormsSettings) {
    struct Case {
        const char* name;
        std::function<void(PostgresConnection&)> edit;
        QStringList arguments;
        QMap<QString, QString> typed;  // handed over the stored secrets
    };
    // In a test these flags follow the TLS flags, while a save puts them before. The expected
    // lists below are built accordingly.
    const QStringList form{"--host",     "db.example", "--port", "5432",
                           "--database", "shop",       "--user", "monitor"};
    const Case cases[] = {
        // Nothing typed: the engine tests the stored settings, even with a typed passphrase.
        {"by name, a passphrase typed",
         [](PostgresConnection& c) {
             // The mode and the budget are changed too, yet none of it is sent: without a password
             // or a client certificate the test goes by name alone, and the typed passphrase is
             // not handed over.
             c.sslKeyPassphrase = "typed key";
             c.sslMode = "verify-full";
             c.bloatReadBudgetGb = 3;
         },
         {"pg", "test", "prod", "--json"},
         {}},
        {"a client certificate only",
         [](PostgresConnection& c) {
             // A client certificate is enough to send the form's settings. The older setting is
             // dropped here as well, because a mode is given.
             c.sslMode = "verify-full";
             c.sslCert = "/k/client.pem";
             c.ssl = "require";
         },
         QStringList{"pg", "test", "prod", "--ssl-mode", "verify-full", "--ssl-cert", "/k/client.pem"} +
             form + QStringList{"--json"},
         {}},
        {"a password",
         [](PostgresConnection& c) {
             c.password = "typed pw";
             // The changed time limit does not appear in the expected arguments; a test sends no
             // limits.
             c.queryTimeoutSeconds = 9;
         },
         QStringList{"pg", "test", "prod"} + form + QStringList{"--password-handed", "--json"},
         {{"pg/prod", "typed pw"}}},
        {"a password and a passphrase",
         [](PostgresConnection& c) {
             // Each secret gets its own flag, the password's first, and the values are expected
             // only in the environment.
             c.password = "typed pw";
             c.sslKeyPassphrase = "typed key";
         },
         QStringList{"pg", "test", "prod"} + form +
             QStringList{"--password-handed", "--ssl-key-passphrase-handed", "--json"},
         {{"pg/prod", "typed pw"}, {"pgkey/prod", "typed key"}}},
    };
    FamilyCommandsFixture f;
    // Set once before the loop, this reply answers the runs of all the cases.
    f.reply(R"({"connection":"prod","server":{"version":"16.2","database":"shop","user":"monitor",)"
            R"("isReplica":false,"isSuperuser":false,"sessions":4,"maxConnections":100}})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostgresConnection record = connection();
        c.edit(record);
        const Result<PostgresServer, ExtensionRunError> tested = f.await<PostgresServer>(
            [&](auto runner, auto done) { Commands::test(record, nullptr, runner, done); });
        ASSERT_TRUE(tested.has_value());
        EXPECT_EQ(tested->version, "16.2");
        EXPECT_EQ(f.lastRun().arguments, c.arguments);
        EXPECT_EQ(FamilyCommandsFixture::secretsSeen(f.lastRun()),
                  FamilyCommandsFixture::storedWith(c.typed));
        // A test must leave the keyring alone even when secrets were typed. The log is not cleared
        // between cases, so this also covers the earlier ones.
        EXPECT_TRUE(f.storeLog().isEmpty());
    }
}

TEST(PostgresExtension, Replies) {
    struct Case {
        const char* name;
        QByteArray output;
        std::optional<QList<PostgresConnection>> connections;  // none: fails with `message`
        QString message;
    };
    PostgresConnection full = connection();
    full.sslMode = "verify-full";
    full.bloatReadBudgetGb = 0.25;
    // This is 2^53 + 1, which a double cannot hold; read as one it would become 9007199254740992.
    // The case therefore fails if whole numbers are decoded through floating point.
    full.queryTimeoutSeconds = 9007199254740993;
    // The entry that must survive beside an unusable one, with nothing but the required fields.
    PostgresConnection second;
    second.name = "p2";
    second.host = "h";
    second.port = 1;
    second.database = "d";
    second.user = "u";
    // An empty list is a valid answer, but an object without "connections" is an unreadable reply.
    // Inside an entry, null counts as absent for an optional field and makes the entry unusable
    // for a required one such as the host; an unknown key like "extra" is ignored.
    const Case cases[] = {
        {"no connections", R"({"connections":[]})", QList<PostgresConnection>{}, {}},
        {"nulls are absent",
         R"({"connections":[{"name":"prod","host":"db.example","port":5432,"database":"shop","user":"monitor",)"
         R"("sslMode":"verify-full","bloatReadBudgetGb":0.25,"queryTimeoutSeconds":9007199254740993,)"
         R"("sslCa":null,"resultWaitSeconds":null,"extra":1}]})",
         QList<PostgresConnection>{full},
         {}},
        {"an empty object", "{}", std::nullopt, kUnreadableReply},
        {"nothing", "", std::nullopt, "The extension returned nothing."},
        {"plain text", "Quenmar: the list is locked", std::nullopt, kUnreadableReply},
        // An entry that is not a connection is left out (the pane shows it as unusable), the rest listed.
        {"a connection without a port",
         R"({"connections":[{"name":"prod","host":"h","database":"d","user":"u"},)"
         R"({"name":"p2","host":"h","port":1,"database":"d","user":"u"}]})",
         QList<PostgresConnection>{second},
         {}},
        {"a null host",
         R"({"connections":[{"name":"p","host":null,"port":1,"database":"d","user":"u"}]})",
         QList<PostgresConnection>{},
         {}},
    };
    FamilyCommandsFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.reply(c.output);
        const Result<QList<PostgresConnection>, ExtensionRunError> listed =
            f.await<QList<PostgresConnection>>([](auto runner, auto done) { Commands::list(runner, done); });
        if (c.connections) {
            ASSERT_TRUE(listed.has_value()) << failure(listed.error()).toStdString();
            EXPECT_EQ(listed.value(), *c.connections);
        } else {
            ASSERT_FALSE(listed.has_value());
            // The whole error is compared, so its kind has to match as well as its message.
            EXPECT_EQ(listed.error(), ExtensionRunError(ExtensionFailure::failed(c.message)));
        }
        // The list read carries no secrets and no input: the gateway may share it.
        EXPECT_EQ(f.lastRun().arguments, (QStringList{"pg", "list", "--json"}));
        EXPECT_EQ(FamilyCommandsFixture::secretsSeen(f.lastRun()), std::nullopt);
    }

    // A test reply: "connection" is required, the server's tls and note may be missing.
    f.reply(R"({"server":{"version":"16","database":"d","user":"u","isReplica":true,"isSuperuser":false,)"
            R"("sessions":1,"maxConnections":2}})");
    // The server part of this reply is complete, so the failure comes from the missing connection
    // name alone.
    const auto noName = f.await<PostgresServer>(
        [](auto runner, auto done) { Commands::test(connection(), nullptr, runner, done); });
    ASSERT_FALSE(noName.has_value());
    f.reply(R"({"connection":"prod","server":{"version":"16","database":"d","user":"u","isReplica":true,)"
            R"("isSuperuser":false,"sessions":1,"maxConnections":2,"tls":"TLSv1.3"}})");
    const auto tested = f.await<PostgresServer>(
        [](auto runner, auto done) { Commands::test(connection(), nullptr, runner, done); });
    ASSERT_TRUE(tested.has_value());
    EXPECT_EQ(tested->tls, "TLSv1.3");
    EXPECT_TRUE(tested->isReplica);
    // The reply has no note, and that reads as absent, not as an empty text.
    EXPECT_EQ(tested->testedNote, std::nullopt);
}

TEST(PostgresExtension, OverlappingListsShareOneProcess) {
    FamilyCommandsFixture f;
    // The script reports that it has started and then holds its answer until the gate opens, which
    // keeps the first list running for as long as the test needs.
    f.fake.engine.setScript(FakeEngineScript()
                                .whenAny()
                                .touch(f.fake.engine.path("started"))
                                .waitForFile(f.fake.engine.path("gate"))
                                .out(R"({"connections":[]})"));
    Collected<Result<QList<PostgresConnection>, ExtensionRunError>> lists;
    Commands::list(f.fake.runner, lists.handler());
    // The second list must be asked for while the first process is running; without this wait the
    // overlap would be left to timing.
    ASSERT_TRUE(f.fake.engine.waitFor("started"));
    Commands::list(f.fake.runner, lists.handler());
    // Opened only after both calls. Earlier, the first run could end before the second call, which
    // would then need a process of its own.
    f.fake.engine.open("gate");
    // Two results are awaited because each caller gets its own answer, although one process serves
    // both.
    ASSERT_TRUE(lists.waitFor(2));
    EXPECT_TRUE(lists.values().at(0).has_value());
    EXPECT_TRUE(lists.values().at(1).has_value());
    EXPECT_EQ(f.fake.engine.runCount(), 1);
}

// No shell is involved: a value starting with a dash stays one argument after its option; a name, which
// has no option before it, is refused before any run.
TEST(PostgresExtension, ALeadingDashStaysOneArgument) {
    FamilyCommandsFixture f;
    PostgresConnection record = connection();
    // In the argument list the name stands alone after "add", where a leading dash would read as
    // an option.
    record.name = "-rf";
    const auto refused = save(f, record);
    ASSERT_FALSE(refused);
    EXPECT_EQ(failure(refused.error()), ConnectionName::rule());
    // No process was started, so the refusal came before the engine was involved.
    EXPECT_EQ(f.fake.engine.runCount(), 0);
    record.name = "prod";
    record.host = "--host=evil.example";
    // The value equals its own option, so the expected list holds "--ssl-ca" twice in a row: once
    // as the flag and once as the path.
    record.sslCa = "--ssl-ca";
    ASSERT_TRUE(save(f, record).has_value());
    EXPECT_EQ(f.lastRun().arguments,
              (QStringList{"pg", "add", "prod", "--host", "--host=evil.example", "--port", "5432",
                           "--database", "shop", "--user", "monitor", "--ssl-ca", "--ssl-ca"} +
               kDefaults + QStringList{"--json"}));
}

}  // namespace
}  // namespace quenmar::test
