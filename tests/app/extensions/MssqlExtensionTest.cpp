// The SQL Server commands through real engine processes, as one table: the arguments, the secrets the
// engine found over the stored ones, no standard input and the keyring's changes; then the replies.

#include "app/extensions/FamilyCommandsFixture.h"
#include "app/extensions/MssqlFamily.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace mssql_extension_test {
namespace {

using Row = CommandRow<MssqlFamily>;
using Op = Row::Operation;

// Builds the smallest usable record: the four required fields, with every optional one left unset.
// A row changes only what it is about through the edit, so a bare connection() is also the
// expected value for a connection without options.
MssqlConnection connection(std::function<void(MssqlConnection&)> edit = {}) {
    MssqlConnection c;
    c.name = "prod";
    c.host = "sql.example";
    c.port = 1433;
    c.user = "monitor";
    // The default edit is an empty std::function, and calling one throws std::bad_function_call,
    // hence the check.
    if (edit) edit(c);
    return c;
}

// Leaves out "supported" on purpose of the decoding check at the end of Replies, which expects
// that field to come back unset and not as false.
const QByteArray kServer =
    R"({"server":{"version":"16.0.4135.4","product":"SQL Server 2022","user":"monitor","sessions":31}})";

TEST(MssqlExtension, Commands) {
    // The fixed head of a save. A row's expected arguments are this head, then the flags for its
    // optional fields, then the timeout and --json, so a changed order fails the comparison as
    // surely as a missing flag.
    const QStringList add{"mssql",  "add",  "prod",   "--host", "sql.example",
                          "--port", "1433", "--user", "monitor"};
    // A blank timeout is still sent, as the word "default". The flag is never dropped from a save.
    const QStringList byDefault{"--query-timeout-seconds", "default", "--json"};
    // Used by tests that send the whole connection. There the TLS flags come before the address,
    // while in a save the address comes first, as part of the head.
    const QStringList address{"--host", "sql.example", "--port", "1433", "--user", "monitor"};
    const QString refused = "Quenmar: the server refused it";
    // Expected when the engine accepts the save but the keyring does not take the password. The
    // text has to say that the connection itself was saved.
    const QString saveFailed =
        "prod was saved, but its password could not be kept: the keyring is locked. Unlock it and save "
        "again.";
    const QString removeFailed =
        "prod was removed, but its password could not be deleted: the keyring refused access.";
    // Sets every optional field but the password, so that one record can serve a save with a
    // password, a test without one and a test with one.
    const auto everything = [](MssqlConnection& c) {
        c.instance = "REPORTS";
        c.database = "sales";
        c.sslMode = "verify-full";
        c.sslCa = "/k/ca.pem";
        c.sslServerName = "sql01.corp.example";
        c.sslCert = "/k/client.pem";  // kept in the record, never sent
        c.sslKey = "/k/client.key";
        c.queryTimeoutSeconds = 30;
    };
    // After the name, operation and record, a row holds the expected arguments, the secrets the
    // engine must find and the keyring changes, then the exit code, the keys whose saving fails,
    // the keys whose removal fails and the expected error. Rows that stop early expect success. In
    // the refused rows the exit code is 1 and the list of changes is empty: the keyring is touched
    // only after the engine has agreed.
    const QList<Row> rows{
        {"save, every optional blank", Op::save, connection(), add + byDefault, {}},
        {"save, instance and database empty",
         Op::save,
         connection([](MssqlConnection& c) {
             // Empty strings here, where the row above leaves the fields unset. Both must give the
             // same arguments, and an empty password must neither be handed over nor change the
             // keyring.
             c.instance = "";
             c.database = "";
             c.password = "";
         }),
         add + byDefault,
         {}},
        {"save, everything",
         Op::save,
         connection([&](MssqlConnection& c) {
             // The password never shows among the arguments. It travels as the secret "mssql/prod"
             // and is saved in the keyring under the same key.
             everything(c);
             c.password = "pw";
         }),
         add + QStringList{"--instance", "REPORTS", "--database", "sales", "--ssl-mode", "verify-full",
                           "--ssl-ca", "/k/ca.pem", "--host-name-in-certificate", "sql01.corp.example",
                           "--query-timeout-seconds", "30", "--json"},
         {{"mssql/prod", "pw"}},
         {"save mssql/prod"}},
        {"save refused",
         Op::save,
         connection([](MssqlConnection& c) { c.password = "pw"; }),
         add + byDefault,
         {{"mssql/prod", "pw"}},
         {},
         1,
         {},
         {},
         refused},
        {"save, the password not stored",
         Op::save,
         connection([](MssqlConnection& c) { c.password = "pw"; }),
         add + byDefault,
         {{"mssql/prod", "pw"}},
         {"save mssql/prod"},
         0,
         {"mssql/prod"},
         {},
         saveFailed},
        {"remove",
         Op::remove,
         connection(),
         {"mssql", "remove", "prod", "--json"},
         {},
         {"remove mssql/prod"}},
        {"remove refused",
         Op::remove,
         connection(),
         {"mssql", "remove", "prod", "--json"},
         {},
         {},
         1,
         {},
         {},
         refused},
        {"remove, the password stays",
         Op::remove,
         connection(),
         {"mssql", "remove", "prod", "--json"},
         {},
         {"remove mssql/prod"},
         0,
         {},
         {"mssql/prod"},
         removeFailed},
        // Without a typed password the saved connection is tested, whatever the form holds.
        {"test by name", Op::test, connection(everything), {"mssql", "test", "prod", "--json"}, {}},
        {"test, a password typed",
         Op::test,
         connection([&](MssqlConnection& c) {
             // A single space counts as a typed password and is handed over untrimmed. It switches
             // the test from the saved name to the full set of fields. The limit of 30 seconds is
             // set too, but a test does not send it.
             everything(c);
             c.password = " ";
         }),
         QStringList{"mssql", "test", "prod", "--ssl-mode", "verify-full", "--ssl-ca", "/k/ca.pem",
                     "--host-name-in-certificate", "sql01.corp.example"} +
             address +
             QStringList{"--password-handed", "--instance", "REPORTS", "--database", "sales", "--json"},
         {{"mssql/prod", " "}}},
        {"test refused",
         Op::test,
         connection([](MssqlConnection& c) { c.password = "pw"; }),
         QStringList{"mssql", "test", "prod"} + address + QStringList{"--password-handed", "--json"},
         {{"mssql/prod", "pw"}},
         {},
         1,
         {},
         {},
         refused},
    };
    expectRows<MssqlFamily>(rows, kServer);
}

TEST(MssqlExtension, Replies) {
    FamilyCommandsFixture f;
    struct Case {
        const char* name;
        QByteArray output;
        // Unset means that listing must fail with the message. An empty list is a success, so the
        // two must not be mixed up.
        std::optional<QList<MssqlConnection>> connections;
        QString message;
    };
    // Serves twice: as the expected result of decoding a reply, and as the record for the round
    // trip through JSON below. The certificate fields matter because a save does not send them, so
    // only decoding and encoding can show that they are kept.
    const MssqlConnection kept = connection([](MssqlConnection& c) {
        c.instance = "REPORTS";
        c.sslCert = "/k/client.pem";
        c.sslKey = "/k/client.key";
    });
    // The last case drops the entry without a port and still succeeds with an empty list: one
    // unusable entry does not make the whole reply unreadable.
    const Case cases[] = {
        {"no connections", R"({"connections":[]})", QList<MssqlConnection>{}, {}},
        {"client certificate kept",
         R"({"connections":[{"name":"prod","host":"sql.example","port":1433,"user":"monitor","instance":"REPORTS",)"
         R"("sslCert":"/k/client.pem","sslKey":"/k/client.key"}]})",
         QList<MssqlConnection>{kept},
         {}},
        {"nothing", "", std::nullopt, "The extension returned nothing."},
        {"plain text", "Quenmar: locked", std::nullopt, kUnreadableReply},
        {"no port: unusable, left out",
         R"({"connections":[{"name":"p","host":"h","user":"u"}]})",
         QList<MssqlConnection>{},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply has to be in place before the list is started, since the run answers with
        // whatever was set last.
        f.reply(c.output);
        const auto listed = f.await<QList<MssqlConnection>>(
            [](auto runner, auto done) { MssqlExtension::list(runner, done); });
        if (c.connections) {
            ASSERT_TRUE(listed.has_value());
            EXPECT_EQ(listed.value(), *c.connections);
        } else {
            ASSERT_FALSE(listed.has_value());
            EXPECT_EQ(failure(listed.error()), c.message);
        }
    }
    // The client certificate survives encoding too, and equality sees it.
    EXPECT_EQ(MssqlConnection::fromJson(kept.toJson()), kept);
    // Differs from the kept record in the key path alone, so the comparison fails if equality ever
    // skips that field.
    MssqlConnection other = kept;
    other.sslKey.reset();
    EXPECT_NE(other, kept);
    // An instance takes the place of the port in the summary: "REPORTS" follows the host and 1433
    // is not shown.
    EXPECT_EQ(kept.summary(), "monitor@sql.example\\REPORTS");
    // An empty instance counts as none, so the port comes back, and the database follows it after
    // a slash.
    EXPECT_EQ(connection([](MssqlConnection& c) {
                  c.instance = "";
                  c.database = "sales";
              }).summary(),
              "monitor@sql.example:1433/sales");

    // A test reply without "supported", edition or a connection name decodes.
    f.reply(kServer);
    const auto tested = f.await<MssqlServer>(
        [](auto runner, auto done) { MssqlExtension::test(connection(), nullptr, runner, done); });
    // Has to hold before the reply is read through the arrow, because a failed result has no
    // server to look at.
    ASSERT_TRUE(tested.has_value());
    EXPECT_EQ(tested->supported, std::nullopt);
    EXPECT_EQ(tested->product, "SQL Server 2022");
}

}  // namespace
}  // namespace mssql_extension_test
}  // namespace quenmar::test
