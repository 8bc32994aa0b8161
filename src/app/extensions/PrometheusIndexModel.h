#pragma once

// The "Semantic index" panel of the Prometheus page, without widgets: the metric-embedding settings it
// edits (provider, endpoint, model, key), the index commands it runs for the page's connection (build,
// refresh, status, clear, stop), every control's state and the report line with its tone. The view forwards
// the user's edits and actions and draws `look()` after each `changed()`.
//
// Settings are written only when a build or a status check starts. Engine results come back through the
// event loop and are dropped once the model is gone. A run's progress shows only its latest line, at most
// about ten times a second, however fast the engine prints. Main thread only.

#include "app/config/AppConfigurationStore.h"
#include "app/config/MetricEmbeddingProvider.h"
#include "app/engine/ExtensionRuns.h"
#include "app/ui/ControlLook.h"
#include "app/ui/StatusText.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace quenmar {

class EmbeddingKeyStoring;
class EngineSettings;
class RunningEngine;
namespace platform {
class Preferences;
}
namespace ui {
class Dialogs;
}

// What the panel's controls show after a pass of `updateEnabled()`.
struct PrometheusIndexLook {
    MetricEmbeddingProvider provider = MetricEmbeddingProvider::builtin;
    QString providerNote;
    QString endpoint;
    QString model;
    QString key;
    QString keyPlaceholder;
    bool usesModelKey = false;
    QString technology;
    bool staleOnly = true;

    // Every control is disabled until the first pass. A tool tip is the administrator's note, or empty
    // for the control's own.
    ui::ControlLook providerPopup{true, false};
    ui::ControlLook endpointField{true, false};
    ui::ControlLook modelField{true, false};
    ui::ControlLook keyField{true, false};
    ui::ControlLook usesModelKeyBox{true, false};
    ui::ControlLook turnOn{true, false};
    ui::ControlLook build{true, false};
    ui::ControlLook stop{true, false};
    ui::ControlLook status{true, false};
    ui::ControlLook clear{true, false};
    ui::ControlLook technologyField{true, false};
    ui::ControlLook refresh{true, false};
    ui::ControlLook staleOnlyBox{true, false};

    bool spinning = false;
    ui::StatusText report;

    bool operator==(const PrometheusIndexLook&) const = default;
};

class PrometheusIndexModel final : public QObject {
    Q_OBJECT

public:
    // The services the panel works with; the preferences and the dialogs outlive it.
    struct Services {
        std::shared_ptr<ExtensionRuns> runs;
        // The runner's settings copy, from which it builds the engine's environment; may be null (nothing
        // to keep in step).
        std::shared_ptr<EngineSettings> settings;
        // The runner's store of the embedding service's key; may be null (no key is ever saved).
        std::shared_ptr<EmbeddingKeyStoring> keys;
        platform::Preferences& preferences;
        ui::Dialogs& dialogs;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QLocale locale = QLocale();
    };

    // Fixed texts the view shows.
    static inline const QString title = QStringLiteral("Semantic index");
    static inline const QString help = QStringLiteral(
        "Optional. Finds a metric by meaning when a question and a metric name share no words, such as "
        "\"failover\" and patroni_primary. With the built-in model the vectors are made on this computer and "
        "nothing is sent. With an organization service, metric names, help text and job and target names are "
        "sent to it, never values. Without it everything else works: Refresh technology maps the jobs you "
        "name.");
    static inline const QString managed = QStringLiteral("Managed by your administrator");
    static inline const QString stoppedText =
        QStringLiteral("Stopped. What was finished before the stop is kept; run it again to continue.");

    explicit PrometheusIndexModel(Services services, QObject* parent = nullptr);
    ~PrometheusIndexModel() override;

    const PrometheusIndexLook& look() const { return look_; }
    const std::optional<QString>& connectionName() const { return connectionName_; }

    // Called by the page after each applied list read and row selection.
    void setConnectionName(std::optional<QString> name);
    // Works out every control's state from the fields and the settings.
    void updateEnabled();

    // The user's edits.
    void chooseProvider(MetricEmbeddingProvider provider);
    void turnOnBuiltIn();
    void setUsesModelKey(bool on);
    void editEndpoint(const QString& text);
    void editModel(const QString& text);
    void editKey(const QString& text);
    void editTechnology(const QString& text);
    void setStaleOnly(bool on);

    // The actions.
    void build();
    void refreshTechnology();
    void checkStatus();
    void clear();
    void stop();

    // "prom", "index-refresh", name, "--jobs", words, ["--stale"], "--json".
    static QStringList refreshArguments(const QString& name, const QString& words, bool staleOnly);

    // The least time between two progress lines shown.
    static constexpr int progressInterval = 100;  // ms

signals:
    void changed();

private:
    bool isConnected() const;
    bool providerIsManaged() const;
    bool builtInNotTurnedOn() const;
    bool embeddingIsConfigured() const;
    QString keyPlaceholder() const;
    QString providerNote() const;
    // False, with the refusal in red on the report line, when the settings or the key were not stored: the
    // run that asked for them does not start on the old ones.
    bool applyEmbeddingSettings();
    bool applyKey();
    void show(ui::StatusText report);
    void begin();
    void stream(const QStringList& arguments, const QString& verb);
    void runOnce(const QStringList& arguments, const QString& verb);
    void finish(const Result<QString, ExtensionRunError>& result, const QString& verb);
    struct ProgressMailbox;
    void takeProgress(const std::shared_ptr<ProgressMailbox>& mailbox);
    void showHeldProgress();

    Services services_;
    AppConfigurationStore store_;
    PrometheusIndexLook look_;
    std::optional<QString> connectionName_;
    bool keyIsSaved_ = false;
    bool keyStateKnown_ = false;  // set by a save or removal here, after which the first look is stale
    bool providerChosenHere_ = false;
    bool working_ = false;
    bool stopRequested_ = false;
    std::shared_ptr<RunningEngine> runningProcess_;
    // The running stream's latest progress, waiting for its turn to be shown.
    std::shared_ptr<ProgressMailbox> progressMailbox_;
    std::optional<QString> heldProgress_;
    QElapsedTimer progressShown_;
    QTimer progressTimer_;
};

}  // namespace quenmar
