// The Prometheus commands through real engine processes, as one table: the arguments (the policy, the
// Alertmanager, the capacity profiles, the test's URL rule), the secrets the engine found over the stored
// ones and the keyring's changes; then the replies.

#include "app/extensions/FamilyCommandsFixture.h"
#include "app/extensions/PrometheusFamily.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace prometheus_extension_test {
namespace {

using Row = CommandRow<PrometheusFamily>;
using Op = Row::Operation;

PrometheusConnection connection(std::function<void(PrometheusConnection&)> edit = {}) {
    PrometheusConnection c;
    c.name = "prod";
    c.url = "https://prom.example:9090";
    if (edit) edit(c);
    return c;
}

HardwareCapacityProfile profile() {
    HardwareCapacityProfile p;
    p.resource = "node-1 /dev/nvme0n1";
    p.source = "cloud volume settings";
    p.checkedAt = "2025-02-03";
    p.confidence = "provisioned";
    p.iops = 3000;
    return p;
}

const QByteArray kServer = R"({"server":{"version":"2.51.0","url":"https://prom.example:9090"}})";

TEST(PrometheusExtension, Commands) {
    const QStringList add{"prom", "add", "prod", "--url", "https://prom.example:9090"};
    const QStringList policy{"--backend",        "thanos", "--query-timeout-seconds", "120",
                             "--burst-accuracy", "off",    "--histogram-quantiles",   "both"};
    const auto withPolicy = [](PrometheusConnection& c) {
        c.backend = "thanos";
        c.queryTimeoutSeconds = 120;
        c.burstAccuracy = false;
        c.histogramQuantiles = "both";
    };
    const QString tooMany = "Use at most 64 capacity profiles.";
    const QString capacityJson =
        QString::fromUtf8(QJsonDocument(QJsonArray{profile().toJson()}).toJson(QJsonDocument::Compact));
    const QList<Row> rows{
        {"no backend: no policy", Op::save, connection(), add + QStringList{"--json"}, {}},
        {"the policy, an emptied Alertmanager and no profiles",
         Op::save,
         connection([&](PrometheusConnection& c) {
             withPolicy(c);
             c.alertmanagerUrl = "";
             c.capacityProfiles = QList<HardwareCapacityProfile>();
         }),
         add + policy + QStringList{"--alertmanager-url", "none", "--capacity-profiles-json", "[]", "--json"},
         {}},
        {"a timeout absent is the default; the token is kept, not handed",
         Op::save,
         connection([](PrometheusConnection& c) {
             c.backend = "prometheus";
             c.alertmanagerUrl = "http://am:9093";
             c.capacityProfiles = QList<HardwareCapacityProfile>{profile()};
             c.token = "  ";
         }),
         add + QStringList{"--backend", "prometheus", "--query-timeout-seconds", "default",
                           "--alertmanager-url", "http://am:9093", "--capacity-profiles-json", capacityJson,
                           "--json"},
         {},
         {"save prom/prod"}},
        {"a refused save keeps nothing",
         Op::save,
         connection([](PrometheusConnection& c) { c.token = "tok"; }),
         add + QStringList{"--json"},
         {},
         {},
         1,
         {},
         {},
         "Quenmar: the server refused it"},
        {"remove: the engine, then the token",
         Op::remove,
         connection(),
         {"prom", "remove", "prod", "--json"},
         {},
         {"remove prom/prod"}},
        {"a saved connection at its URL goes without one",
         Op::test,
         connection(withPolicy),
         QStringList{"prom", "test", "prod"} + policy + QStringList{"--json"},
         {},
         {},
         0,
         {},
         {},
         "ok",
         connection()},
        {"a typed token sends the URL, even the saved one",
         Op::test,
         connection([](PrometheusConnection& c) { c.token = "tok"; }),
         {"prom", "test", "prod", "--url", "https://prom.example:9090", "--token-handed", "--json"},
         {{"prom/prod", "tok"}},
         {},
         0,
         {},
         {},
         "ok",
         connection()},
        {"another URL than the saved one",
         Op::test,
         connection([](PrometheusConnection& c) { c.url = "https://prom.example:9090/"; }),
         {"prom", "test", "prod", "--url", "https://prom.example:9090/", "--json"},
         {},
         {},
         0,
         {},
         {},
         "ok",
         connection()},
        {"an unsaved one without a URL",
         Op::test,
         connection([](PrometheusConnection& c) { c.url = ""; }),
         {"prom", "test", "prod", "--json"},
         {}},
    };
    expectRows(rows, kServer);

    // Too many profiles: refused before any run.
    FamilyCommandsFixture f;
    const auto refused = f.await<void>([](auto runner, auto completion) {
        PrometheusExtension::save(connection([](PrometheusConnection& c) {
                                      c.capacityProfiles = QList<HardwareCapacityProfile>(65, profile());
                                  }),
                                  nullptr, runner, completion);
    });
    ASSERT_FALSE(refused);
    EXPECT_EQ(failure(refused.error()), tooMany);
    EXPECT_TRUE(f.fake.engine.runs().isEmpty());
}

TEST(PrometheusExtension, Replies) {
    struct Case {
        const char* name;
        QByteArray reply;
        QString outcome;
    };
    FamilyCommandsFixture f;
    const QList<Case> lists{
        {"an empty object", "{}", kUnreadableReply},
        {"nothing", "", "The extension returned nothing."},
        {"whole", R"({"connections":[{"name":"a","url":"http://p:9090","burstAccuracy":true}]})", "ok"}};
    for (const Case& c : lists) {
        SCOPED_TRACE(c.name);
        f.reply(c.reply);
        const auto listed = f.await<QList<PrometheusConnection>>(
            [](auto runner, auto completion) { PrometheusExtension::list(runner, completion); });
        EXPECT_EQ(listed ? QStringLiteral("ok") : failure(listed.error()), c.outcome);
    }
    const QList<Case> tests{{"no server", R"({"connection":"prod"})", kUnreadableReply},
                            {"no connection", kServer, "ok"}};
    for (const Case& c : tests) {
        SCOPED_TRACE(c.name);
        f.reply(c.reply);
        const auto tested = f.await<PrometheusServer>([](auto runner, auto completion) {
            PrometheusExtension::test(connection(), nullptr, runner, completion);
        });
        EXPECT_EQ(tested ? QStringLiteral("ok") : failure(tested.error()), c.outcome);
    }
}

}  // namespace
}  // namespace prometheus_extension_test
}  // namespace quenmar::test
