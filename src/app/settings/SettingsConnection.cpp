// Test & Load Models: the form validated as Save validates it, the endpoint checked by the engine, its model
// list downloaded (for Ollama also the models in memory) and the Model box filled. Every run carries an
// identifier; only the run whose identifier is still the controller's may report or touch a control. A
// superseded run is never stopped: it ends silently at its next check.

#include "app/config/APIKeyStoring.h"
#include "app/config/ModelDiscovery.h"
#include "app/config/ModelDiscoveryFetch.h"
#include "app/settings/SettingsTexts.h"
#include "app/settings/SettingsWindowController.h"
#include "app/ui/StatusText.h"
#include "common/DeliverOn.h"
#include "common/HelperProgram.h"
#include "common/UrlOrigin.h"

#include <QSet>
#include <QThreadPool>

namespace quenmar {
namespace {

using enum SettingsControl;

// The controls held while a test runs besides the switches of the settings table, the test button last.
constexpr SettingsControl kInProgressSet[] = {
    providerPopup,  endpointField,          modelField,
    timeoutField,   temperatureField,       hotKeyPopup,
    apiKeyField,    workspaceIDField,       launchAtLoginCheckbox,
    notifyCheckbox, notifyQuestionCheckbox, saveButton,
    testButton,
};

// Trims first, as the key field and the Model box are trimmed, so that a stray space around the
// address does not change the comparison in testConnection.
UrlOrigin originOf(const QString& endpoint) {
    return UrlOrigin::of(QUrl(endpoint.trimmed()));
}

// Sorts a failure by how it is shown. A 404 or 405 means the server answered but offers no model
// list, and an empty list is an answer too, so both appear as plain status. Everything else, a 401
// or 500 for instance, is shown as a failure behind the connection-failed text.
ui::StatusText discoveryFailure(const ModelDiscoveryError& error) {
    if (error.kind() == ModelDiscoveryError::Case::unsuccessfulResponse &&
        (error.status() == 404 || error.status() == 405))
        return {SettingsTexts::noModelList};
    if (error.kind() == ModelDiscoveryError::Case::noModels) return {error.message()};
    return ui::StatusText::failure(SettingsTexts::connectionFailed + error.message());
}

}  // namespace

// What one test carries from step to step. The callbacks share it, so it lives until the last of
// them is gone, even after a newer run has taken over. The configuration and key are copies taken
// at the start: later edits of the form do not reach a run under way.
struct SettingsWindowController::ConnectionRun {
    QUuid id;
    AppConfiguration configuration;
    // Empty when the configuration does not authenticate with a key.
    std::optional<QString> key;
    // The downloaded list, kept here while the models in memory are asked for.
    QStringList names;
};

// Holds or frees the form's controls in one pass. Freeing enables them without regard to their own
// conditions, so the controls that have some are set again afterwards; that order matters.
void SettingsWindowController::setConnectionTestInProgress(bool inProgress) {
    const auto hold = [&](SettingsControl which) {
        // Save stays held while the keyring still answers for an earlier Save.
        const bool held = inProgress || (which == saveButton && saving_);
        update(which, [&](SettingsControlState& state) { state.look.enabled = !held; });
    };
    for (const auto& [row, which] : switchControls()) {
        if (row->heldWhileTesting) hold(which);
    }
    for (SettingsControl which : kInProgressSet) hold(which);
    if (inProgress) return;
    // The loop above has just enabled this checkbox, whether or not launching at login is possible
    // here.
    const bool canLaunchAtLogin = setup_.loginItemManager->canEnableAtLogin();
    update(launchAtLoginCheckbox,
           [&](SettingsControlState& state) { state.look.enabled = canLaunchAtLogin; });
    refreshProviderControls();
}

// Ends whatever is under way, without asking which run is current. With both identifiers gone, a
// pending key lookup and a pending run each find themselves superseded at their next check, and
// the controls are free at once.
void SettingsWindowController::endConnectionTest() {
    connectionTestID_.reset();
    // Without this, a keyring answer arriving later would still start a run.
    keyLookupID_.reset();
    setConnectionTestInProgress(false);
}

// False for every run once the identifier has been reset, not only when another run has replaced
// it.
bool SettingsWindowController::isCurrent(const QUuid& id) const {
    return connectionTestID_ == id;
}

// Gives the reason twice, as the test's result and at the control concerned. No run exists yet
// when this is called, so there is nothing to finish.
void SettingsWindowController::refuseTest(std::optional<SettingsControl> which, const QString& reason) {
    showTestResult(ui::StatusText::failure(reason));
    mark(which, reason);
}

// Works through the refusals in order (CA file, form, key) before any run gets an identifier or
// the form is held. The key comes from one of three places: none needed, typed in the field, or
// stored in the keyring; the last answers later, the others start the run directly.
void SettingsWindowController::testConnection() {
    using namespace SettingsTexts;
    clearMark();
    // The engine's check reads the CA file: an unusable path goes nowhere.
    if (const std::optional<AppConfigurationError> unusable = storeTrustedCA()) {
        refuseTest(trustedCAField, unusable->message());
        return;
    }
    // An empty Model box does not stop the test, which is what fills that box: the provider's
    // default model is handed to the validation instead.
    std::optional<QString> model;
    if (control(modelField).text.trimmed().isEmpty()) model = defaultModel(selectedProvider());
    const AppConfiguration::Validation validation = enteredConfiguration(model);
    if (const auto* error = std::get_if<AppConfigurationError>(&validation)) {
        refuseTest(refusedControl(*error), error->message());
        return;
    }
    const AppConfiguration configuration = std::get<AppConfiguration>(validation);
    if (!configuration.authenticateWithAPIKey) {
        startConnectionRun(configuration, std::nullopt);
        return;
    }
    // A typed key wins over a stored one and is not bound to a known origin, since the user
    // entered it together with this endpoint.
    if (const QString typed = control(apiKeyField).text.trimmed(); !typed.isEmpty()) {
        startConnectionRun(configuration, typed);
        return;
    }
    // A stored key goes only where it was saved for: the saved endpoint of the saved provider, or the
    // provider's own default endpoint. Anywhere else the user types it.
    const AppConfiguration saved = setup_.configurationStore->load();
    // Origins are compared, not whole addresses: a saved endpoint that differs only in its path
    // still matches.
    const UrlOrigin target = originOf(configuration.ollamaURL);
    const bool savedOrigin = saved.provider == configuration.provider && originOf(saved.ollamaURL) == target;
    const bool defaultOrigin = originOf(defaultEndpoint(configuration.provider)) == target;
    // Validity is asked first, so that two unusable addresses that happen to compare equal do not
    // release the key.
    if (!target.isValid() || (!savedOrigin && !defaultOrigin)) {
        refuseTest(apiKeyField, typeKeyToTest);
        return;
    }
    if (!setup_.apiKeyStore) {
        refuseTest(apiKeyField, APIKeyStoreError::missing().message());
        return;
    }
    // The keyring may wait for an unlock prompt: off the main thread, the test button held meanwhile.
    const QUuid lookup = QUuid::createUuid();
    // Names this lookup, since the run has no identifier until the key is there. A newer lookup
    // overwrites it, and the older answer is then dropped.
    keyLookupID_ = lookup;
    update(testButton, [](SettingsControlState& state) { state.look.enabled = false; });
    // The stored key, or why there is none.
    auto done = deliverOn(this, [this, lookup, configuration](std::optional<QString> key, QString failure) {
        // A dropped answer leaves the test button alone too: whoever replaced or reset the
        // identifier now decides its state.
        if (keyLookupID_ != lookup) return;
        keyLookupID_.reset();
        // Freed before the outcome is looked at, so that a refusal leaves the button usable; a run
        // that starts holds it again.
        update(testButton, [](SettingsControlState& state) { state.look.enabled = true; });
        if (!key) {
            refuseTest(apiKeyField, failure);
            return;
        }
        startConnectionRun(configuration, key);
    });
    // The worker works on its own copies and reaches the controller only through `done`, which it
    // calls once on each of the three paths.
    QThreadPool::globalInstance()->start(
        [store = setup_.apiKeyStore, provider = configuration.provider, done]() mutable {
            const auto loaded = store->load(provider);
            if (!loaded) {
                done(std::nullopt, loaded.error().message());
            } else if (!loaded.value()) {
                // The keyring answered but holds no key for this provider: reported as missing,
                // not as a failed read.
                done(std::nullopt, APIKeyStoreError::missing().message());
            } else {
                done(loaded.value(), QString());
            }
        });
}

void SettingsWindowController::startConnectionRun(const AppConfiguration& configuration,
                                                  const std::optional<QString>& key) {
    // Each callback below holds this pointer, which keeps the run alive across the waits.
    auto run = std::make_shared<ConnectionRun>(ConnectionRun{QUuid::createUuid(), configuration, key, {}});
    // Must be set before anything is reported: reportDiscoveryFailure and finishConnectionRun do
    // nothing for a run that is not current, and the controls would stay held.
    connectionTestID_ = run->id;
    setConnectionTestInProgress(true);
    showTestResult({forcedInStore(QStringLiteral("model")) ? SettingsTexts::connecting
                                                           : SettingsTexts::connectingAndLoading});

    const auto listURL = ModelDiscovery::endpoint(configuration);
    if (!listURL) {
        reportDiscoveryFailure(*run, listURL.error());
        finishConnectionRun(*run);
        return;
    }
    // Without a check the run goes straight on to the download, just as when the check gives no
    // answer.
    if (!setup_.checkEndpoint) {
        continueAfterCheck(run, std::nullopt);
        return;
    }
    setup_.checkEndpoint(listURL.value().toString(), configuration.timeoutMilliseconds,
                         deliverOn(this, [this, run](std::optional<EndpointReachability> reachability) {
                             continueAfterCheck(run, reachability);
                         }));
}

void SettingsWindowController::continueAfterCheck(const std::shared_ptr<ConnectionRun>& run,
                                                  const std::optional<EndpointReachability>& reachability) {
    if (!isCurrent(run->id)) return;
    // Only a trust failure ends the run here. With any other result the download is still tried
    // and reports its own error.
    if (reachability && reachability->isTrustFailure()) {
        showTestResult(ui::StatusText::failure(SettingsTexts::trustFailure));
        finishConnectionRun(*run);
        return;
    }
    auto request = ModelDiscovery::request(run->configuration, run->key);
    if (!request) {
        if (const auto* discovery = std::get_if<ModelDiscoveryError>(&request.error())) {
            reportDiscoveryFailure(*run, *discovery);
        } else {
            showTestResult(
                ui::StatusText::failure(SettingsTexts::connectionFailed + message(request.error())));
        }
        finishConnectionRun(*run);
        return;
    }
    ModelDiscoveryFetch::fetch(
        modelListProgram(), request.value(), run->configuration.provider, this,
        [this, run](Result<QStringList, ModelListFetchError> names) {
            // Asked again after each wait, because the test may have been ended or replaced
            // meanwhile.
            if (!isCurrent(run->id)) return;
            if (!names) {
                if (names.error().discovery) {
                    reportDiscoveryFailure(*run, *names.error().discovery);
                } else {
                    showTestResult(ui::StatusText::failure(SettingsTexts::connectionFailed +
                                                           names.error().transferFailure));
                }
                finishConnectionRun(*run);
                return;
            }
            run->names = names.value();
            loadedModels(*run, [this, run](LoadedModels loaded) {
                if (!isCurrent(run->id)) return;
                showModels(*run, loaded);
                finishConnectionRun(*run);
            });
        });
}

// Calls `done` once, either before returning (no address, no request, nothing to ask) or when the
// download ends. `run` is read only before returning, so the reference need not outlive the call.
void SettingsWindowController::loadedModels(const ConnectionRun& run,
                                            std::function<void(LoadedModels)> done) {
    const auto running = ModelDiscovery::runningEndpoint(run.configuration);
    if (!running) return done(LoadedModels{LoadedModels::failed, {}, running.error().message()});
    if (!running.value()) return done(LoadedModels{LoadedModels::notApplicable, {}, {}});
    auto request = ModelDiscovery::request(run.configuration, run.key);
    if (!request) return done(LoadedModels{LoadedModels::failed, {}, message(request.error())});
    // The same request as for the model list, key included; only the address changes.
    ModelDiscoveryRequest ps = request.value();
    ps.url = *running.value();
    ModelDiscoveryFetch::fetch(
        modelListProgram(), ps, run.configuration.provider, this,
        [done](Result<QStringList, ModelListFetchError> names) {
            if (names) {
                const QStringList& list = names.value();
                done(LoadedModels{LoadedModels::loaded, {list.begin(), list.end()}, {}});
            } else if (names.error().discovery &&
                       names.error().discovery->kind() == ModelDiscoveryError::Case::noModels) {
                // Here an empty list is a valid answer, namely that nothing is in memory, whereas
                // for the model list it ends the run.
                done(LoadedModels{LoadedModels::loaded, {}, {}});
            } else {
                done(LoadedModels{LoadedModels::failed, {}, names.error().message()});
            }
        });
}

// Fills the Model box and words the result. A failed memory query or a forced model leaves the box
// as it was.
void SettingsWindowController::showModels(const ConnectionRun& run, const LoadedModels& loaded) {
    using namespace SettingsTexts;
    if (loaded.kind == LoadedModels::failed) {
        showTestResult(ui::StatusText::failure(inMemoryUnreadable + loaded.message));
        return;
    }
    QStringList list = run.names;
    const bool inMemory = loaded.kind == LoadedModels::loaded;
    if (inMemory) {
        // Keeps the order of the downloaded list: with a, b, c downloaded and c, a in memory, the
        // box offers a, c.
        list.removeIf([&](const QString& name) { return !loaded.names.contains(name); });
    }
    const QString current = control(modelField).text.trimmed();
    if (forcedInStore(QStringLiteral("model"))) {
        if (list.contains(current)) {
            showTestResult({forcedModelAvailable.arg(current)});
        } else {
            showTestResult(ui::StatusText::failure(forcedModelMissing.arg(current)));
        }
        return;
    }
    // The text is left alone here, so when nothing is in memory the box loses its choices but
    // keeps what was typed.
    update(modelField, [&](SettingsControlState& state) {
        state.items.clear();
        for (const QString& name : list) state.items.append({name, name});
        state.selected = -1;
    });
    if (inMemory && list.isEmpty()) {
        showTestResult({nothingInMemory});
        return;
    }
    if (list.isEmpty()) return;
    const QString suffix = inMemory ? inMemorySuffix : QString();
    const QString count = QString::number(list.size()) +
                          (list.size() == 1 ? QStringLiteral(" model") : QStringLiteral(" models"));
    // With a, b, c in the list, a current b gives 1 and stays selected; a current z gives -1,
    // which becomes 0 below and selects a. The list is not empty at this point, so index 0 exists.
    const int found = current.isEmpty() ? -1 : int(list.indexOf(current));
    update(modelField, [&](SettingsControlState& state) {
        state.selected = std::max(found, 0);
        state.text = list.at(state.selected);
    });
    if (found >= 0) {
        showTestResult({loadedAvailable.arg(count, current) + suffix});
    } else if (!current.isEmpty()) {
        showTestResult({loadedNotAvailable.arg(count, current, list.first()) + suffix});
    } else {
        showTestResult({loadedSelected.arg(count, list.first()) + suffix});
    }
}

// Only reports; the caller still has to finish the run.
void SettingsWindowController::reportDiscoveryFailure(const ConnectionRun& run,
                                                      const ModelDiscoveryError& error) {
    if (!isCurrent(run.id)) return;
    showTestResult(discoveryFailure(error));
}

// A superseded run must not free controls that a newer one holds, hence the check before the
// release.
void SettingsWindowController::finishConnectionRun(const ConnectionRun& run) {
    if (!isCurrent(run.id)) return;
    connectionTestID_.reset();
    setConnectionTestInProgress(false);
}

// A program named in the setup takes precedence over the helper's usual path.
QString SettingsWindowController::modelListProgram() const {
    if (!setup_.modelListProgram.isEmpty()) return setup_.modelListProgram;
    return HelperProgram::path(ModelDiscoveryFetch::kProgram);
}

}  // namespace quenmar
