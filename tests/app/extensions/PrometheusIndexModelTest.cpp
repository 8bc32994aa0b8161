// The Prometheus page's semantic index panel without widgets: every control's state, what a build, refresh,
// status check, clear and stop send and show, and how the metric-embedding settings are written and handed
// to the runner.

#include "app/config/AppConfigurationError.h"
#include "app/config/EmbeddingKeyStoring.h"
#include "app/engine/EngineTestSupport.h"
#include "app/extensions/IndexReport.h"
#include "app/extensions/PrometheusIndexModel.h"
#include "support/FakeEngineSettings.h"
#include "support/FakeExtensionRuns.h"
#include "support/GTestQtPrinters.h"
#include "support/WaitUntil.h"
#include "support/ui/FakeDialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

namespace quenmar::test {
namespace {

using quenmar::testing::FakeEngineSettings;
using quenmar::testing::FakeExtensionRuns;
using Look = PrometheusIndexLook;

const QString partialStatus =
    R"({"metrics":5,"jobs":1,"semantic":{"status":"partial","message":"3 of 5 embedded"}})";
const QString builtStatus = R"({"metrics":12,"jobs":3,"semantic":{"status":"built"}})";

struct Panel {
    std::shared_ptr<FakeExtensionRuns> runs = std::make_shared<FakeExtensionRuns>();
    std::shared_ptr<FakeEngineSettings> settings = std::make_shared<FakeEngineSettings>();
    std::shared_ptr<FakeEmbeddingKeyStore> keys = std::make_shared<FakeEmbeddingKeyStore>();
    FakePreferences preferences;
    FakeDialogs dialogs;
    std::unique_ptr<PrometheusIndexModel> model;

    PrometheusIndexModel& make(std::optional<QString> name = QStringLiteral("prod")) {
        model = std::make_unique<PrometheusIndexModel>(PrometheusIndexModel::Services{
            runs, settings, keys, preferences, dialogs, QProcessEnvironment(), QLocale(QLocale::English)});
        model->setConnectionName(std::move(name));
        model->updateEnabled();
        return *model;
    }
    const Look& look() const { return model->look(); }
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    void finish(size_t run, Result<QString, ExtensionRunError> result) {
        runs->finish(run, std::move(result));
        settle();
    }
};

// The controls a user can use: enabled and shown.
QStringList usable(const Look& l) {
    const std::pair<const char*, const ui::ControlLook&> controls[] = {
        {"provider", l.providerPopup},
        {"endpoint", l.endpointField},
        {"model", l.modelField},
        {"key", l.keyField},
        {"usesModelKey", l.usesModelKeyBox},
        {"turnOn", l.turnOn},
        {"build", l.build},
        {"stop", l.stop},
        {"status", l.status},
        {"clear", l.clear},
        {"technology", l.technologyField},
        {"refresh", l.refresh},
        {"staleOnly", l.staleOnlyBox},
    };
    QStringList names;
    for (const auto& [name, control] : controls)
        if (control.enabled && control.shown) names << QString::fromLatin1(name);
    return names;
}

TEST(PrometheusIndexModel, ControlStates) {
    const QStringList commands{"status", "clear", "technology", "refresh", "staleOnly"};
    const QStringList organization{"provider", "endpoint", "model", "key", "usesModelKey"};
    const QString notTurnedOn = QStringLiteral(
        "The default. Not turned on: nothing is built, embedded or sent until you turn it on. It uses the "
        "model "
        "that ships with Quenmar, on this computer.");
    const QString builtIn =
        QStringLiteral("Uses the model that ships with Quenmar, on this computer. Nothing is sent anywhere.");
    const struct Row {
        const char* name;
        std::function<void(FakePreferences&)> stored;
        std::function<void(PrometheusIndexModel&)> act;
        std::optional<QString> connection;
        QStringList usable;
        QString note;
        QString keyPlaceholder = QStringLiteral("optional: for a gateway such as LiteLLM");
        QString providerTip = {};
        QString endpointTip = {};
    } rows[] = {
        {"fresh installation", {}, {}, "prod", QStringList{"provider", "turnOn"} + commands, notTurnedOn},
        {"turned on",
         {},
         &PrometheusIndexModel::turnOnBuiltIn,
         "prod",
         QStringList{"provider", "build"} + commands,
         builtIn},
        {"no connection",
         {},
         &PrometheusIndexModel::turnOnBuiltIn,
         std::nullopt,
         {"provider", "technology", "staleOnly"},
         builtIn},
        {"empty connection name",
         {},
         &PrometheusIndexModel::turnOnBuiltIn,
         "",
         {"provider", "technology", "staleOnly"},
         builtIn},
        {"off",
         [](auto& p) { p.setValue("metricEmbeddingProvider", "off"); },
         {},
         "prod",
         QStringList{"provider"} + commands,
         "No semantic index: metrics are matched by shared words."},
        {"organization without a model",
         [](auto& p) {
             p.setValue("metricEmbeddingProvider", "organization");
             p.setValue("metricEmbeddingURL", "http://127.0.0.1:11434/v1/embeddings");
         },
         {},
         "prod",
         organization + commands,
         "Sends metric names, help text and job and target names to the service below."},
        {"organization with a model",
         [](auto& p) {
             p.setValue("metricEmbeddingURL", "http://127.0.0.1:11434/v1/embeddings");
             p.setValue("metricEmbeddingModel", "nomic-embed-text");
         },
         {},
         "prod",
         organization + QStringList{"build"} + commands,
         "Sends metric names, help text and job and target names to the service below."},
        {"organization with the model's key",
         [](auto& p) {
             p.setValue("metricEmbeddingProvider", "organization");
             p.setValue("metricEmbeddingUsesModelKey", true);
         },
         {},
         "prod",
         QStringList{"provider", "endpoint", "model", "usesModelKey"} + commands,
         "Sends metric names, help text and job and target names to the service below.",
         "the model's API key is used"},
        {"endpoint forced",
         [](auto& p) {
             p.setValue("metricEmbeddingProvider", "organization");
             p.force("metricEmbeddingURL", "http://gateway/v1/embeddings");
         },
         {},
         "prod",
         QStringList{"provider", "model", "key", "usesModelKey"} + commands,
         "Sends metric names, help text and job and target names to the service below.",
         "optional: for a gateway such as LiteLLM",
         {},
         PrometheusIndexModel::managed},
        {"endpoint and model forced",
         [](auto& p) {
             p.force("metricEmbeddingURL", "http://gateway/v1/embeddings");
             p.force("metricEmbeddingModel", "m");
         },
         {},
         "prod",
         QStringList{"usesModelKey", "key", "build"} + commands,
         "Sends metric names, help text and job and target names to the service below.",
         "optional: for a gateway such as LiteLLM",
         PrometheusIndexModel::managed,
         PrometheusIndexModel::managed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Panel panel;
        if (row.stored) row.stored(panel.preferences);
        PrometheusIndexModel& model = panel.make(row.connection);
        if (row.act) row.act(model);
        QStringList expected = row.usable;
        QStringList got = usable(panel.look());
        expected.sort();
        got.sort();
        EXPECT_EQ(got, expected);
        EXPECT_EQ(panel.look().providerNote, row.note);
        EXPECT_EQ(panel.look().keyPlaceholder, row.keyPlaceholder);
        EXPECT_EQ(panel.look().providerPopup.toolTip, row.providerTip);
        EXPECT_EQ(panel.look().endpointField.toolTip, row.endpointTip);
        // Nothing is written while choosing.
        model.chooseProvider(MetricEmbeddingProvider::organization);
        EXPECT_EQ(panel.settings->replacements.size(), 0u);
    }
}

TEST(PrometheusIndexModel, ActionsWithoutAConnectionDoNothing) {
    Panel panel;
    PrometheusIndexModel& model = panel.make(QString());
    model.turnOnBuiltIn();
    model.editTechnology("mysql");
    model.build();
    model.checkStatus();
    model.clear();
    model.refreshTechnology();
    EXPECT_TRUE(panel.runs->runs.empty());
    EXPECT_TRUE(panel.preferences.userKeys().isEmpty());
}

TEST(PrometheusIndexModel, TurningOnSavesNothingAndTheFirstBuildStoresTheBuiltInModel) {
    FakeEngineRunner fake;
    fake.engine.setScript(FakeEngineScript().whenAny().out(builtStatus.toUtf8() + "\n").exit(0));
    FakeDialogs dialogs;
    PrometheusIndexModel model({fake.runner, fake.runner, fake.embeddingKeys, fake.preferences, dialogs,
                                QProcessEnvironment(), QLocale(QLocale::English)});
    model.setConnectionName(QStringLiteral("prod"));
    model.updateEnabled();

    model.turnOnBuiltIn();
    EXPECT_TRUE(fake.preferences.userKeys().isEmpty());
    EXPECT_TRUE(model.look().build.enabled);

    model.build();
    EXPECT_EQ(fake.preferences.userValue("metricEmbeddingProvider"), QJsonValue("builtin"));
    EXPECT_EQ(fake.runner->configuration().metricEmbeddingProvider, "builtin");
    ASSERT_TRUE(waitUntil([&] { return !model.look().spinning; }));
    const QList<FakeEngineRun> runs = fake.engine.runs();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].arguments, QStringList({"prom", "index-build", "prod", "--json"}));
    EXPECT_EQ(runs[0].environment.value("QUENMAR_METRIC_EMBEDDING_PROVIDER"), "builtin");
    EXPECT_EQ(model.look().report.tone, ui::Tone::secondary);
    EXPECT_EQ(model.look().report.text,
              IndexReport::sentence(builtStatus, "Indexed", QLocale(QLocale::English)));
}

TEST(PrometheusIndexModel, ABuildShowsItsProgressThenItsReport) {
    Panel panel;
    panel.preferences.setValue("metricEmbeddingProvider", "builtin");
    PrometheusIndexModel& model = panel.make();
    model.build();
    EXPECT_EQ(panel.look().report.text, "Reading metric definitions\u2026");
    EXPECT_TRUE(panel.look().spinning);
    ASSERT_EQ(panel.runs->runs.size(), 1u);
    const auto& run = panel.runs->runs[0];
    EXPECT_TRUE(run.streamed);
    EXPECT_EQ(run.arguments, QStringList({"prom", "index-build", "prod", "--json"}));
    EXPECT_TRUE(run.secrets.isEmpty());
    EXPECT_FALSE(run.input);
    EXPECT_FALSE(panel.look().stop.enabled);  // no engine yet

    panel.runs->start(0);
    panel.runs->emitLine(0, R"({"type":"progress","stage":"targets","done":3,"of":12})");
    panel.runs->emitLine(0, partialStatus);  // the result line is not progress
    Panel::settle();
    EXPECT_EQ(panel.look().report.text,
              IndexProgress::decode(R"({"type":"progress","stage":"targets","done":3,"of":12})")->sentence());
    EXPECT_TRUE(panel.look().stop.enabled);
    EXPECT_FALSE(panel.look().build.enabled);
    EXPECT_FALSE(panel.look().status.enabled);

    panel.finish(0, partialStatus);
    EXPECT_EQ(panel.look().report.text,
              IndexReport::sentence(partialStatus, "Indexed", QLocale(QLocale::English)));
    EXPECT_EQ(panel.look().report.tone, ui::Tone::orange);
    EXPECT_FALSE(panel.look().spinning);
    EXPECT_FALSE(panel.look().stop.enabled);
    EXPECT_TRUE(panel.look().build.enabled);

    // A failure is shown as the engine said it, in red.
    model.checkStatus();
    panel.finish(1, ExtensionRunError(ExtensionFailure::failed("no such connection")));
    EXPECT_EQ(panel.runs->runs[1].arguments, QStringList({"prom", "index-status", "prod", "--json"}));
    EXPECT_FALSE(panel.runs->runs[1].streamed);
    EXPECT_EQ(panel.look().report.text, "no such connection");
    EXPECT_EQ(panel.look().report.tone, ui::Tone::red);
}

// A flood of progress lines printed from the runner's thread, as the engine prints them: the report ends on
// the latest line having changed at most about ten times a second, not once per line, and no line of the
// run is shown after its report.
TEST(PrometheusIndexModel, AProgressFloodShowsOnlyTheLatestLineAFewTimesASecond) {
    Panel panel;
    panel.preferences.setValue("metricEmbeddingProvider", "builtin");
    PrometheusIndexModel& model = panel.make();
    model.build();
    panel.runs->start(0);
    Panel::settle();
    int changes = 0;
    QObject::connect(&model, &PrometheusIndexModel::changed, [&changes] { ++changes; });
    const auto line = [](int done) {
        return QStringLiteral(R"({"type":"progress","stage":"embed","done":%1,"of":20000})").arg(done);
    };
    const auto sentence = [&line](int done) {
        return IndexProgress::decode(line(done))->sentence(QLocale(QLocale::English));
    };

    constexpr int kLines = 20000;
    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> printed = false;
    std::thread printer([&] {
        for (int done = 1; done <= kLines; ++done) panel.runs->emitLine(0, line(done));
        printed = true;
    });
    const bool caughtUp = waitUntil([&] { return printed && panel.look().report.text == sentence(kLines); },
                                    std::chrono::seconds(60));
    printer.join();
    ASSERT_TRUE(caughtUp) << panel.look().report.text.toStdString();
    // One at once, then at most one per interval.
    EXPECT_LE(changes, clock.elapsed() / PrometheusIndexModel::progressInterval + 2) << clock.elapsed();

    // A line just after one was shown waits its turn; the report ends the run and the waiting line with it.
    panel.runs->emitLine(0, line(kLines + 1));
    Panel::settle();
    panel.runs->emitLine(0, line(kLines + 2));
    Panel::settle();
    panel.finish(0, builtStatus);
    const QString report = IndexReport::sentence(builtStatus, "Indexed", QLocale(QLocale::English));
    EXPECT_EQ(panel.look().report.text, report);
    EXPECT_FALSE(waitUntil([&] { return panel.look().report.text != report; },
                           std::chrono::milliseconds(3 * PrometheusIndexModel::progressInterval)));
}

TEST(PrometheusIndexModel, StopSaysStoppedWhateverTheEngineReported) {
    Panel panel;
    panel.preferences.setValue("metricEmbeddingProvider", "builtin");
    PrometheusIndexModel& model = panel.make();
    model.editTechnology("  mysql, postgres ");
    model.refreshTechnology();
    EXPECT_EQ(panel.look().report.text, "Refreshing jobs matching \"mysql, postgres\"\u2026");
    const auto engine = panel.runs->start(0);
    Panel::settle();
    model.stop();
    EXPECT_EQ(panel.look().report.text, "Stopping\u2026");
    EXPECT_EQ(engine->terminations, 1);
    EXPECT_FALSE(panel.look().stop.enabled);
    model.stop();  // already stopping
    EXPECT_EQ(engine->terminations, 1);

    panel.finish(0, builtStatus);
    EXPECT_EQ(panel.look().report.text, PrometheusIndexModel::stoppedText);
    EXPECT_EQ(panel.look().report.tone, ui::Tone::secondary);

    // The next run is not taken for stopped.
    model.refreshTechnology();
    panel.finish(1, builtStatus);
    EXPECT_EQ(panel.look().report.text,
              IndexReport::sentence(builtStatus, "Refreshed", QLocale(QLocale::English)));
}

TEST(PrometheusIndexModel, RefreshSendsStaleOnlyWhenAsked) {
    EXPECT_EQ(
        PrometheusIndexModel::refreshArguments("prod", "mysql, postgres", true),
        QStringList({"prom", "index-refresh", "prod", "--jobs", "mysql, postgres", "--stale", "--json"}));
    EXPECT_EQ(PrometheusIndexModel::refreshArguments("prod", "mysql", false),
              QStringList({"prom", "index-refresh", "prod", "--jobs", "mysql", "--json"}));
    Panel panel;
    PrometheusIndexModel& model = panel.make();
    model.editTechnology(" \t ");
    model.refreshTechnology();
    EXPECT_TRUE(panel.runs->runs.empty());
    model.setStaleOnly(false);
    model.editTechnology("mysql");
    model.refreshTechnology();
    ASSERT_EQ(panel.runs->runs.size(), 1u);
    EXPECT_EQ(panel.runs->runs[0].arguments,
              QStringList({"prom", "index-refresh", "prod", "--jobs", "mysql", "--json"}));
    // The settings are not applied by a refresh.
    EXPECT_TRUE(panel.settings->replacements.empty());
    // The words are one operand of the command line.
    panel.finish(0, builtStatus);
    model.editTechnology("--jobs=.*");
    model.refreshTechnology();
    EXPECT_EQ(panel.runs->runs.size(), 1u);
    EXPECT_EQ(panel.look().report,
              (ui::StatusText{"The refresh technology may not begin with \u201c-\u201d.", ui::Tone::red}));
}

TEST(PrometheusIndexModel, ClearAsksFirst) {
    Panel panel;
    PrometheusIndexModel& model = panel.make();
    panel.dialogs.answerNextAlert("Cancel");
    model.clear();
    ASSERT_EQ(panel.dialogs.asked.size(), 1);
    EXPECT_EQ(panel.dialogs.asked[0].alert.title, "Clear the index for prod?");
    EXPECT_EQ(panel.dialogs.asked[0].alert.buttonTitles(), QStringList({"Clear", "Cancel"}));
    EXPECT_TRUE(panel.runs->runs.empty());
    EXPECT_TRUE(panel.look().clear.enabled);

    panel.dialogs.answerNextAlert("Clear");
    model.clear();
    ASSERT_EQ(panel.runs->runs.size(), 1u);
    EXPECT_EQ(panel.runs->runs[0].arguments, QStringList({"prom", "index-clear", "prod", "--json"}));
    panel.finish(0, R"({"cleared":true})");
    EXPECT_EQ(panel.look().report.text,
              IndexReport::sentence(R"({"cleared":true})", "Cleared", QLocale(QLocale::English)));
    EXPECT_TRUE(panel.settings->replacements.empty());
}

TEST(PrometheusIndexModel, TheKeyIsSavedTrimmedAndSpacesRemoveIt) {
    Panel panel;
    panel.preferences.setValue("metricEmbeddingURL", "http://127.0.0.1:11434/v1/embeddings");
    panel.preferences.setValue("metricEmbeddingModel", "nomic-embed-text");
    PrometheusIndexModel& model = panel.make();
    EXPECT_EQ(panel.look().keyPlaceholder, "optional: for a gateway such as LiteLLM");

    model.editKey(" sk-1 \n");
    model.checkStatus();
    EXPECT_EQ(panel.keys->key, "sk-1");
    EXPECT_EQ(panel.look().key, "");
    EXPECT_EQ(panel.look().keyPlaceholder, "saved \u2014 type to replace, clear with a space");
    panel.finish(0, builtStatus);

    model.editKey("   ");
    model.checkStatus();
    EXPECT_EQ(panel.keys->key, std::nullopt);
    EXPECT_EQ(panel.look().keyPlaceholder, "optional: for a gateway such as LiteLLM");
}

// A keyring that refuses every change.
struct RefusingKeyStore final : EmbeddingKeyStoring {
    Result<std::optional<QString>, APIKeyStoreError> load() override { return std::optional<QString>(); }
    Result<void, APIKeyStoreError> save(const QString&) override {
        return APIKeyStoreError::keychain(-25308);
    }
    Result<void, APIKeyStoreError> remove() override { return APIKeyStoreError::keychain(-25308); }
};

// Settings or a key that could not be stored stop the build or status check that applies them: the refusal
// stays on the report line in red, the typed key stays in its field, and nothing runs on the old settings.
TEST(PrometheusIndexModel, ARefusedSettingOrKeyStartsNoRun) {
    struct Case {
        const char* name;
        QString endpoint;
        bool keyringRefuses;
        QString refusal;
    };
    const Case cases[] = {
        {"an endpoint with a password in it", "http://me:secret@gateway:8080/v1/embeddings", false,
         AppConfigurationError(AppConfigurationError::metricEmbeddingEndpointCarriesUserInfo).message()},
        {"a key the keyring refuses", "http://gateway:8080/v1/embeddings", true,
         APIKeyStoreError::keychain(-25308).message()},
    };
    for (const Case& c : cases) {
        for (const bool build : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (build ? ", build" : ", status"));
            Panel panel;
            panel.preferences.setValue("metricEmbeddingProvider", "organization");
            panel.preferences.setValue("metricEmbeddingModel", "nomic-embed-text");
            std::shared_ptr<EmbeddingKeyStoring> keys = panel.keys;
            if (c.keyringRefuses) keys = std::make_shared<RefusingKeyStore>();
            PrometheusIndexModel model({panel.runs, panel.settings, keys, panel.preferences, panel.dialogs,
                                        QProcessEnvironment(), QLocale(QLocale::English)});
            model.setConnectionName(QStringLiteral("prod"));
            model.editEndpoint(c.endpoint);
            model.editKey("sk-1");
            model.updateEnabled();
            build ? model.build() : model.checkStatus();
            EXPECT_TRUE(panel.runs->runs.empty());
            EXPECT_EQ(model.look().report.text, c.refusal);
            EXPECT_EQ(model.look().report.tone, ui::Tone::red);
            EXPECT_FALSE(model.look().spinning);
            EXPECT_EQ(model.look().key, "sk-1");
        }
    }
}

// The environment's endpoint is not the person's to mend: with a password in it, a build still runs, and
// nothing of it is stored.
TEST(PrometheusIndexModel, AnEndpointWithAPasswordFromTheEnvironmentDoesNotBlockABuild) {
    Panel panel;
    panel.preferences.setValue("metricEmbeddingProvider", "organization");
    panel.preferences.setValue("metricEmbeddingModel", "nomic-embed-text");
    QProcessEnvironment environment;
    environment.insert("QUENMAR_METRIC_EMBEDDING_URL", "https://svc:pw@embed.example/v1/embeddings");
    PrometheusIndexModel model({panel.runs, panel.settings, panel.keys, panel.preferences, panel.dialogs,
                                environment, QLocale(QLocale::English)});
    model.setConnectionName(QStringLiteral("prod"));
    model.updateEnabled();
    model.build();
    ASSERT_EQ(panel.runs->runs.size(), 1u);
    EXPECT_EQ(panel.preferences.userValue("metricEmbeddingURL"), std::nullopt);
}

// A keyring whose look answers only when let.
struct GatedKeyStore final : EmbeddingKeyStoring {
    Result<std::optional<QString>, APIKeyStoreError> load() override {
        gate.wait();
        return std::optional<QString>("sk-old");
    }
    Result<void, APIKeyStoreError> save(const QString&) override { return {}; }
    Result<void, APIKeyStoreError> remove() override { return {}; }
    std::promise<void> let;
    std::shared_future<void> gate = let.get_future().share();
};

// A key stored earlier is looked up without holding the page up; a key removed here before that look comes
// back is not overruled by it.
TEST(PrometheusIndexModel, AStoredKeyIsLookedUpOffTheMainThread) {
    Panel panel;
    panel.preferences.setValue("metricEmbeddingURL", "http://127.0.0.1:11434/v1/embeddings");
    panel.preferences.setValue("metricEmbeddingModel", "nomic-embed-text");
    panel.keys->key = "sk-old";
    panel.make();
    EXPECT_TRUE(waitUntil(
        [&] { return panel.look().keyPlaceholder == "saved \u2014 type to replace, clear with a space"; }));

    auto gated = std::make_shared<GatedKeyStore>();
    PrometheusIndexModel model({panel.runs, panel.settings, gated, panel.preferences, panel.dialogs,
                                QProcessEnvironment(), QLocale(QLocale::English)});
    model.setConnectionName(QStringLiteral("prod"));
    model.chooseProvider(MetricEmbeddingProvider::organization);
    model.editKey("  ");
    model.checkStatus();
    gated->let.set_value();
    QThreadPool::globalInstance()->waitForDone();
    Panel::settle();
    EXPECT_EQ(model.look().keyPlaceholder, "optional: for a gateway such as LiteLLM");
}

TEST(PrometheusIndexModel, ForcedSettingsStayTheAdministratorsAndReachTheRunner) {
    Panel panel;
    panel.preferences.force("metricEmbeddingURL", "http://gateway:8080/v1/embeddings");
    panel.preferences.force("metricEmbeddingModel", "managed-model");
    panel.settings->current.model = "chat-model";
    PrometheusIndexModel& model = panel.make();
    EXPECT_EQ(panel.look().provider, MetricEmbeddingProvider::organization);
    EXPECT_FALSE(panel.look().providerPopup.enabled);

    model.editEndpoint("http://elsewhere");
    model.checkStatus();
    EXPECT_TRUE(panel.preferences.userKeys().contains("metricEmbeddingUsesModelKey"));
    EXPECT_FALSE(panel.preferences.userKeys().contains("metricEmbeddingURL"));
    EXPECT_FALSE(panel.preferences.userKeys().contains("metricEmbeddingModel"));
    EXPECT_FALSE(panel.preferences.userKeys().contains("metricEmbeddingProvider"));
    ASSERT_EQ(panel.settings->replacements.size(), 1u);
    const AppConfiguration& copy = panel.settings->current;
    EXPECT_EQ(copy.metricEmbeddingURL, "http://gateway:8080/v1/embeddings");
    EXPECT_EQ(copy.metricEmbeddingModel, "managed-model");
    EXPECT_EQ(copy.explicitMetricEmbeddingProvider(), MetricEmbeddingProvider::organization);
    EXPECT_EQ(copy.model, "chat-model");  // the rest of the copy is the runner's own

    // The endpoint alone does not manage the provider; the user's choice is written.
    Panel urlOnly;
    urlOnly.preferences.force("metricEmbeddingURL", "http://gateway:8080/v1/embeddings");
    PrometheusIndexModel& second = urlOnly.make();
    EXPECT_TRUE(urlOnly.look().providerPopup.enabled);
    second.chooseProvider(MetricEmbeddingProvider::off);
    second.checkStatus();
    EXPECT_EQ(urlOnly.preferences.userValue("metricEmbeddingProvider"), QJsonValue("off"));
    EXPECT_EQ(urlOnly.settings->current.metricEmbeddingProvider, "off");
}

TEST(PrometheusIndexModel, APanelGoneMidBuildTakesNoLateCall) {
    Panel panel;
    panel.preferences.setValue("metricEmbeddingProvider", "builtin");
    panel.make().build();
    panel.model.reset();
    const auto engine = panel.runs->start(0);
    panel.runs->emitLine(0, R"({"type":"progress","stage":"targets","done":3,"of":12})");
    panel.finish(0, builtStatus);
    EXPECT_EQ(engine->terminations, 0);  // the engine runs on; only the panel is gone
}

}  // namespace
}  // namespace quenmar::test
