// The Redis commands through real engine processes, as one table: the arguments, the secrets the engine
// found over the stored ones, no standard input and the keyring's changes, after success and failure;
// then the replies.

#include "app/extensions/FamilyCommandsFixture.h"
#include "app/extensions/RedisFamily.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace redis_extension_test {
namespace {

using Row = CommandRow<RedisFamily>;
using Op = Row::Operation;

// The connection most rows start from: optional fields not set here stay as the type leaves them.
// The edit runs last, so it can override these values; an empty function is skipped.
RedisConnection connection(std::function<void(RedisConnection&)> edit = {}) {
    RedisConnection c;
    c.name = "prod";
    c.host = "cache.example";
    c.port = 6379;
    c.user = "monitor";
    if (edit) edit(c);
    return c;
}

const QByteArray kServer =
    R"({"server":{"version":"7.2.4","product":"Redis","user":"monitor","clients":12,"keys":4021}})";

// In each row the expected arguments are followed by the secrets the engine should find and the
// changes the keyring should see. Rows that expect trouble go on to the exit code and the message.
TEST(RedisExtension, Commands) {
    const QStringList add{"redis",  "add",  "prod",   "--host", "cache.example",
                          "--port", "6379", "--user", "monitor"};
    // A save without a limit says "default" outright and does not leave the option out. With a
    // limit of 30 the same option carries "30".
    const QStringList byDefault{"--command-timeout-seconds", "default", "--json"};
    // Only for tests that send the typed details. There the TLS options go before the address,
    // while in a save they follow it.
    const QStringList address{"--host", "cache.example", "--port", "6379", "--user", "monitor"};
    // The engine accepts the save first and the keyring is tried after it, so the connection can
    // be saved while its password is not. The message has to tell both.
    const QString saveFailed =
        "prod was saved, but its password could not be kept: the keyring is locked. Unlock it and save "
        "again.";
    // In the refused rows the engine exits with 1 and the keyring has no changes: a password is
    // stored or removed only after the engine has agreed. A refused save has still handed the
    // password to the engine.
    const QString refused = "Quenmar: the server refused it";
    const QList<Row> rows{
        {"save, every optional blank", Op::save, connection(), add + byDefault, {}, {}},
        {"save, no user, empty paths, a limit",
         Op::save,
         connection([](RedisConnection& c) {
             // An empty user, an empty path and a key sample that is off all leave their options
             // out. The mode "disable" is still sent.
             c.user = "";
             c.sslMode = "disable";
             c.sslCa = "";
             c.keySample = false;
             c.queryTimeoutSeconds = 30;
         }),
         {"redis", "add", "prod", "--host", "cache.example", "--port", "6379", "--ssl-mode", "disable",
          "--command-timeout-seconds", "30", "--json"},
         {},
         {}},
        {"save, TLS, key sample and a password",
         Op::save,
         connection([](RedisConnection& c) {
             c.sslMode = "verify-full";
             c.sslCa = "/k/ca.pem";
             c.sslCert = "/k/client.pem";
             c.sslKey = "/k/client.key";
             c.keySample = true;
             // The spaces belong to the password and must arrive unchanged. It reaches the engine
             // as the secret redis/prod and does not appear in the arguments.
             c.password = " pw ";
         }),
         add +
             QStringList{"--ssl-mode", "verify-full", "--ssl-ca", "/k/ca.pem", "--ssl-cert", "/k/client.pem",
                         "--ssl-key", "/k/client.key", "--key-sample"} +
             byDefault,
         {{"redis/prod", " pw "}},
         {"save redis/prod"}},
        {"save refused",
         Op::save,
         connection([](RedisConnection& c) { c.password = "pw"; }),
         add + byDefault,
         {{"redis/prod", "pw"}},
         {},
         1,
         {},
         {},
         refused},
        {"save, the password not stored",
         Op::save,
         connection([](RedisConnection& c) { c.password = "pw"; }),
         add + byDefault,
         {{"redis/prod", "pw"}},
         {"save redis/prod"},
         0,
         {"redis/prod"},
         {},
         saveFailed},
        {"remove",
         Op::remove,
         connection(),
         {"redis", "remove", "prod", "--json"},
         {},
         {"remove redis/prod"}},
        {"remove refused",
         Op::remove,
         connection(),
         {"redis", "remove", "prod", "--json"},
         {},
         {},
         1,
         {},
         {},
         refused},
        {"test by name",
         Op::test,
         connection([](RedisConnection& c) {
             // With neither a password nor a client certificate the test goes by name alone, so
             // none of these three settings shows up in the arguments.
             c.keySample = true;
             c.queryTimeoutSeconds = 30;
             c.sslMode = "require";
         }),
         {"redis", "test", "prod", "--json"},
         {}},
        // The TLS pairs come first; no key sample and no limit on a test.
        {"test, a client certificate without password",
         Op::test,
         connection([](RedisConnection& c) {
             // A client certificate is enough to send the typed details in place of the name
             // alone. With no password there is no --password-handed either.
             c.sslMode = "verify-ca";
             c.sslCert = "/k/client.pem";
             c.keySample = true;
             c.queryTimeoutSeconds = 30;
         }),
         QStringList{"redis", "test", "prod", "--ssl-mode", "verify-ca", "--ssl-cert", "/k/client.pem"} +
             address + QStringList{"--json"},
         {}},
        {"test, a password and no user",
         Op::test,
         connection([](RedisConnection& c) {
             // The blank user drops --user. The arguments say only that a password is handed over,
             // while its value travels as the secret.
             c.user = "";
             c.password = "pw";
         }),
         {"redis", "test", "prod", "--host", "cache.example", "--port", "6379", "--password-handed",
          "--json"},
         {{"redis/prod", "pw"}}},
        {"test refused",
         Op::test,
         connection([](RedisConnection& c) { c.password = "pw"; }),
         QStringList{"redis", "test", "prod"} + address + QStringList{"--password-handed", "--json"},
         {{"redis/prod", "pw"}},
         {},
         1,
         {},
         {},
         refused},
    };
    expectRows<RedisFamily>(rows, kServer);
}

TEST(RedisExtension, Replies) {
    struct Case {
        const char* name;
        QByteArray output;
        // In the list cases this is the number of connections expected. In the test cases below
        // only its presence counts, as the mark of success.
        std::optional<qsizetype> count;  // none: fails with the message
        QString message;
    };
    // An entry without a user key is skipped, and the list still succeeds with 0 connections. An
    // empty user or host is fine as long as the key is there, so the last case gives 1.
    const Case lists[] = {
        {"no connections", R"({"connections":[]})", 0, {}},
        {"nothing", "", std::nullopt, "The extension returned nothing."},
        {"no user: unusable, left out", R"({"connections":[{"name":"p","host":"h","port":6379}]})", 0, {}},
        {"the least", R"({"connections":[{"name":"p","host":"","port":6379,"user":""}]})", 1, {}},
    };
    // Shared by both loops, so each case must set its reply before it runs the command.
    FamilyCommandsFixture f;
    for (const Case& c : lists) {
        SCOPED_TRACE(c.name);
        f.reply(c.output);
        // The command reports through a callback. await() supplies the runner and that callback
        // and gives back the result, so the checks can follow in order.
        const auto listed = f.await<QList<RedisConnection>>(
            [](auto runner, auto done) { RedisExtension::list(runner, done); });
        if (c.count) {
            // Fatal, because the next line dereferences the result.
            ASSERT_TRUE(listed.has_value());
            EXPECT_EQ(listed->size(), *c.count);
        } else {
            ASSERT_FALSE(listed.has_value());
            EXPECT_EQ(failure(listed.error()), c.message);
        }
    }
    // Empty output has a message of its own. Text that is not JSON and a server object without its
    // keys count both end in the general unreadable reply.
    const Case tests[] = {
        {"the server", kServer, 1, {}},
        {"nothing", "", std::nullopt, "The extension returned nothing."},
        {"plain text", "Quenmar: no route", std::nullopt, kUnreadableReply},
        {"no keys", R"({"server":{"version":"7","product":"Redis","user":"u","clients":1}})", std::nullopt,
         kUnreadableReply},
    };
    for (const Case& c : tests) {
        SCOPED_TRACE(c.name);
        f.reply(c.output);
        const auto tested = f.await<RedisServer>(
            [](auto runner, auto done) { RedisExtension::test(connection(), nullptr, runner, done); });
        if (c.count) {
            ASSERT_TRUE(tested.has_value());
            EXPECT_EQ(tested->keys, 4021);
            // The reply has no such key, and that must stay unknown and not turn into false.
            EXPECT_EQ(tested->supported, std::nullopt);
        } else {
            ASSERT_FALSE(tested.has_value());
            EXPECT_EQ(failure(tested.error()), c.message);
        }
    }
}

}  // namespace
}  // namespace redis_extension_test
}  // namespace quenmar::test
