// The MySQL commands through real engine processes, as one table: the arguments, the secrets the engine
// found over the stored ones, no standard input and the keyring's changes, after success and failure;
// then the replies.

#include "app/extensions/FamilyCommandsFixture.h"
#include "app/extensions/MysqlFamily.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace mysql_extension_test {
namespace {

using Row = CommandRow<MysqlFamily>;
using Op = Row::Operation;

// Builds a record with the required fields alone; the schema, limit, TLS settings and secrets stay
// unset until the edit sets them. Called without an edit it returns the bare record, which the
// store failure test also uses as the expected listing.
MysqlConnection connection(std::function<void(MysqlConnection&)> edit = {}) {
    MysqlConnection c;
    c.name = "prod";
    c.host = "db.example";
    c.port = 3306;
    c.user = "monitor";
    if (edit) edit(c);
    return c;
}

// Has neither "supported" nor a flavour, which the decoding check in Replies relies on.
const QByteArray kServer =
    R"({"server":{"version":"8.0.36","role":"primary","user":"monitor","sessions":12,"maxConnections":151}})";

TEST(MysqlExtension, Commands) {
    // The head shared by all saves. Flags for optional fields are expected between it and the
    // timeout, in a fixed order.
    const QStringList add{"mysql",  "add",  "prod",   "--host", "db.example",
                          "--port", "3306", "--user", "monitor"};
    // An unset limit is sent as the word "default", so a save always states the timeout.
    const QStringList byDefault{"--query-timeout-seconds", "default", "--json"};
    // Expected only in tests that send the connection's fields. A test by name carries no address
    // at all.
    const QStringList address{"--host", "db.example", "--port", "3306", "--user", "monitor"};
    const QString saveFailed =
        "prod was saved, but its password could not be kept: the keyring is locked. Unlock it and save "
        "again.";
    // Used where the engine has removed the connection but the keyring keeps the password, so the
    // text must report both facts.
    const QString removeFailed =
        "prod was removed, but its password could not be deleted: the keyring refused access.";
    const QString refused = "Quenmar: the server refused it";
    // The columns are the name, operation, record, arguments, secrets and keyring changes, then
    // the exit code, the keys that fail to save, the keys that fail to be removed, and the error.
    // A connection can have two secrets, "mysql/" for the password and "mysqlkey/" for the key's
    // passphrase. A save with neither a key file nor a passphrase removes the stored passphrase,
    // which would otherwise outlive the key it belonged to. With a key file but no new passphrase,
    // the keyring is left alone.
    const QList<Row> rows{
        {"save, every optional blank", Op::save, connection(), add + byDefault, {}, {"remove mysqlkey/prod"}},
        {"save, a schema and a limit",
         Op::save,
         connection([](MysqlConnection& c) {
             c.database = "shop";
             c.queryTimeoutSeconds = 30;
         }),
         add + QStringList{"--database", "shop", "--query-timeout-seconds", "30", "--json"},
         {},
         {"remove mysqlkey/prod"}},
        {"save, an empty schema",
         Op::save,
         connection([](MysqlConnection& c) { c.database = ""; }),
         add + byDefault,
         {},
         {"remove mysqlkey/prod"}},
        {"save, the older setting",
         Op::save,
         connection([](MysqlConnection& c) { c.ssl = "require"; }),
         add + QStringList{"--ssl", "require"} + byDefault,
         {},
         {"remove mysqlkey/prod"}},
        {"save, a mode wins",
         Op::save,
         connection([](MysqlConnection& c) {
             // Both settings are present, but only --ssl-mode is sent. The older --ssl goes out
             // just when no mode is set, as in the row above.
             c.ssl = "require";
             c.sslMode = "verify-ca";
         }),
         add + QStringList{"--ssl-mode", "verify-ca"} + byDefault,
         {},
         {"remove mysqlkey/prod"}},
        {"save, password, passphrase and key",
         Op::save,
         connection([](MysqlConnection& c) {
             // The password keeps its outer spaces on the way to the engine and the keyring. The
             // arguments announce only the passphrase, by a flag without its text; a save has no
             // such flag for the password. The password is stored first, then the passphrase.
             c.database = "shop";
             c.sslMode = "verify-full";
             c.sslKey = "/k/client-key.pem";
             c.password = " pw ";
             c.sslKeyPassphrase = "key words";
         }),
         add +
             QStringList{"--database", "shop", "--ssl-mode", "verify-full", "--ssl-key", "/k/client-key.pem",
                         "--ssl-key-passphrase-handed"} +
             byDefault,
         {{"mysql/prod", " pw "}, {"mysqlkey/prod", "key words"}},
         {"save mysql/prod", "save mysqlkey/prod"}},
        {"save, a key file keeps the stored passphrase",
         Op::save,
         connection([](MysqlConnection& c) { c.sslKey = "/k/client-key.pem"; }),
         add + QStringList{"--ssl-key", "/k/client-key.pem"} + byDefault,
         {},
         {}},
        {"save, a password alone",
         Op::save,
         connection([](MysqlConnection& c) { c.password = "pw"; }),
         add + byDefault,
         {{"mysql/prod", "pw"}},
         {"save mysql/prod", "remove mysqlkey/prod"}},
        {"save refused",
         Op::save,
         connection([](MysqlConnection& c) { c.password = "pw"; }),
         add + byDefault,
         {{"mysql/prod", "pw"}},
         {},
         1,
         {},
         {},
         refused},
        {"save, the password not stored",
         Op::save,
         connection([](MysqlConnection& c) {
             // The engine gets both secrets, but once storing the password fails the passphrase is
             // not tried, so the changes show one attempt. Removal behaves differently: there the
             // second key is still tried after the first fails.
             c.password = "pw";
             c.sslKeyPassphrase = "kp";
         }),
         add + QStringList{"--ssl-key-passphrase-handed"} + byDefault,
         {{"mysql/prod", "pw"}, {"mysqlkey/prod", "kp"}},
         {"save mysql/prod"},
         0,
         {"mysql/prod"},
         {},
         saveFailed},
        {"remove",
         Op::remove,
         connection(),
         {"mysql", "remove", "prod", "--json"},
         {},
         {"remove mysql/prod", "remove mysqlkey/prod"}},
        {"remove refused",
         Op::remove,
         connection(),
         {"mysql", "remove", "prod", "--json"},
         {},
         {},
         1,
         {},
         {},
         refused},
        // The password cannot be removed: the passphrase still goes, and the first error is reported.
        {"remove, the password stays",
         Op::remove,
         connection(),
         {"mysql", "remove", "prod", "--json"},
         {},
         {"remove mysql/prod", "remove mysqlkey/prod"},
         0,
         {},
         {"mysql/prod"},
         removeFailed},
        {"test by name, a passphrase typed",
         Op::test,
         connection([](MysqlConnection& c) {
             // A typed passphrase alone does not lead to a test of the form's fields. The saved
             // connection is tested by name, and the passphrase, schema and limit are left out.
             c.sslKeyPassphrase = "kp";
             c.database = "shop";
             c.queryTimeoutSeconds = 30;
         }),
         {"mysql", "test", "prod", "--json"},
         {}},
        {"test, a client certificate without password",
         Op::test,
         connection([](MysqlConnection& c) {
             // A client certificate is enough to send the whole form without a password. No secret
             // is handed over, so the arguments carry no --password-handed.
             c.sslMode = "verify-full";
             c.sslCert = "/k/client.pem";
             c.database = "shop";
         }),
         QStringList{"mysql", "test", "prod", "--ssl-mode", "verify-full", "--ssl-cert", "/k/client.pem"} +
             address + QStringList{"--database", "shop", "--json"},
         {}},
        {"test, password and passphrase",
         Op::test,
         connection([](MysqlConnection& c) {
             // The typed password makes the test send the form. The schema and both flags for
             // handed secrets are expected, in this order, while the older TLS setting and the
             // limit do not appear. A test changes nothing in the keyring, even with two secrets
             // typed.
             c.ssl = "require";
             c.sslCa = "/k/ca.pem";
             c.password = "pw";
             c.sslKeyPassphrase = "kp";
             c.database = "shop";
             c.queryTimeoutSeconds = 30;
         }),
         QStringList{"mysql", "test", "prod", "--ssl-ca", "/k/ca.pem"} + address +
             QStringList{"--password-handed", "--database", "shop", "--ssl-key-passphrase-handed", "--json"},
         {{"mysql/prod", "pw"}, {"mysqlkey/prod", "kp"}}},
        {"test refused",
         Op::test,
         connection([](MysqlConnection& c) { c.password = "pw"; }),
         QStringList{"mysql", "test", "prod"} + address + QStringList{"--password-handed", "--json"},
         {{"mysql/prod", "pw"}},
         {},
         1,
         {},
         {},
         refused},
    };
    expectRows<MysqlFamily>(rows, kServer);
}

// A store failure after the engine accepted the save undoes nothing: no further engine run, and the
// connection stays listed.
TEST(MysqlExtension, AStoreFailureUndoesNothing) {
    FamilyCommandsFixture f;
    // Only storing the password is made to fail; the engine itself accepts the save.
    f.fake.secrets->failingSaves = {"mysql/prod"};
    const MysqlConnection record = connection([](MysqlConnection& c) { c.password = "pw"; });
    const auto saved =
        f.await<void>([&](auto runner, auto done) { MysqlExtension::save(record, nullptr, runner, done); });
    ASSERT_FALSE(saved.has_value());
    // One run is the save itself. A second would mean that something tried to take the connection
    // back.
    EXPECT_EQ(f.fake.engine.runCount(), 1);
    f.reply(R"({"connections":[{"name":"prod","host":"db.example","port":3306,"user":"monitor"}]})");
    const auto listed =
        f.await<QList<MysqlConnection>>([](auto runner, auto done) { MysqlExtension::list(runner, done); });
    ASSERT_TRUE(listed.has_value());
    // Compared with a record without a password, since the listing does not carry one. The record
    // that was saved would not be equal.
    EXPECT_EQ(listed.value(), QList<MysqlConnection>{connection()});
}

TEST(MysqlExtension, Replies) {
    struct Case {
        const char* name;
        QByteArray output;
        std::optional<qsizetype> count;  // none: fails with the message
        QString message;
    };
    // A count of 0 is a success with an empty list, while an unset count expects a failure with
    // the message. Leaving out the schema does not make an entry unusable; leaving out the port
    // does.
    const Case lists[] = {
        {"no connections", R"({"connections":[]})", 0, {}},
        {"nothing", "", std::nullopt, "The extension returned nothing."},
        {"plain text", "Quenmar: locked", std::nullopt, kUnreadableReply},
        {"no port: unusable, left out", R"({"connections":[{"name":"p","host":"h","user":"u"}]})", 0, {}},
        {"no schema", R"({"connections":[{"name":"p","host":"h","port":3306,"user":"u"}]})", 1, {}},
    };
    FamilyCommandsFixture f;
    for (const Case& c : lists) {
        SCOPED_TRACE(c.name);
        f.reply(c.output);
        const auto listed = f.await<QList<MysqlConnection>>(
            [](auto runner, auto done) { MysqlExtension::list(runner, done); });
        if (c.count) {
            ASSERT_TRUE(listed.has_value());
            EXPECT_EQ(listed->size(), *c.count);
        } else {
            ASSERT_FALSE(listed.has_value());
            EXPECT_EQ(failure(listed.error()), c.message);
        }
    }

    // A test reply is the server alone; "supported" and the flavour may be missing.
    f.reply(kServer);
    // The reply holds only the server, with no connection name around it, and must still decode.
    const auto tested = f.await<MysqlServer>(
        [](auto runner, auto done) { MysqlExtension::test(connection(), nullptr, runner, done); });
    ASSERT_TRUE(tested.has_value());
    EXPECT_EQ(tested->supported, std::nullopt);
    // The product name is worked out from the flavour, and without one it falls back to "MySQL".
    EXPECT_EQ(tested->product(), "MySQL");
    struct Flavour {
        std::optional<QString> flavour;
        QString product;
    };
    // The flavour is matched exactly, case included: "mariadb" gives "MariaDB", but "MariaDB"
    // itself is not recognised and falls back to "MySQL", as the unknown "tidb" does.
    const Flavour flavours[] = {
        {std::nullopt, "MySQL"},    {"percona", "Percona Server"}, {"rds", "Amazon RDS for MySQL"},
        {"aurora", "Aurora MySQL"}, {"mariadb", "MariaDB"},        {"MariaDB", "MySQL"},
        {"tidb", "MySQL"},
    };
    for (const Flavour& flavour : flavours) {
        // Each case works on its own copy of the decoded reply, so a flavour set for one cannot
        // carry over to the next.
        MysqlServer server = *tested;
        server.flavour = flavour.flavour;
        EXPECT_EQ(server.product(), flavour.product);
    }
}

}  // namespace
}  // namespace mysql_extension_test
}  // namespace quenmar::test
