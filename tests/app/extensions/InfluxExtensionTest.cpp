// The InfluxDB commands through real engine processes, as one table: the arguments, the secrets the engine
// found over the stored ones, no standard input and the keyring's changes, after success and failure;
// then the replies.

#include "app/extensions/FamilyCommandsFixture.h"
#include "app/extensions/InfluxFamily.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace influx_extension_test {
namespace {

using Row = CommandRow<InfluxFamily>;
using Op = Row::Operation;

// Runs the InfluxDB save, remove, test and list commands against prepared engine replies. Commands
// describes each run as a row: the connection, the expected arguments, the secrets handed over,
// the keyring changes and, where it fails, the exit code and message. Replies keeps the connection
// fixed and varies the output instead. Both start from this valid token connection, which a row
// alters through the edit function. Secrets are expected beside the arguments, not among them.
InfluxConnection connection(std::function<void(InfluxConnection&)> edit = {}) {
    InfluxConnection c;
    c.name = "prod";
    c.url = "https://influx.example:8086";
    c.auth = "token";
    // An empty std::function tests as false, and calling it would throw, so connection() without
    // an edit returns the plain token connection.
    if (edit) edit(c);
    return c;
}

const QByteArray kResult =
    R"({"server":{"version":"2.7.5","family":"2.x"},"databases":[{"name":"telegraf"}]})";

TEST(InfluxExtension, Commands) {
    // Ends with a bare "--auth", so each row has to append its kind of authentication directly
    // after it.
    const QStringList https{"--url", "https://influx.example:8086", "--auth"};
    // A save without a timeout sends the word "default" rather than leaving the flag out.
    const QStringList byDefault{"--request-timeout-seconds", "default"};
    const QString refused = "Quenmar: the server refused it";
    // Expected with exit code 0: the engine has saved the connection and only the keyring write
    // failed, so the text must not read as a failed save.
    const QString saveFailed =
        "prod was saved, but its token or password could not be kept: the keyring is locked. Unlock it and "
        "save again.";
    // The keyring changes only after the engine succeeds: saving with "none" removes the stored
    // secret, but the same save refused with exit code 1 leaves it. A test with token
    // authentication and no typed secret sends the name alone, even with a timeout of 30 set. A
    // typed secret, or "none", sends the form's settings as flags.
    const QList<Row> rows{
        {"save, a token; a user only for basic",
         Op::save,
         connection([](InfluxConnection& c) {
             // Set although the authentication is "token", and expected nowhere in the arguments.
             c.user = "ignored";
             // The spaces belong to the secret and must reach both the engine and the keyring.
             c.secret = " tok ";
             // An empty organisation or database adds no flag.
             c.org = "";
             c.database = "";
         }),
         QStringList{"influx", "add", "prod"} + https + QStringList{"token"} + byDefault +
             QStringList{"--json"},
         {{"influx/prod", " tok "}},
         {"save influx/prod"}},
        {"save, every flag over HTTPS in capitals",
         Op::save,
         connection([](InfluxConnection& c) {
             // The scheme is matched without regard to case, so the TLS flags are sent, while the
             // address itself is passed on as typed.
             c.url = "HTTPS://influx.example:8086";
             c.auth = "basic";
             c.user = "reader";
             c.org = "ops";
             c.database = "telegraf";
             c.sslMode = "verify-ca";
             c.sslCa = "/k/ca.pem";
             c.queryTimeoutSeconds = 30;
         }),
         {"influx",
          "add",
          "prod",
          "--url",
          "HTTPS://influx.example:8086",
          "--auth",
          "basic",
          "--user",
          "reader",
          "--org",
          "ops",
          "--database",
          "telegraf",
          "--tls-mode",
          "verify-ca",
          "--ca",
          "/k/ca.pem",
          "--request-timeout-seconds",
          "30",
          "--json"},
         {},
         {}},
        {"save, no TLS flags for http",
         Op::save,
         connection([](InfluxConnection& c) {
             c.url = "http://influx:8086";
             c.auth = "basic";
             c.user = "";
             // Both TLS settings are filled in to show that a plain http address drops them.
             c.sslMode = "verify-ca";
             c.sslCa = "/k/ca.pem";
         }),
         QStringList{"influx", "add", "prod", "--url", "http://influx:8086", "--auth", "basic"} + byDefault +
             QStringList{"--json"},
         {},
         {}},
        {"save without authentication",
         Op::save,
         connection([](InfluxConnection& c) { c.auth = "none"; }),
         QStringList{"influx", "add", "prod"} + https + QStringList{"none"} + byDefault +
             QStringList{"--json"},
         {},
         {"remove influx/prod"}},
        {"save without authentication refused",
         Op::save,
         connection([](InfluxConnection& c) { c.auth = "none"; }),
         QStringList{"influx", "add", "prod"} + https + QStringList{"none"} + byDefault +
             QStringList{"--json"},
         {},
         {},
         1,
         {},
         {},
         refused},
        {"save, the token not stored",
         Op::save,
         connection([](InfluxConnection& c) { c.secret = "tok"; }),
         QStringList{"influx", "add", "prod"} + https + QStringList{"token"} + byDefault +
             QStringList{"--json"},
         {{"influx/prod", "tok"}},
         {"save influx/prod"},
         0,
         {"influx/prod"},
         {},
         saveFailed},
        {"remove",
         Op::remove,
         connection(),
         {"influx", "remove", "prod", "--json"},
         {},
         {"remove influx/prod"}},
        {"test by name",
         Op::test,
         connection([](InfluxConnection& c) { c.queryTimeoutSeconds = 30; }),
         {"influx", "test", "prod", "--json"},
         {}},
        {"test, a typed secret last",
         Op::test,
         connection([](InfluxConnection& c) {
             // A secret typed for a test is handed to the engine under the connection's own key,
             // but the row expects no keyring change: testing stores nothing.
             c.secret = "tok";
             c.org = "ops";
             c.sslMode = "verify-full";
             c.queryTimeoutSeconds = 30;
         }),
         {"influx", "test", "prod", "--url", "https://influx.example:8086", "--auth", "token", "--org", "ops",
          "--tls-mode", "verify-full", "--request-timeout-seconds", "30", "--secret-handed", "--json"},
         {{"influx/prod", "tok"}}},
        {"test without authentication",
         Op::test,
         connection([](InfluxConnection& c) {
             c.auth = "none";
             c.url = "http://influx:8086";
         }),
         {"influx", "test", "prod", "--url", "http://influx:8086", "--auth", "none",
          "--request-timeout-seconds", "default", "--json"},
         {}},
        {"test refused",
         Op::test,
         connection([](InfluxConnection& c) { c.secret = " "; }),
         QStringList{"influx", "test", "prod"} + https + QStringList{"token"} + byDefault +
             QStringList{"--secret-handed", "--json"},
         {{"influx/prod", " "}},
         {},
         1,
         {},
         {},
         refused},
    };
    expectRows<InfluxFamily>(rows, kResult);
}

TEST(InfluxExtension, Replies) {
    struct Case {
        const char* name;
        QByteArray output;
        std::optional<InfluxTestResult> result;  // none: fails with the output (or the fixed sentence)
    };
    // Left at its defaults, since a reply with an empty server object and no databases must read
    // as exactly this.
    InfluxTestResult bare;
    InfluxTestResult full;
    full.server.version = "1.8.10";
    full.server.family = "1.x";
    // A flag missing from the reply stays unset instead of turning false: "_internal" has no
    // mapped value and "telegraf" no system value.
    full.databases =
        QList<InfluxDatabase>{{"_internal", true, std::nullopt}, {"telegraf", std::nullopt, false}};
    const Case tests[] = {
        {"an empty server, no databases", R"({"server":{}})", bare},
        {"databases",
         R"({"server":{"version":"1.8.10","family":"1.x"},"databases":[)"
         R"({"name":"_internal","system":true},{"name":"telegraf","mapped":false}]})",
         full},
        {"nothing", "", std::nullopt},
        {"no server", R"({"databases":[]})", std::nullopt},
        {"a database without its name", R"({"server":{},"databases":[{"system":true}]})", std::nullopt},
    };
    FamilyCommandsFixture f;
    for (const Case& c : tests) {
        SCOPED_TRACE(c.name);
        f.reply(c.output);
        const auto tested = f.await<InfluxTestResult>(
            [](auto runner, auto done) { InfluxExtension::test(connection(), nullptr, runner, done); });
        if (c.result) {
            ASSERT_TRUE(tested.has_value());
            EXPECT_EQ(*tested, *c.result);
        } else {
            ASSERT_FALSE(tested.has_value());
            // Empty output has its own sentence; the other failing rows, valid JSON of the wrong
            // shape, share the unreadable one.
            EXPECT_EQ(failure(tested.error()),
                      c.output.isEmpty() ? QString("The extension returned nothing.") : kUnreadableReply);
        }
    }
    // The TLS mode is read as listed, even beside an http address.
    f.reply(R"({"connections":[{"name":"p","url":"http://x","auth":"none","sslMode":"require"}]})");
    const auto listed =
        f.await<QList<InfluxConnection>>([](auto runner, auto done) { InfluxExtension::list(runner, done); });
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->at(0).sslMode, "require");
    // The key is "connection" and not "connections": the listing must fail rather than pass for an
    // empty list.
    f.reply(R"({"connection":[]})");
    EXPECT_FALSE((f.await<QList<InfluxConnection>>(
        [](auto runner, auto done) { InfluxExtension::list(runner, done); })));
}

}  // namespace
}  // namespace influx_extension_test
}  // namespace quenmar::test
