// The Elasticsearch commands through real engine processes, as one table: the arguments, the secrets the
// engine found over the stored ones, no standard input and the keyring's changes, after success and
// failure; capacity profiles refused before any run; then the replies.

#include "app/extensions/ElasticsearchFamily.h"
#include "app/extensions/FamilyCommandsFixture.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace elasticsearch_extension_test {
namespace {

using Row = CommandRow<ElasticsearchFamily>;
using Op = Row::Operation;

// A valid API key connection that each row varies. The edit runs last, so it can override the
// defaults; without one the empty function is skipped.
ElasticsearchConnection connection(std::function<void(ElasticsearchConnection&)> edit = {}) {
    ElasticsearchConnection c;
    c.name = "prod";
    c.url = "https://es.example:9200";
    c.auth = "apikey";
    if (edit) edit(c);
    return c;
}

// A profile that passes the checks, so a test can spoil one field and know that this field caused
// the refusal.
HardwareCapacityProfile profile() {
    HardwareCapacityProfile p;
    p.resource = "es-data-1";
    p.source = "VM settings";
    p.checkedAt = "2025-02-03";
    p.confidence = "provisioned";
    p.iops = 3000;
    return p;
}

const QByteArray kServer = R"({"server":{"version":"8.13.0","clusterName":"logs","status":"green"}})";

TEST(ElasticsearchExtension, Commands) {
    // Ends with --auth on purpose: each save row appends its method first, then its own flags,
    // then the common tail.
    const QStringList add{"es", "add", "prod", "--url", "https://es.example:9200", "--auth"};
    // The tail of a save with no timeout set: the word "default" is sent explicitly instead of the
    // flag being left out.
    const QStringList byDefault{"--request-timeout-seconds", "default", "--json"};
    const QString refused = "Quenmar: the server refused it";
    // The engine kept the save without authentication; the stored secret it no longer needs stayed.
    const QString removeFailed =
        "prod was saved, but its password or API key could not be deleted: the keyring refused access.";
    // Each row gives its name, the operation, the record, the expected arguments, the secrets
    // handed to the engine and the expected keyring changes. Rows that expect a failure go on with
    // the exit status and end with the message; the others stop early and keep the defaults.
    const QList<Row> rows{
        {"save, an API key and a user",
         Op::save,
         connection([](ElasticsearchConnection& c) {
             // The user is set but must not reach the arguments, as an API key has none. The
             // secret keeps its blanks, is handed over under "es/prod" and is stored only there,
             // never as an argument.
             c.user = "ignored";
             c.secret = " key ";
         }),
         add + QStringList{"apikey"} + byDefault,
         {{"es/prod", " key "}},
         {"save es/prod"}},
        {"save, basic without a typed secret keeps the stored one",
         Op::save,
         connection([](ElasticsearchConnection& c) {
             // A blank secret counts as not typed: nothing is handed over and the keyring is not
             // touched, so the stored password survives an edit of the other fields.
             c.auth = "basic";
             c.user = "monitor";
             c.secret = "";
         }),
         add + QStringList{"basic", "--user", "monitor"} + byDefault,
         {},
         {}},
        {"save, basic with a blank user",
         Op::save,
         connection([](ElasticsearchConnection& c) {
             c.auth = "basic";
             // A blank user drops the --user flag altogether rather than sending it with an empty
             // value.
             c.user = "";
         }),
         add + QStringList{"basic"} + byDefault,
         {},
         {}},
        {"save, every certificate flag, indices, limit and profiles",
         Op::save,
         connection([](ElasticsearchConnection& c) {
             // All optional flags at once, which pins their order. "certificate" wins over verify
             // = false, so --no-verify is absent.
             c.ca = "/k/ca.pem";
             c.cert = "/k/client.pem";
             c.key = "/k/client.key";
             c.verification = "certificate";
             c.verify = false;
             c.logIndices = QStringList{"logs-*", "winlogbeat-*"};
             // A set timeout replaces the word "default" in the arguments, here with 30.
             c.queryTimeoutSeconds = 30;
             // A list that is present but empty is still sent, as "[]"; the rows that leave the
             // field unset send no profiles flag at all.
             c.capacityProfiles = QList<HardwareCapacityProfile>{};
         }),
         add + QStringList{"apikey", "--ca", "/k/ca.pem", "--cert", "/k/client.pem", "--key", "/k/client.key",
                           "--verification", "certificate", "--log-indices", "logs-*,winlogbeat-*",
                           "--request-timeout-seconds", "30", "--capacity-profiles-json", "[]", "--json"},
         {},
         {}},
        {"save, a certificate without its key, the older no-verify",
         Op::save,
         connection([](ElasticsearchConnection& c) {
             // A blank CA path and an empty index list add no flags. The certificate is dropped
             // too, because it is sent only together with its key. With no verification mode set,
             // verify = false decides and gives --no-verify.
             c.ca = "";
             c.cert = "/k/client.pem";
             c.verify = false;
             c.logIndices = QStringList{};
         }),
         add + QStringList{"apikey", "--no-verify"} + byDefault,
         {},
         {}},
        {"save, verification none",
         Op::save,
         connection([](ElasticsearchConnection& c) {
             // The reverse of the row above: a key without its certificate is dropped as well.
             // Here the mode "none" wins over verify = true, and it goes out as --no-verify, not
             // as a --verification value.
             c.key = "/k/client.key";
             c.verification = "none";
             c.verify = true;
         }),
         add + QStringList{"apikey", "--no-verify"} + byDefault,
         {},
         {}},
        // Nothing uses the stored key once authentication is off: it goes, after the engine accepted.
        {"save without authentication",
         Op::save,
         connection([](ElasticsearchConnection& c) { c.auth = "none"; }),
         add + QStringList{"none"} + byDefault,
         {},
         {"remove es/prod"}},
        {"save without authentication refused",
         Op::save,
         connection([](ElasticsearchConnection& c) { c.auth = "none"; }),
         add + QStringList{"none"} + byDefault,
         {},
         {},
         1,
         {},
         {},
         refused},
        {"save without authentication, the key not removed",
         Op::save,
         connection([](ElasticsearchConnection& c) { c.auth = "none"; }),
         add + QStringList{"none"} + byDefault,
         {},
         {"remove es/prod"},
         0,
         {},
         {"es/prod"},
         removeFailed},
        {"remove", Op::remove, connection(), {"es", "remove", "prod", "--json"}, {}, {"remove es/prod"}},
        {"remove refused",
         Op::remove,
         connection(),
         {"es", "remove", "prod", "--json"},
         {},
         {},
         1,
         {},
         {},
         refused},
        {"test by name",
         Op::test,
         connection([](ElasticsearchConnection& c) {
             // With an API key connection and no typed secret the run passes only the name. The CA
             // path and the timeout set here therefore do not show in the arguments.
             c.ca = "/k/ca.pem";
             c.queryTimeoutSeconds = 30;
         }),
         {"es", "test", "prod", "--json"},
         {}},
        {"test, a typed secret before the user",
         Op::test,
         connection([](ElasticsearchConnection& c) {
             // A typed secret makes the test send the details from the record instead of just the
             // name. --secret-handed marks that a secret comes along and stands before --user; the
             // secret itself stays out of the arguments.
             c.auth = "basic";
             c.user = "monitor";
             c.secret = "pw";
             c.ca = "/k/ca.pem";
             c.logIndices = QStringList{"logs-*"};
             // The timeout and the profiles belong to a save: both are set here, yet neither
             // appears in the expected test arguments.
             c.queryTimeoutSeconds = 30;
             c.capacityProfiles = QList<HardwareCapacityProfile>{profile()};
         }),
         {"es", "test", "prod", "--url", "https://es.example:9200", "--auth", "basic", "--secret-handed",
          "--user", "monitor", "--ca", "/k/ca.pem", "--log-indices", "logs-*", "--json"},
         {{"es/prod", "pw"}}},
        {"test without authentication",
         Op::test,
         connection([](ElasticsearchConnection& c) {
             // No secret is needed without authentication, so the details are sent although none
             // was typed, and --secret-handed is left out.
             c.auth = "none";
             c.verification = "none";
         }),
         {"es", "test", "prod", "--url", "https://es.example:9200", "--auth", "none", "--no-verify",
          "--json"},
         {}},
        {"test refused",
         Op::test,
         connection([](ElasticsearchConnection& c) { c.secret = "k"; }),
         {"es", "test", "prod", "--url", "https://es.example:9200", "--auth", "apikey", "--secret-handed",
          "--json"},
         {{"es/prod", "k"}},
         {},
         1,
         {},
         {},
         refused},
    };
    expectRows<ElasticsearchFamily>(rows, kServer);
}

TEST(ElasticsearchExtension, CapacityProfilesGoWithTheSaveOrStopIt) {
    FamilyCommandsFixture f;
    // Runs one save to its end and returns the result, so that the checks below can look at the
    // engine and the keyring afterwards.
    const auto save = [&f](const ElasticsearchConnection& record) {
        return f.await<void>(
            [&](auto runner, auto done) { ElasticsearchExtension::save(record, nullptr, runner, done); });
    };
    // 65 copies are one more than the limit of 64. The secret is typed so that a keyring change
    // made before the check would show in the store log.
    const auto tooMany = save(connection([](ElasticsearchConnection& c) {
        c.capacityProfiles = QList<HardwareCapacityProfile>(65, profile());
        c.secret = "k";
    }));
    ASSERT_FALSE(tooMany.has_value());
    EXPECT_EQ(failure(tooMany.error()), "Use at most 64 capacity profiles.");
    HardwareCapacityProfile undated = profile();
    // The month and day lack their leading zeros. The bad profile stands second, after a valid
    // one, so checking just the first entry would not be enough.
    undated.checkedAt = "2025-2-3";
    const auto invalid = save(connection([&](ElasticsearchConnection& c) {
        c.capacityProfiles = QList<HardwareCapacityProfile>{profile(), undated};
    }));
    ASSERT_FALSE(invalid.has_value());
    EXPECT_EQ(failure(invalid.error()), "The checked date must be YYYY-MM-DD in UTC.");
    // Checked after both refusals together: neither may have started the engine or changed the
    // keyring.
    EXPECT_EQ(f.fake.engine.runCount(), 0);
    EXPECT_TRUE(f.storeLog().isEmpty());

    ASSERT_TRUE(save(connection(
        [](ElasticsearchConnection& c) { c.capacityProfiles = QList<HardwareCapacityProfile>{profile()}; })));
    // Taking the last three arguments shows that the profiles come at the end, just before --json.
    // The expected JSON is the second item of the profile's own argument list, after the flag. The
    // extra parentheses are needed because the commas inside the braces would split the macro's
    // arguments.
    EXPECT_EQ(
        f.lastRun().arguments.mid(f.lastRun().arguments.size() - 3),
        (QStringList{"--capacity-profiles-json",
                     HardwareCapacityProfile::arguments(QList<HardwareCapacityProfile>{profile()})->at(1),
                     "--json"}));
}

TEST(ElasticsearchExtension, Replies) {
    struct Case {
        const char* name;
        QByteArray output;
        std::optional<qsizetype> count;  // none: fails with the output itself (or the fixed sentence)
    };
    // A count of 0 and no count differ: 0 is a successful reply with nothing usable in it, no
    // count is a failed command. One unusable connection costs only itself, while a reply without
    // the "connections" key fails as a whole.
    const Case lists[] = {
        {"no connections", R"({"connections":[]})", 0},
        {"nothing", "", std::nullopt},
        {"no connections key", R"({"connection":[]})", std::nullopt},
        {"no auth: unusable, left out", R"({"connections":[{"name":"p","url":"https://x"}]})", 0},
        {"profiles",
         R"({"connections":[{"name":"p","url":"https://x","auth":"none","capacityProfiles":[)"
         R"({"resource":"n","source":"s","checkedAt":"2025-02-03","confidence":"measured","iops":5}]}]})",
         1},
        // One profile without its source makes its connection unusable; it is left out.
        {"a bad profile",
         R"({"connections":[{"name":"p","url":"https://x","auth":"none","capacityProfiles":[)"
         R"({"resource":"n","checkedAt":"2025-02-03","confidence":"measured"}]}]})",
         0},
    };
    // One fixture serves all cases; each case sets its reply before it starts its run.
    FamilyCommandsFixture f;
    for (const Case& c : lists) {
        SCOPED_TRACE(c.name);
        f.reply(c.output);
        const auto listed = f.await<QList<ElasticsearchConnection>>(
            [](auto runner, auto done) { ElasticsearchExtension::list(runner, done); });
        if (c.count) {
            ASSERT_TRUE(listed.has_value());
            EXPECT_EQ(listed->size(), *c.count);
        } else {
            ASSERT_FALSE(listed.has_value());
            // Empty output has its own sentence; output that is there but cannot be used gives the
            // common unreadable one.
            EXPECT_EQ(failure(listed.error()),
                      c.output.isEmpty() ? QString("The extension returned nothing.") : kUnreadableReply);
        }
    }
    // An empty "server" object is enough for success and leaves the fields at their defaults.
    // Without the "server" key, as in the second reply, the test fails.
    f.reply(R"({"server":{}})");
    const auto tested = f.await<ElasticsearchServer>(
        [](auto runner, auto done) { ElasticsearchExtension::test(connection(), nullptr, runner, done); });
    ASSERT_TRUE(tested.has_value());
    EXPECT_EQ(*tested, ElasticsearchServer());
    f.reply(R"({"cluster":{}})");
    EXPECT_FALSE((f.await<ElasticsearchServer>(
        [](auto runner, auto done) { ElasticsearchExtension::test(connection(), nullptr, runner, done); })));
}

}  // namespace
}  // namespace elasticsearch_extension_test
}  // namespace quenmar::test
