// The Prometheus pane's controller over held engine runs: its list texts and the connection the metric
// index works on, the form's rules (the query timeout, the name), the test's refusal, its lock and its
// report.

#include "app/extensions/PrometheusFamily.h"
#include "app/extensions/RecordingPaneViews.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace prometheus_connections_view_controller_test {
namespace {

struct Fixture {
    std::shared_ptr<FakeExtensionRuns> runs = std::make_shared<FakeExtensionRuns>();
    FakeClock clock;
    RecordingPane pane;
    RecordingForm<PrometheusForm> form;
    PrometheusConnectionsViewController prometheus{runs, clock, pane, form};
    QList<std::optional<QString>> announced;

    void finish(size_t run, Result<QString, ExtensionRunError> result) {
        runs->finish(run, std::move(result));
        PaneFixture<PrometheusFamily>::settle();
    }
    QStringList arguments(size_t run) const { return runs->runs.at(run).arguments; }
    void advance(double seconds) { clock.runEventLoop(seconds); }

    Fixture() {
        prometheus.setIndexConnectionHandler(
            [this](const std::optional<QString>& name) { announced.append(name); });
        announced.clear();
    }
    void list() {
        prometheus.refreshIfStale(30);
        finish(runs->runs.size() - 1, kListed);
    }

    static inline const QString kListed =
        R"({"connections":[{"name":"prod","url":"https://prom.example:9090","backend":"thanos",)"
        R"("queryTimeoutSeconds":60,"burstAccuracy":true,"histogramQuantiles":"both","alertmanagerUrl":"",)"
        R"("capacityProfiles":[]},)"
        R"({"name":"lab","url":"http://lab:9090","histogramQuantiles":"p50"}]})";
};

TEST(PrometheusConnectionsViewController, ListTextsAndTheIndexConnection) {
    Fixture f;
    f.prometheus.showStaticHelp(0);
    EXPECT_EQ(f.pane.emptyList, "No servers yet. Fill the form and press Save Connection.");
    f.prometheus.showStaticHelp(1);
    EXPECT_EQ(f.pane.status().text, "1 server. Reading\u2026");
    // Every message is its own tooltip.
    EXPECT_EQ(f.pane.status().toolTip, f.pane.status().text);

    // The form names a listed server: the index works on it.
    f.form.form.name = " prod ";
    f.list();
    EXPECT_EQ(f.pane.rows, (QStringList{"prod   https://prom.example:9090", "lab   http://lab:9090"}));
    EXPECT_EQ(f.pane.status().text, "2 servers.");
    EXPECT_EQ(f.announced, (QList<std::optional<QString>>{QString("prod")}));

    // A selection fills the form (the defaults for values it does not know) and names its row.
    f.pane.actions.select(1);
    EXPECT_EQ(f.form.form.quantiles, "p95");
    EXPECT_EQ(f.form.form.backend, "prometheus");
    EXPECT_EQ(f.announced.last(), QString("lab"));
    f.pane.actions.select(0);
    PrometheusForm filled;
    filled.name = "prod";
    filled.url = "https://prom.example:9090";
    filled.backend = "thanos";
    filled.queryTimeout = "60";
    filled.quantiles = "both";
    filled.burstAccuracy = true;
    EXPECT_EQ(f.form.form, filled);

    // An unsaved name: none. A read dropped when the page was hidden announces nothing.
    f.form.form.name = "new";
    f.advance(31);
    f.list();
    EXPECT_EQ(f.announced.last(), std::nullopt);
    const qsizetype before = f.announced.size();
    f.prometheus.refreshIfStale(0);
    f.prometheus.panelWasHidden();
    f.finish(f.runs->runs.size() - 1, Fixture::kListed);
    EXPECT_EQ(f.announced.size(), before);
    // A handler set later hears the current one at once.
    std::optional<QString> late = QString("unset");
    f.prometheus.setIndexConnectionHandler([&](const std::optional<QString>& name) { late = name; });
    EXPECT_EQ(late, std::nullopt);
}

TEST(PrometheusConnectionsViewController, FormRules) {
    struct Case {
        QString name;
        QString timeout;
        QStringList policy;  // of the save, or the red refusal as its only element
    };
    const QString rule = "Query timeout must be 1\u2013120 seconds, or blank for the default.";
    const QStringList fixed{"--burst-accuracy", "off", "--histogram-quantiles", "p95"};
    const QList<Case> cases{
        {"prod", "0", {rule}},
        {"prod", "121", {rule}},
        {"prod", "1.5", {rule}},
        {"prod", "abc", {rule}},
        {"  \t", "30", {"A server needs a name."}},
        {"prod", "+30", QStringList{"--backend", "prometheus", "--query-timeout-seconds", "30"} + fixed},
        {"prod", " 30 ", QStringList{"--backend", "prometheus", "--query-timeout-seconds", "30"} + fixed},
        {"prod", "120", QStringList{"--backend", "prometheus", "--query-timeout-seconds", "120"} + fixed},
        {"prod", "", QStringList{"--backend", "prometheus", "--query-timeout-seconds", "default"} + fixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout.toStdString());
        Fixture f;
        f.form.form.name = c.name;
        f.form.form.url = " http://p:9090 ";
        f.form.form.queryTimeout = c.timeout;
        f.prometheus.saveConnection();
        if (c.policy.size() == 1) {
            EXPECT_EQ(f.pane.status(), (ui::StatusText{c.policy.first(), ui::Tone::red, c.policy.first()}));
            EXPECT_TRUE(f.runs->runs.empty());
            continue;
        }
        const QStringList expected =
            QStringList{"prom", "add", "prod", "--url", "http://p:9090"} + c.policy +
            QStringList{"--alertmanager-url", "none", "--capacity-profiles-json", "[]", "--json"};
        EXPECT_EQ(f.arguments(0), expected);
    }
    Fixture f;
    f.form.form.name = "   ";
    f.prometheus.removeConnection();
    EXPECT_EQ(f.pane.status().text, "Select a server, or type its name.");
    EXPECT_TRUE(f.runs->runs.empty());
}

TEST(PrometheusConnectionsViewController, TestLocksTheFormAndReports) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString kept = "\nQuenmar chooses every endpoint it calls; none of them writes.\n";
    Fixture f;
    // Not saved and no URL: refused.
    f.form.form.name = "new";
    f.prometheus.testConnection();
    EXPECT_EQ(f.pane.status().text, "Type the URL to test a server that is not saved yet.");
    EXPECT_TRUE(f.runs->runs.empty());

    f.list();
    f.pane.actions.select(0);
    f.form.form.url = "";
    f.prometheus.testConnection();
    // A saved server with its URL cleared is tested as saved, without "--url"; the form is held meanwhile.
    EXPECT_EQ(f.arguments(1),
              (QStringList{"prom", "test", "prod", "--backend", "thanos", "--query-timeout-seconds", "60",
                           "--burst-accuracy", "on", "--histogram-quantiles", "both", "--json"}));
    EXPECT_EQ(f.pane.status().text, "Connecting\u2026");
    EXPECT_TRUE(f.form.locked);
    EXPECT_EQ(f.pane.disabled, (PaneControls{PaneControl::testButton, PaneControl::saveButton,
                                             PaneControl::removeButton, PaneControl::list}));
    f.finish(1, R"({"server":{"version":"0.34.1","url":"https://prom.example:9090","series":1234567}})");
    EXPECT_FALSE(f.form.locked);
    EXPECT_TRUE(f.pane.disabled.isEmpty());
    EXPECT_EQ(f.pane.status(),
              (ui::StatusText{"Connected. Thanos 0.34.1 \u2014 1,234,567 series." + kept, ui::Tone::secondary,
                              "Connected. Thanos 0.34.1 \u2014 1,234,567 series." + kept}));

    // Not saved, with a typed token: the closing hint; a failure is red and unlocks.
    f.form.form = {};
    f.form.form.name = "other";
    f.form.form.url = "http://other:9090";
    f.form.form.token = "tok";
    f.prometheus.testConnection();
    EXPECT_EQ(f.runs->runs.at(2).secrets, (ConnectionSecrets{{"prom/other", "tok"}}));
    f.finish(2, R"({"server":{"version":"2.51.0","url":"http://other:9090"}})");
    // A token sent to http:// is warned of after the report.
    EXPECT_EQ(f.pane.status(),
              (ui::StatusText{
                  "Connected. Prometheus 2.51.0 \u2014 size unknown." + kept +
                      "Press Save Connection to keep this server. Not encrypted: the secret and every "
                      "answer cross the network in plain text. Use https:// if the server offers it.",
                  ui::Tone::orange,
                  "Connected. Prometheus 2.51.0 \u2014 size unknown." + kept +
                      "Press Save Connection to keep this server. Not encrypted: the secret and every "
                      "answer cross the network in plain text. Use https:// if the server offers it."}));
    f.prometheus.testConnection();
    f.finish(3, ExtensionRunError(ExtensionFailure::failed("Quenmar: 401 Unauthorized")));
    EXPECT_EQ(f.pane.status().text, "Quenmar: 401 Unauthorized");
    EXPECT_EQ(f.pane.status().tone, ui::Tone::red);
    EXPECT_FALSE(f.form.locked);
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace prometheus_connections_view_controller_test
}  // namespace quenmar::test
