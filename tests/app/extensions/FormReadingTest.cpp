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
#include "app/extensions/RecordingPaneViews.h"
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
    EXPECT_EQ(wordRefusal({{"database", "shop"}, {"user", "-monitor"}}),
              "The user may not begin with \u201c-\u201d.");
    EXPECT_EQ(wordRefusal({{"database", "shop-1"}, {"user", ""}}), std::nullopt);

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

// A member's form with a name and, for the members reached by URL, an address it takes; then `edit`. The
// refusal of its record, or empty when the record was made.
template <class Family, class Edit>
QString refusalOf(Edit edit) {
    auto form = Family::newForm();
    form.name = "prod";
    if constexpr (requires { form.url; }) form.url = "https://host.example:8443";
    edit(form);
    const auto record = Family::record(form);
    return record ? QString() : record.error();
}

// Hostile values, each in a field of the kind it attacks, through every member's own reading: Save and Test
// both take the form through it, so nothing refused here reaches the engine on either route.
TEST(FormReading, ValuesAreCheckedByWhatTheyAre) {
    const QString notWeb = " must be an http:// or https:// address with a host, for example ";
    const QString dash = " may not begin with \u201c-\u201d.";
    const QString notPath = " must be the path of a file on this computer, not an address.";
    struct Case {
        const char* what;
        QString refusal;
        QString expected;  // empty: the value is taken
    };
    const Case cases[] = {
        // URLs: an http or https address with a host, nothing else.
        {"an option for a URL", refusalOf<ElasticsearchFamily>([](auto& f) { f.url = "--url --help"; }),
         "The URL" + notWeb + "https://es.example.com:9200."},
        {"a shell command for a URL",
         refusalOf<ElasticsearchFamily>([](auto& f) { f.url = "$(touch pwned)"; }),
         "The URL" + notWeb + "https://es.example.com:9200."},
        {"another scheme", refusalOf<InfluxFamily>([](auto& f) { f.url = "ftp://influx.example:8086"; }),
         "The URL" + notWeb + "http://influx.example.com:8086."},
        {"no host", refusalOf<InfluxFamily>([](auto& f) { f.url = "http://"; }),
         "The URL" + notWeb + "http://influx.example.com:8086."},
        {"a Prometheus option", refusalOf<PrometheusFamily>([](auto& f) { f.url = "--help"; }),
         "The URL" + notWeb + "http://prometheus.example:9090."},
        {"a local file for Alertmanager",
         refusalOf<PrometheusFamily>([](auto& f) { f.alertmanager = "file:///etc/passwd"; }),
         "The Alertmanager URL" + notWeb + "http://alertmanager.example:9093."},
        {"no scheme for Splunk", refusalOf<SplunkFamily>([](auto& f) { f.url = "splunk.example.com:8089"; }),
         "The management URL" + notWeb + "https://splunk.example.com:8089."},
        {"an option for the API server", refusalOf<KubernetesFamily>([](auto& f) {
             f.source = "token";
             f.server = "--server=https://evil.example";
         }),
         "The API server URL" + notWeb + "https://api.cluster.example:6443."},
        {"an IPv6 address", refusalOf<InfluxFamily>([](auto& f) { f.url = "http://[::1]:8086"; }), {}},
        {"Prometheus left empty", refusalOf<PrometheusFamily>([](auto& f) { f.url.clear(); }), {}},
        // Paths: never read as an option.
        {"a CA file", refusalOf<PostgresFamily>([](auto& f) { f.sslCa = "--help"; }), "The CA file" + dash},
        {"a certificate", refusalOf<MysqlFamily>([](auto& f) { f.sslCert = "-x"; }),
         "The certificate file" + dash},
        {"a key", refusalOf<RedisFamily>([](auto& f) { f.sslKey = "-k"; }), "The key file" + dash},
        {"a SQL Server CA", refusalOf<MssqlFamily>([](auto& f) { f.sslCa = "-"; }), "The CA file" + dash},
        {"an Elasticsearch CA", refusalOf<ElasticsearchFamily>([](auto& f) { f.ca = "-c"; }),
         "The CA file" + dash},
        {"an InfluxDB CA", refusalOf<InfluxFamily>([](auto& f) { f.sslCa = "-c"; }), "The CA file" + dash},
        {"a kubeconfig", refusalOf<KubernetesFamily>([](auto& f) { f.kubeconfig = "--kubeconfig=/x"; }),
         "The kubeconfig" + dash},
        {"a cluster CA", refusalOf<KubernetesFamily>([](auto& f) {
             f.source = "token";
             f.server = "https://api.cluster.example:6443";
             f.ca = "-c";
         }),
         "The CA file" + dash},
        {"a path with a dash inside",
         refusalOf<PostgresFamily>([](auto& f) { f.sslCa = "/etc/ssl/-ca.pem"; }),
         {}},
        // Paths are paths: an address (whose password would go on the command line) is refused, and so is
        // what would end or turn the path around.
        {"a CA file that is an address with a password",
         refusalOf<PostgresFamily>([](auto& f) { f.sslCa = "https://admin:S3cret@files.example/ca.pem"; }),
         "The CA file" + notPath},
        {"a kubeconfig of user:password@host", refusalOf<KubernetesFamily>([](auto& f) {
             f.kubeconfig = "admin:S3cret@files.example/kube/config";
         }),
         "The kubeconfig" + notPath},
        {"a key as a file address",
         refusalOf<MysqlFamily>([](auto& f) { f.sslKey = "file:///etc/ssl/key.pem"; }),
         "The key file" + notPath},
        {"a cluster CA over two lines", refusalOf<KubernetesFamily>([](auto& f) {
             f.source = "token";
             f.server = "https://api.cluster.example:6443";
             f.ca = "/etc/ca.pem\n--insecure";
         }),
         "The CA file must be on one line."},
        {"a CA file cut by a NUL",
         refusalOf<RedisFamily>([](auto& f) { f.sslCa = QString("/etc/ca.pem") + QChar(0) + "x"; }),
         "The CA file may not contain control characters."},
        {"a certificate turned around",
         refusalOf<ElasticsearchFamily>([](auto& f) { f.cert = "/etc/\u202Emep.trec"; }),
         "The certificate file may not contain invisible direction marks."},
        {"a path with an @ in a folder",
         refusalOf<PostgresFamily>([](auto& f) { f.sslCert = "/home/ann/certs/ann@corp.pem"; }),
         {}},
        {"a kubeconfig in the home folder",
         refusalOf<KubernetesFamily>([](auto& f) { f.kubeconfig = "~/.kube/config"; }),
         {}},
        // Words: one operand each, read as it is seen.
        {"a connection URI pasted into the host",
         refusalOf<PostgresFamily>([](auto& f) { f.host = "postgres://app:S3cret@db.example/shop"; }),
         "The host must not contain a user name or password: use the user and password fields instead."},
        {"user:password@host", refusalOf<RedisFamily>([](auto& f) { f.host = "app:S3cret@cache.example"; }),
         "The host must not contain a user name or password: use the user and password fields instead."},
        {"a user over two lines", refusalOf<MysqlFamily>([](auto& f) { f.user = "ann\nroot"; }),
         "The user must be on one line."},
        {"a database turned around", refusalOf<MssqlFamily>([](auto& f) { f.database = "pohs\u202Eshop"; }),
         "The database may not contain invisible direction marks."},
        {"a server name read as an option", refusalOf<MssqlFamily>([](auto& f) { f.sslServerName = "-x"; }),
         "The server name" + dash},
        {"an organization with an isolate", refusalOf<InfluxFamily>([](auto& f) { f.org = "o\u2066rg"; }),
         "The organization may not contain invisible direction marks."},
        {"a basic user with a return", refusalOf<ElasticsearchFamily>([](auto& f) {
             f.auth = "basic";
             f.user = "elastic\rroot";
         }),
         "The user must be on one line."},
        {"a Splunk username read as an option",
         refusalOf<SplunkFamily>([](auto& f) { f.username = "--help"; }), "The username" + dash},
        {"a context over two lines", refusalOf<KubernetesFamily>([](auto& f) { f.context = "prod\nadmin"; }),
         "The context must be on one line."},
        {"a user that is an e-mail address",
         refusalOf<PostgresFamily>([](auto& f) { f.user = "ann@corp"; }),
         {}},
        {"a Splunk username that is an e-mail address",
         refusalOf<SplunkFamily>([](auto& f) { f.username = "jane.doe@example.com"; }),
         {}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.refusal, c.expected) << c.what;
}

// Save and Test take the form through the member's reading: a refused URL reaches the engine on neither.
TEST(FormReading, ARefusedValueReachesTheEngineOnNoRoute) {
    PaneFixture<ElasticsearchFamily> f;
    f.form.form = ElasticsearchFamily::newForm();
    f.form.form.name = "prod";
    f.form.form.url = "--url --help";
    f.pane.actions.save();
    f.pane.actions.test();
    EXPECT_TRUE(f.runs->runs.empty());
    EXPECT_EQ(f.pane.status().tone, ui::Tone::red);
    EXPECT_TRUE(f.pane.status().text.startsWith("The URL must be an http:// or https:// address"));
}

}  // namespace
}  // namespace quenmar::test::form_reading_test
