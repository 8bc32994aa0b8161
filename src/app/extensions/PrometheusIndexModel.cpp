/*
 * Runs the engine's index commands (build, refresh, status, clear) for one named connection and
 * keeps everything the page shows in look_. Edits are written to look_, updateEnabled() works out
 * from it what is usable, and changed() tells the page. A run starts with begin(), goes through
 * stream() or runOnce() and ends in finish(), with working_ keeping a second run out meanwhile.
 * Streamed progress crosses from the runner's thread through a mailbox and is shown at a limited
 * rate. Building and checking the status save the embedding settings first.
 */
#include "app/extensions/PrometheusIndexModel.h"

#include "app/config/EmbeddingKeyStoring.h"
#include "app/config/TypedValues.h"
#include "app/engine/EngineSettings.h"
#include "app/engine/RunningEngine.h"
#include "app/extensions/IndexReport.h"
#include "app/ui/Dialogs.h"
#include "common/DeliverOn.h"
#include "common/RawValues.h"
#include "platform/Preferences.h"

#include <QThreadPool>

#include <mutex>
#include <utility>

namespace quenmar {

namespace {

// The first three names are used here only to ask whether the administrator has forced a value;
// the last is also read and written directly.
const QString urlKey = QStringLiteral("metricEmbeddingURL");
const QString modelKey = QStringLiteral("metricEmbeddingModel");
const QString providerKey = QStringLiteral("metricEmbeddingProvider");
const QString usesModelKeyKey = QStringLiteral("metricEmbeddingUsesModelKey");

}  // namespace

// The latest progress line of one streamed run, handed from the runner's thread to the main thread: a line
// that comes while another waits replaces it, so a flood costs one waiting line and one queued call, not
// one of each per line.
struct PrometheusIndexModel::ProgressMailbox {
    std::mutex mutex;
    // Empty means that no wake-up is waiting. Whoever fills it from empty must queue one, and
    // takeProgress() empties it again.
    std::optional<IndexProgress> latest;
};

// The store is built from the member services_, since the parameter has been moved from by then;
// services_ therefore has to be declared before store_.
PrometheusIndexModel::PrometheusIndexModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), store_(services_.preferences, services_.environment) {
    progressTimer_.setSingleShot(true);
    // A coarse timer may fire early, and a line would then come sooner than the interval allows.
    progressTimer_.setTimerType(Qt::PreciseTimer);
    connect(&progressTimer_, &QTimer::timeout, this, &PrometheusIndexModel::showHeldProgress);
    const AppConfiguration loaded = store_.load();
    look_.endpoint = loaded.metricEmbeddingURL;
    look_.model = loaded.metricEmbeddingModel;
    // No saved provider is shown as the built-in one. That it was not actually chosen is found
    // again by builtInNotTurnedOn().
    look_.provider = loaded.explicitMetricEmbeddingProvider().value_or(MetricEmbeddingProvider::builtin);
    look_.usesModelKey = services_.preferences.boolValue(usesModelKeyKey).value_or(false);
    updateEnabled();
    // Whether a key is stored is looked up off the main thread: the keyring may take its time, and the page
    // does not wait for it. A key that cannot be read counts as none (the next save replaces it), and a key
    // saved here meanwhile knows better than the look.
    if (services_.keys) {
        // The task holds its own copy of keys and reaches the model only through deliver, so no
        // member is touched from the pool's thread.
        QThreadPool::globalInstance()->start(
            [keys = services_.keys, deliver = deliverOn(this, [this](bool stored) {
                                        if (keyStateKnown_) return;
                                        keyIsSaved_ = stored;
                                        updateEnabled();
                                    })] {
                const auto key = keys->load();
                // Three tests in turn: the read worked, a key was found, and it is not empty.
                deliver(key.has_value() && key.value() && !key.value()->isEmpty());
            });
    }
}

PrometheusIndexModel::~PrometheusIndexModel() = default;

void PrometheusIndexModel::setConnectionName(std::optional<QString> name) {
    connectionName_ = std::move(name);
}

// Means only that a connection is named; no server is asked.
bool PrometheusIndexModel::isConnected() const {
    return connectionName_ && !connectionName_->isEmpty();
}

bool PrometheusIndexModel::providerIsManaged() const {
    const platform::Preferences& p = services_.preferences;
    // Forcing both the endpoint and the model settles the provider as well. Forcing just one of
    // them does not, and the popup stays usable.
    return p.objectIsForced(providerKey) || (p.objectIsForced(urlKey) && p.objectIsForced(modelKey));
}

// True while the built-in provider is merely the default: nobody picked it on this page, no
// administrator set it and none is saved. The store is loaded last, only when the cheaper tests
// have passed.
bool PrometheusIndexModel::builtInNotTurnedOn() const {
    return !providerChosenHere_ && !providerIsManaged() &&
           look_.provider == MetricEmbeddingProvider::builtin &&
           !store_.load().explicitMetricEmbeddingProvider();
}

bool PrometheusIndexModel::embeddingIsConfigured() const {
    switch (look_.provider) {
        case MetricEmbeddingProvider::off:
            return false;
        case MetricEmbeddingProvider::builtin:
            return !builtInNotTurnedOn();
        case MetricEmbeddingProvider::organization:
            // Blanks count as empty here because applyEmbeddingSettings() trims both values before
            // saving them.
            return !look_.endpoint.trimmed().isEmpty() && !look_.model.trimmed().isEmpty();
    }
    // Reached only by a value that is none of the enumerators.
    return false;
}

QString PrometheusIndexModel::keyPlaceholder() const {
    if (look_.usesModelKey) return QStringLiteral("the model's API key is used");
    // The space works because applyKey() tells an untouched field from one that is empty after
    // trimming, and removes the key for the latter.
    if (keyIsSaved_) return QStringLiteral("saved \u2014 type to replace, clear with a space");
    return QStringLiteral("optional: for a gateway such as LiteLLM");
}

QString PrometheusIndexModel::providerNote() const {
    switch (look_.provider) {
        case MetricEmbeddingProvider::off:
            return QStringLiteral("No semantic index: metrics are matched by shared words.");
        case MetricEmbeddingProvider::organization:
            return QStringLiteral(
                "Sends metric names, help text and job and target names to the service below.");
        case MetricEmbeddingProvider::builtin:
            break;
    }
    if (builtInNotTurnedOn()) {
        return QStringLiteral(
            "The default. Not turned on: nothing is built, embedded or sent until you turn it on. It uses "
            "the "
            "model that ships with Quenmar, on this computer.");
    }
    return QStringLiteral(
        "Uses the model that ships with Quenmar, on this computer. Nothing is sent anywhere.");
}

// Recomputes every control's state from look_, working_, the run and the forced preferences, then
// emits changed(). Call it after changing any of these, or the page keeps showing the old state.
void PrometheusIndexModel::updateEnabled() {
    const platform::Preferences& p = services_.preferences;
    const bool idle = !working_;
    const bool connected = isConnected();
    const bool organization = look_.provider == MetricEmbeddingProvider::organization;
    const bool managedProvider = providerIsManaged();
    PrometheusIndexLook& l = look_;

    l.build.enabled = connected && idle && embeddingIsConfigured();
    l.turnOn.shown = builtInNotTurnedOn();
    l.turnOn.enabled = idle;
    l.providerPopup.enabled = idle && !managedProvider;
    l.providerPopup.toolTip = managedProvider ? managed : QString();
    l.providerNote = providerNote();
    // Stays off between begin() and the arrival of the engine's handle, as there is nothing to
    // terminate yet, and goes off again once a stop was asked for.
    l.stop.enabled = working_ && runningProcess_ && !stopRequested_;
    l.status.enabled = l.clear.enabled = l.refresh.enabled = connected && idle;
    l.technologyField.enabled = l.staleOnlyBox.enabled = idle;
    l.endpointField.enabled = organization && idle && !p.objectIsForced(urlKey);
    l.modelField.enabled = organization && idle && !p.objectIsForced(modelKey);
    l.usesModelKeyBox.enabled = organization && idle && !p.objectIsForced(usesModelKeyKey);
    l.keyField.enabled = organization && idle && !l.usesModelKey;
    // Once given, the administrator's note stays on the field.
    if (!l.endpointField.enabled && idle && p.objectIsForced(urlKey)) l.endpointField.toolTip = managed;
    if (!l.modelField.enabled && idle && p.objectIsForced(modelKey)) l.modelField.toolTip = managed;
    l.keyPlaceholder = keyPlaceholder();
    emit changed();
}

void PrometheusIndexModel::chooseProvider(MetricEmbeddingProvider provider) {
    look_.provider = provider;
    // Makes the choice count even when it is the built-in default. Nothing is saved yet;
    // applyEmbeddingSettings() does that at the next build or status check.
    providerChosenHere_ = true;
    updateEnabled();
}

// Leaves look_.provider alone: the button is shown only while the built-in provider is already the
// one selected.
void PrometheusIndexModel::turnOnBuiltIn() {
    providerChosenHere_ = true;
    updateEnabled();
}

void PrometheusIndexModel::setUsesModelKey(bool on) {
    look_.usesModelKey = on;
    updateEnabled();
}

void PrometheusIndexModel::editEndpoint(const QString& text) {
    look_.endpoint = text;
    // The endpoint decides whether the organization's service counts as configured, so Build may
    // change with each edit. editKey() and editTechnology() skip this because no control depends
    // on their text.
    updateEnabled();
}

void PrometheusIndexModel::editModel(const QString& text) {
    look_.model = text;
    updateEnabled();
}

void PrometheusIndexModel::editKey(const QString& text) {
    look_.key = text;
}

void PrometheusIndexModel::editTechnology(const QString& text) {
    look_.technology = text;
}

void PrometheusIndexModel::setStaleOnly(bool on) {
    look_.staleOnly = on;
}

// Saves the page's settings, then the key, then updates the runner's copy. False means that a
// message is already on show and the caller must not start its run.
bool PrometheusIndexModel::applyEmbeddingSettings() {
    const platform::Preferences& p = services_.preferences;
    // A forced endpoint or model stays the administrator's, whatever the field holds.
    AppConfiguration settings = store_.load();
    const AppConfiguration fresh = settings;
    if (!p.objectIsForced(urlKey)) settings.metricEmbeddingURL = look_.endpoint.trimmed();
    if (!p.objectIsForced(modelKey)) settings.metricEmbeddingModel = look_.model.trimmed();

    const std::optional<MetricEmbeddingProvider> explicitProvider = fresh.explicitMetricEmbeddingProvider();
    bool setProvider = false;
    if (providerIsManaged()) {
        setProvider = false;
    } else if (providerChosenHere_) {
        // An unset saved provider differs from every value, so with nothing saved a deliberate
        // choice of the built-in one is written.
        setProvider = explicitProvider != look_.provider;
    } else {
        // Here unset counts as built-in, so with nothing saved and nothing chosen the default is
        // not written and the user is not opted in unasked.
        setProvider = look_.provider != explicitProvider.value_or(MetricEmbeddingProvider::builtin);
    }
    if (setProvider) settings.metricEmbeddingProvider = rawValue(look_.provider);
    if (auto refused = store_.saveMetricEmbedding(settings)) {
        show({refused->message(), ui::Tone::red});
        return false;
    }

    if (!p.objectIsForced(usesModelKeyKey))
        services_.preferences.setValue(usesModelKeyKey, look_.usesModelKey);
    // The key field matters only to the organization's service. A key that fails to save does not
    // return at once: the settings are stored by now, and the runner still has to receive them.
    const bool keyStored = look_.provider != MetricEmbeddingProvider::organization || applyKey();

    // Only the three fields change in the runner's copy; the rest stays as the runner validated it.
    if (!services_.settings) return keyStored;
    // Read back instead of taken from look_, so the runner gets what the store now holds, forced
    // values included.
    const AppConfiguration saved = store_.load();
    AppConfiguration copy = services_.settings->configuration();
    copy.metricEmbeddingURL = saved.metricEmbeddingURL;
    copy.metricEmbeddingModel = saved.metricEmbeddingModel;
    copy.metricEmbeddingProvider = saved.metricEmbeddingProvider;
    services_.settings->setConfiguration(std::move(copy));
    return keyStored;
}

bool PrometheusIndexModel::applyKey() {
    // An untouched field leaves the stored key as it is and counts as success.
    if (look_.key.isEmpty() || !services_.keys) return true;
    const QString key = look_.key.trimmed();
    // A field holding only blanks trims to nothing and removes the key; " abc " is saved as "abc".
    const Result<void, APIKeyStoreError> done =
        key.isEmpty() ? services_.keys->remove() : services_.keys->save(key);
    if (!done) {
        show({done.error().message(), ui::Tone::red});
        return false;
    }
    keyIsSaved_ = !key.isEmpty();
    // From here on the constructor's slower lookup, if it has yet to answer, is ignored.
    keyStateKnown_ = true;
    // With the field empty, the next build or status check does not store the key again, and the
    // placeholder tells that one is saved.
    look_.key.clear();
    updateEnabled();
    return true;
}

void PrometheusIndexModel::show(ui::StatusText report) {
    look_.report = std::move(report);
    emit changed();
}

// Marks the page busy until finish() runs. Each call must be followed by a stream() or runOnce(),
// or the controls stay disabled.
void PrometheusIndexModel::begin() {
    working_ = true;
    look_.spinning = true;
    updateEnabled();
}

void PrometheusIndexModel::build() {
    // Saving comes last in the condition, so nothing is written when the build would not start
    // anyway.
    if (!isConnected() || !embeddingIsConfigured() || working_ || !applyEmbeddingSettings()) return;
    begin();
    show({QStringLiteral("Reading metric definitions\u2026"), ui::Tone::secondary});
    stream(
        {QStringLiteral("prom"), QStringLiteral("index-build"), *connectionName_, QStringLiteral("--json")},
        QStringLiteral("Indexed"));
}

// Works with the settings as they were last saved; unlike build() and checkStatus(), it does not
// apply the page's edits first.
void PrometheusIndexModel::refreshTechnology() {
    const QString words = look_.technology.trimmed();
    if (!isConnected() || words.isEmpty() || working_) return;
    // One operand of the engine's command line, read as it is seen.
    if (auto refused = typed_values::wordProblem(QStringLiteral("The refresh technology"), words,
                                                 QStringLiteral("the token field"))) {
        show({*refused, ui::Tone::red});
        return;
    }
    begin();
    show({QStringLiteral("Refreshing jobs matching \"") + words + QStringLiteral("\"\u2026"),
          ui::Tone::secondary});
    stream(refreshArguments(*connectionName_, words, look_.staleOnly), QStringLiteral("Refreshed"));
}

// For the name "prod", the words "redis" and stale only, this gives: prom index-refresh prod
// --jobs redis --stale --json.
QStringList PrometheusIndexModel::refreshArguments(const QString& name, const QString& words,
                                                   bool staleOnly) {
    QStringList arguments{QStringLiteral("prom"), QStringLiteral("index-refresh"), name,
                          QStringLiteral("--jobs"), words};
    if (staleOnly) arguments << QStringLiteral("--stale");
    arguments << QStringLiteral("--json");
    return arguments;
}

void PrometheusIndexModel::checkStatus() {
    // Does not ask whether embedding is configured, so the status can be read with the provider
    // off as well.
    if (!isConnected() || working_ || !applyEmbeddingSettings()) return;
    begin();
    runOnce(
        {QStringLiteral("prom"), QStringLiteral("index-status"), *connectionName_, QStringLiteral("--json")},
        QStringLiteral("Index"));
}

void PrometheusIndexModel::clear() {
    if (!isConnected() || working_) return;
    const QString name = *connectionName_;
    ui::Alert alert;
    alert.title = QStringLiteral("Clear the index for ") + name + QStringLiteral("?");
    alert.text = QStringLiteral(
        "The stored metric index for this endpoint is deleted. Nothing on the Prometheus server changes, and "
        "it "
        "can be built again.");
    // Clear has to stay first: only the answer 0 goes on to delete.
    alert.buttons = {{QStringLiteral("Clear"), true}, {QStringLiteral("Cancel")}};
    alert.style = ui::AlertStyle::warning;
    if (services_.dialogs.runAlert(alert) != 0) return;
    // The page may have moved on while the alert was up; the answer was about this name.
    if (working_) return;
    begin();
    runOnce({QStringLiteral("prom"), QStringLiteral("index-clear"), name, QStringLiteral("--json")},
            QStringLiteral("Cleared"));
}

// Starts a run that reports as it goes. Each run gets a mailbox of its own, and its identity later
// tells whether a queued wake-up still belongs to the current run.
void PrometheusIndexModel::stream(const QStringList& arguments, const QString& verb) {
    // Start, progress and completion are posted from the runner's one thread in turn, so they arrive in
    // that order; the completion drops whatever progress still waits.
    auto mailbox = progressMailbox_ = std::make_shared<ProgressMailbox>();
    heldProgress_.reset();
    // Makes the first line of the new run appear at once, whatever the previous run showed last.
    progressShown_.invalidate();
    auto wake = deliverOn(this, [this, mailbox] { takeProgress(mailbox); });
    auto progress = [mailbox, wake = std::move(wake)](IndexProgress line) {
        const std::lock_guard lock(mailbox->mutex);
        const bool waiting = mailbox->latest.has_value();
        mailbox->latest = std::move(line);
        // If 50 lines come before the main thread gets to them, the first queues the call, the
        // other 49 only replace the text, and the 50th is shown. The lock is held here, so wake()
        // must queue and not run takeProgress() directly, which locks the same mutex.
        if (!waiting) wake();
    };
    auto started = deliverOn(this, [this](std::shared_ptr<RunningEngine> engine) {
        // Keeps the handle that stop() needs; updateEnabled() then turns the Stop button on.
        runningProcess_ = std::move(engine);
        updateEnabled();
    });
    services_.runs->runExtensionStreaming(
        arguments, std::nullopt, {},
        [progress = std::move(progress)](const QString& line) {
            // Output that is not a progress line is dropped here.
            if (auto decoded = IndexProgress::decode(line)) progress(std::move(*decoded));
        },
        std::move(started),
        deliverOn(this, [this, verb](Result<QString, ExtensionRunError> result) { finish(result, verb); }));
}

void PrometheusIndexModel::takeProgress(const std::shared_ptr<ProgressMailbox>& mailbox) {
    std::optional<IndexProgress> line;
    {
        const std::lock_guard lock(mailbox->mutex);
        // Takes the line and leaves the mailbox empty in one step, so the next line queues a
        // wake-up again. The lock ends before any formatting or display.
        line.swap(mailbox->latest);
    }
    // A line of a run that has ended (or been replaced) is of no interest any more.
    if (!line || mailbox != progressMailbox_) return;
    heldProgress_ = line->sentence(services_.locale);
    // With nothing shown yet in this run, the full interval counts as passed.
    const qint64 since = progressShown_.isValid() ? progressShown_.elapsed() : progressInterval;
    if (since >= progressInterval) {
        showHeldProgress();
    } else if (!progressTimer_.isActive()) {
        // Waits only for the rest: with an interval of 200 ms and 50 ms gone, the timer runs 150
        // ms. Lines that come meanwhile just replace heldProgress_, so the timer shows the newest.
        progressTimer_.start(static_cast<int>(progressInterval - since));
    }
}

void PrometheusIndexModel::showHeldProgress() {
    // Shown now, whether by the timer or at once: a timer still pending would show the next line too soon.
    progressTimer_.stop();
    if (!heldProgress_) return;
    // Emptied as it is read, so a line is shown once and a later timeout with nothing new does
    // nothing.
    const QString sentence = *std::exchange(heldProgress_, std::nullopt);
    progressShown_.start();
    show({sentence, ui::Tone::secondary});
}

// For commands without progress. No engine handle is kept, so Stop stays disabled during such a
// run.
void PrometheusIndexModel::runOnce(const QStringList& arguments, const QString& verb) {
    services_.runs->runExtension(
        arguments, std::nullopt, {}, false,
        deliverOn(this, [this, verb](Result<QString, ExtensionRunError> result) { finish(result, verb); }));
}

void PrometheusIndexModel::stop() {
    if (!runningProcess_ || !runningProcess_->isRunning()) return;
    // Set before terminate(), so that finish() reports a stop and not the failure an ended engine
    // may return. The page stays busy until that completion arrives.
    stopRequested_ = true;
    updateEnabled();
    show({QStringLiteral("Stopping\u2026"), ui::Tone::secondary});
    runningProcess_->terminate();
}

// The common end of both kinds of run: clears the run's state first, so the controls are usable
// again, then shows one closing message.
void PrometheusIndexModel::finish(const Result<QString, ExtensionRunError>& result, const QString& verb) {
    // Copied before the flag is cleared for the next run. A requested stop decides the message
    // even if the run managed to succeed in the meantime.
    const bool stopped = stopRequested_;
    stopRequested_ = false;
    runningProcess_.reset();
    // A wake-up still queued holds the old mailbox, no longer matches this pointer, and so cannot
    // overwrite the closing message.
    progressMailbox_.reset();
    heldProgress_.reset();
    progressTimer_.stop();
    working_ = false;
    look_.spinning = false;
    updateEnabled();
    if (stopped) {
        show({stoppedText, ui::Tone::secondary});
    } else if (!result) {
        show({result.error().message(), ui::Tone::red});
    } else {
        const QString& output = result.value();
        // A run can succeed and still need attention; orange sets that apart from the red of a
        // failure.
        show({IndexReport::sentence(output, verb, services_.locale),
              IndexReport::needsAttention(output) ? ui::Tone::orange : ui::Tone::secondary});
    }
}

}  // namespace quenmar
