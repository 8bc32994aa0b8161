// How every member's form reads its number fields and its name and port: whole numbers, ports, time-outs,
// and the refusals they give.

#include "app/config/UrlUserInfo.h"
#include "app/extensions/ElasticsearchFamily.h"
#include "app/extensions/FormReading.h"
#include "app/extensions/InfluxFamily.h"
#include "app/extensions/KubernetesFamily.h"
#include "app/extensions/MssqlFamily.h"
#include "app/extensions/MysqlFamily.h"
#include "app/extensions/PostgresFamily.h"
#include "app/extensions/PrometheusFamily.h"
#include "app/extensions/RedisFamily.h"
#include "app/extensions/SplunkFamily.h"
#include "support/FakeExtensionRuns.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

namespace quenmar::test::form_reading_test {
namespace {

TEST(FormReading, WholeNumbers) {
    struct Case {
        QString text;
        std::optional<qint64> value;  // none: not a whole number
    };
    const Case cases[] = {
        {"0", 0},
        {"+7", 7},
        {"-7", -7},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", {}},
        {"-9223372036854775809", {}},
        {"", {}},
        {"+", {}},
        {"-", {}},
        {"+-1", {}},
        {" 1", {}},
        {"1 ", {}},
        {"1.0", {}},
        {"1e3", {}},
        {"\u0661", {}},  // an Arabic-Indic digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(readWholeNumber(c.text), c.value);
    }
}

TEST(FormReading, Ports) {
    struct Case {
        QString text;
        std::optional<qint64> port;  // none: refused
    };
    const Case cases[] = {
        {"", 5432},
        {"5433", 5433},
        {"+5433", 5433},
        {"1", 1},
        {"65535", 65535},
        {"5433x", {}},
        {"0", {}},
        {"-1", {}},
        {"65536", {}},
        {"9223372036854775808", {}},
        {"-9223372036854775808", {}},
        {"+", {}},
        {"5 433", {}},
        {" 5433", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parsePort(c.text, 5432), c.port);
    }
    EXPECT_EQ(portRule(3306), "The port is a whole number from 1 to 65535, or blank for 3306.");
}

TEST(FormReading, QueryTimeouts) {
    struct Case {
        QString text;
        QueryTimeoutReading reading;
    };
    const Case cases[] = {
        {"", {std::nullopt, true}},
        {"   ", {std::nullopt, true}},
        {" 30 ", {30, true}},
        {"+15", {15, true}},
        {"86400", {86400, true}},
        {"\t1\t", {1, true}},
        {"86401", {std::nullopt, false}},
        {"0", {std::nullopt, false}},
        {"-5", {std::nullopt, false}},
        {"1.5", {std::nullopt, false}},
        {"15s", {std::nullopt, false}},
        {"ten", {std::nullopt, false}},
        {"15\n", {std::nullopt, false}},
        {"99999999999999999999", {std::nullopt, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseQueryTimeout(c.text), c.reading);
    }
}

TEST(FormReading, NameThenPortWithTheMembersTrim) {
    const auto trim = [](const QString& text) { return text.trimmed(); };
    struct Case {
        QString name;
        QString port;
        std::optional<QString> refusal;  // none: read
        QString readName = {};
        qint64 readPort = 0;
    };
    const Case cases[] = {
        {" prod ", "", std::nullopt, "prod", 6379},
        {"prod", " 6380 ", std::nullopt, "prod", 6380},
        {"  ", "6380", "A connection needs a name."},
        // The name is refused first, whatever the port.
        {"", "x", "A connection needs a name."},
        {"prod", "x", "The port is a whole number from 1 to 65535, or blank for 6379."},
        {"prod", "65536", "The port is a whole number from 1 to 65535, or blank for 6379."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + "|" + c.port).toStdString());
        const Result<NameAndPort, QString> read =
            readNameAndPort(c.name, c.port, 6379, trim, "A connection needs a name.");
        if (c.refusal) {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error(), *c.refusal);
        } else {
            ASSERT_TRUE(read);
            EXPECT_EQ(read->name, c.readName);
            EXPECT_EQ(read->port, c.readPort);
        }
    }
}

TEST(FormReading, TimeOutsGiveSecondsOrTheRule) {
    const Result<std::optional<qint64>, QString> blank = readQueryTimeout(" ", "request timeout");
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank.value(), std::nullopt);
    const Result<std::optional<qint64>, QString> given = readQueryTimeout("45", "request timeout");
    ASSERT_TRUE(given);
    EXPECT_EQ(given.value(), 45);
    const Result<std::optional<qint64>, QString> refused = readQueryTimeout("0", "request timeout");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "The request timeout is a whole number of seconds from 1 to 86400, or blank for the default.");
}

// A name typed into any member's form, and the same name handed straight to the commands: a refused name
// never reaches the engine's command line, whichever way it comes.
template <class Family>
void expectNameRule(const QString& typed, const std::optional<QString>& refusal) {
    SCOPED_TRACE(Family::title().toStdString());
    typename Family::Form form = Family::newForm();
    form.name = typed;
    const auto read = Family::record(form);
    if (refusal) {
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), *refusal == "(the member's own)" ? QString(Family::missingName()) : *refusal);
    } else if (!read) {
        // Whatever else the member wants next, the name passed.
        EXPECT_NE(read.error(), ConnectionName::rule());
        EXPECT_NE(read.error(), Family::missingName());
    }
    if (!refusal || typed.trimmed().isEmpty()) return;
    using Commands = ConnectionFamilyCommands<Family>;
    auto runs = std::make_shared<quenmar::testing::FakeExtensionRuns>();
    FamilyRecord<Family> record;
    record.name = typed;
    QStringList errors;
    const auto collect = [&errors](const auto& done) {
        errors << (done ? QString() : done.error().message());
    };
    Commands::save(record, nullptr, runs, collect);
    Commands::test(record, nullptr, runs, collect);
    Commands::remove(typed, runs, collect);
    EXPECT_EQ(errors, QStringList(3, ConnectionName::rule()));
    EXPECT_TRUE(runs->runs.empty());
}

TEST(FormReading, OneNameRuleForEveryFamily) {
    const QString rule = ConnectionName::rule();
    const QString missing = "(the member's own)";
    struct Case {
        QString typed;
        std::optional<QString> refusal;  // none: the name passes
    };
    const Case cases[] = {
        {"prod", {}},
        {"db-1.eu_west", {}},
        {"9", {}},
        {"\tprod ", {}},  // trimmed first
        {QString(64, 'a'), {}},
        {QString(65, 'a'), rule},  // refused, never cut
        {QString(40000, 'a'), rule},
        {"--help", rule},
        {"-x", rule},
        {".hidden", rule},
        {"_x", rule},
        {"old one", rule},
        {"prod\n", rule},
        {"caf\u00e9", rule},
        {"", missing},
        {" \t", missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.left(20).toStdString());
        expectNameRule<PostgresFamily>(c.typed, c.refusal);
        expectNameRule<MysqlFamily>(c.typed, c.refusal);
        expectNameRule<MssqlFamily>(c.typed, c.refusal);
        expectNameRule<RedisFamily>(c.typed, c.refusal);
        expectNameRule<ElasticsearchFamily>(c.typed, c.refusal);
        expectNameRule<InfluxFamily>(c.typed, c.refusal);
        expectNameRule<KubernetesFamily>(c.typed, c.refusal);
        expectNameRule<PrometheusFamily>(c.typed, c.refusal);
        expectNameRule<SplunkFamily>(c.typed, c.refusal);
    }
    EXPECT_EQ(
        rule,
        "A name may contain letters, numbers, dot, dash and underscore, and must start with a letter or "
        "number. It has at most 64 characters.");
}

TEST(FormReading, WordsOnTheCommandLineMayNotBeginWithADash) {
    EXPECT_EQ(dashedWordRefusal({{"database", "shop"}, {"user", "-monitor"}}),
              "The user may not begin with \u201c-\u201d.");
    EXPECT_EQ(dashedWordRefusal({{"database", "shop-1"}, {"user", ""}}), std::nullopt);

    PostgresForm pg = PostgresFamily::newForm();
    pg.name = "prod";
    pg.database = " --help";
    EXPECT_EQ(PostgresFamily::record(pg).error(), "The database may not begin with \u201c-\u201d.");
    ElasticsearchForm es = ElasticsearchFamily::newForm();
    es.name = "prod";
    es.url = "https://es:9200";
    es.logIndices = "logs-*, -secret";
    EXPECT_EQ(ElasticsearchFamily::record(es).error(),
              "The log index pattern -secret may not begin with \u201c-\u201d.");
    KubernetesForm k8s = KubernetesFamily::newForm();
    k8s.name = "prod";
    k8s.context = "--kubeconfig=/tmp/x";
    EXPECT_EQ(KubernetesFamily::record(k8s).error(), "The context may not begin with \u201c-\u201d.");
}

// A password inside a URL would go on the engine's command line, readable by every local user.
TEST(FormReading, URLsCarryingUserInformationAreRefused) {
    const QString secretUrl = "https://admin:S3cretPw@host:9200/";
    const auto refusal = [](const auto& read) { return read ? QString() : read.error(); };
    ElasticsearchForm es = ElasticsearchFamily::newForm();
    es.name = "prod";
    es.url = secretUrl;
    InfluxForm influx = InfluxFamily::newForm();
    influx.name = "prod";
    influx.url = "user@influx:8086";
    PrometheusForm prom = PrometheusFamily::newForm();
    prom.name = "prod";
    prom.url = secretUrl;
    PrometheusForm alerts = prom;
    alerts.url = "https://prom:9090";
    alerts.alertmanager = "http://a:b@am:9093";
    SplunkFormFields splunk = SplunkFamily::newForm();
    splunk.name = "prod";
    splunk.url = secretUrl;
    KubernetesForm k8s = KubernetesFamily::newForm();
    k8s.name = "prod";
    k8s.source = "token";
    k8s.server = "https://@k8s:6443";
    const std::pair<QString, QString> cases[] = {
        {refusal(ElasticsearchFamily::record(es)), urlUserInfoRefusal("The URL")},
        {refusal(InfluxFamily::record(influx)), urlUserInfoRefusal("The URL")},
        {refusal(PrometheusFamily::record(prom)), urlUserInfoRefusal("The URL", "the token field")},
        {refusal(PrometheusFamily::record(alerts)),
         urlUserInfoRefusal("The Alertmanager URL", "the token field")},
        {refusal(SplunkFamily::record(splunk)),
         urlUserInfoRefusal("The management URL", "the username and password or token fields")},
        {refusal(KubernetesFamily::record(k8s)), urlUserInfoRefusal("The API server URL", "the token field")},
    };
    for (const auto& [refused, expected] : cases) EXPECT_EQ(refused, expected);
    es.url = "https://es.example:9200/";
    EXPECT_TRUE(ElasticsearchFamily::record(es));
}

}  // namespace
}  // namespace quenmar::test::form_reading_test
