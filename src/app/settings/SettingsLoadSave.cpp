// Loading the settings into the General tab on every opening, reading them back, Save and Cancel.

#include "app/assistwindow/core/AssistAccent.h"
#include "app/config/APIKeyStoring.h"
#include "app/config/DiagnosticLog.h"
#include "app/config/PlainAgentStreamSettings.h"
#include "app/config/PlainAgentWebSettings.h"
#include "app/extensions/core/ExtensionsTrustedCA.h"
#include "app/settings/SettingsTexts.h"
#include "app/settings/SettingsWindowController.h"
#include "app/ui/Dialogs.h"
#include "app/ui/WorkNotificationSettings.h"
#include "common/DeliverOn.h"
#include "common/TrimBlanks.h"

#include <QLocale>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace quenmar {
namespace {

// The key field, the key typed for Save and the test: spaces, tabs and line breaks trimmed.
QString trimmedKey(const QString& text) {
    return text.trimmed();
}

// The controls whose values Save reads: those that act at once (the diagnostic log, the accent, the
// Conversations tab's) are not edits that Cancel could throw away.
bool readBySave(SettingsControl which) {
    using enum SettingsControl;
    switch (kind(which)) {
        case SettingsControlKind::checkbox:
        case SettingsControlKind::popup:
        case SettingsControlKind::comboBox:
        case SettingsControlKind::field:
        case SettingsControlKind::secureField:
            return which != diagnosticsCheckbox && which != accentPopup && which != tabsInAskCheckbox &&
                   which != tabsLayoutPopup;
        default:
            return false;
    }
}

bool sameValue(SettingsControl which, const SettingsControlState& a, const SettingsControlState& b) {
    switch (kind(which)) {
        case SettingsControlKind::checkbox:
            return a.on == b.on;
        case SettingsControlKind::popup:
            return a.selected == b.selected;
        default:
            return a.text == b.text;
    }
}

}  // namespace

std::optional<SettingsControl> SettingsWindowController::refusedControl(const AppConfigurationError& error) {
    using enum SettingsControl;
    switch (error.kind()) {
        case AppConfigurationError::invalidEndpoint:
        case AppConfigurationError::localEndpointMustUseHTTP:
        case AppConfigurationError::authenticationRequiresHTTPS:
        case AppConfigurationError::endpointCarriesUserInfo:
            return endpointField;
        case AppConfigurationError::invalidTrustedCA:
            return trustedCAField;
        case AppConfigurationError::invalidModel:
            return modelField;
        case AppConfigurationError::remoteEndpointRequiresOptIn:
            return switchControl(&AppConfiguration::allowRemoteOllama);
        case AppConfigurationError::invalidTimeout:
            return timeoutField;
        case AppConfigurationError::invalidTemperature:
            return temperatureField;
        case AppConfigurationError::invalidContextTokens:
            return contextTokensField;
        case AppConfigurationError::invalidHotKey:
            return hotKeyPopup;
        case AppConfigurationError::cloudProviderRequiresAuthentication:
            return switchControl(&AppConfiguration::authenticateWithAPIKey);
        case AppConfigurationError::invalidAnthropicWorkspaceID:
            return workspaceIDField;
        // Neither has a control in this window (the embedding endpoint is the index panel's).
        case AppConfigurationError::cloudConsentRequired:
        case AppConfigurationError::metricEmbeddingEndpointCarriesUserInfo:
            return std::nullopt;
    }
    return std::nullopt;
}

void SettingsWindowController::refuseSave(std::optional<SettingsControl> which, const QString& reason) {
    showStatus(ui::StatusText::failure(reason));
    mark(which, reason);
}

QString SettingsWindowController::temperatureText(std::optional<double> temperature) {
    if (!temperature) return {};
    QString text = QLocale::c().toString(*temperature, 'g', QLocale::FloatingPointShortest);
    // Whole numbers keep a decimal place, so the field always reads as a fraction ("1.0").
    if (std::isfinite(*temperature) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

void SettingsWindowController::load(const AppConfiguration& configuration) {
    using enum SettingsControl;
    using namespace SettingsTexts;
    // What was refused is replaced by what is stored.
    clearMark();
    const WorkNotificationSettings notifications{&defaults()};
    update(notifyCheckbox, [&](SettingsControlState& state) {
        state.on = notifications.notifies();
        state.look.toolTip = notifyHelp;
    });
    update(notifyQuestionCheckbox, [&](SettingsControlState& state) {
        state.on = notifications.includesQuestion();
        state.look.toolTip = notifyQuestionHelp;
    });
    selectProvider(configuration.provider);
    setText(endpointField, configuration.ollamaURL);
    update(modelField, [&](SettingsControlState& state) {
        state.text = configuration.model;
        state.items.clear();
        state.selected = -1;
    });
    setText(timeoutField, QString::number(configuration.timeoutMilliseconds));
    setText(trustedCAField, ExtensionsTrustedCA::read(defaults()));
    setText(temperatureField, temperatureText(configuration.temperature));
    setText(contextTokensField,
            configuration.contextTokens ? QString::number(*configuration.contextTokens) : QString());

    // An unforced switch gets its own tooltip back: a stale administrator note would be false.
    const auto forcedOr = [this](SettingsControl which, const QString& key, const QString& help) {
        const bool isForced = forced(key);
        update(which, [&](SettingsControlState& state) {
            state.look.enabled = !isForced;
            state.look.toolTip = isForced ? setByAdministrator : help;
        });
    };
    setOn(webSearchCheckbox, PlainAgentWebSettings::isEnabled(defaults()));
    setOn(webApprovalCheckbox, PlainAgentWebSettings::isApprovalOn(defaults()));
    forcedOr(webSearchCheckbox, PlainAgentWebSettings::enabledKey, webSearchHelp);
    forcedOr(webApprovalCheckbox, PlainAgentWebSettings::approvalKey, webApprovalHelp);
    setText(webSearchURLField, defaults().stringValue(PlainAgentWebSettings::urlKey).value_or(QString()));
    forcedOr(webSearchURLField, PlainAgentWebSettings::urlKey, PlainAgentWebSettings::urlHelp());
    setOn(streamAnswerCheckbox, PlainAgentStreamSettings::isOn(defaults()));
    forcedOr(streamAnswerCheckbox, PlainAgentStreamSettings::key, streamAnswerHelp);
    update(accentPopup, [&](SettingsControlState& state) {
        state.selected = int(AssistAccentSettings::accent(defaults()));
    });
    forcedOr(accentPopup, AssistAccentSettings::key, accentHelp);
    selectValue(hotKeyPopup, rawValue(configuration.hotKey));
    for (const auto& [row, which] : switchControls()) setOn(which, configuration.*row->member);
    setText(apiKeyField, {});
    setText(workspaceIDField, configuration.anthropicWorkspaceID.value_or(QString()));
    setExtensionsTabVisible(configuration.extensionsEnabled);
    const bool logging = DiagnosticLog::isEnabled();
    setOn(diagnosticsCheckbox, logging);
    setHidden(showLogButton, !logging);
    setText(privacyGatewayLabel, setup_.configurationStore->privacyGatewaySummary());
    update(apiKeyField, [&](SettingsControlState& state) {
        state.look.enabled = configuration.authenticateWithAPIKey;
        state.placeholder = configuration.authenticateWithAPIKey ? keepStoredKey : authenticationDisabled;
    });
    const bool canLaunchAtLogin = setup_.loginItemManager->canEnableAtLogin();
    const platform::LoginItemStatus status = setup_.loginItemManager->status();
    update(launchAtLoginCheckbox, [&](SettingsControlState& state) {
        state.look.enabled = canLaunchAtLogin;
        state.look.toolTip = canLaunchAtLogin ? QString() : launchAtLoginUnavailable;
        state.on = canLaunchAtLogin && (status == platform::LoginItemStatus::enabled ||
                                        status == platform::LoginItemStatus::requiresApproval);
    });
    refreshProviderControls();
    loaded_.clear();
    for (SettingsControl which : settingsControls()) {
        if (readBySave(which)) rememberLoaded(which);
    }
}

bool SettingsWindowController::hasUnsavedEdits() const {
    if (accentTriedOut()) return true;
    return std::any_of(loaded_.begin(), loaded_.end(), [this](const auto& entry) {
        return !sameValue(entry.first, entry.second, control(entry.first));
    });
}

AppConfiguration::Validation SettingsWindowController::enteredConfiguration(
    const std::optional<QString>& model) const {
    using enum SettingsControl;
    // The timeout is read as typed: surrounding blanks make it invalid.
    const std::optional<qint64> timeout = AppConfigurationStore::decimalInteger(control(timeoutField).text);
    if (!timeout) return AppConfigurationError::invalidTimeout;
    std::optional<double> temperature;
    if (const QString text = control(temperatureField).text.trimmed(); !text.isEmpty()) {
        bool ok = false;
        const double value = QLocale::c().toDouble(text, &ok);
        if (!ok || std::isnan(value)) return AppConfigurationError::invalidTemperature;
        temperature = value;
    }
    // Spaces and tabs only: a final line break is not part of a number.
    std::optional<qint64> contextTokens;
    if (const QString text = trimSpaceSeparators(control(contextTokensField).text); !text.isEmpty()) {
        contextTokens = AppConfigurationStore::decimalInteger(text);
        if (!contextTokens) return AppConfigurationError::invalidContextTokens;
    }
    const std::optional<HotKeyChoice> hotKey =
        fromRawValue<HotKeyChoice>(control(hotKeyPopup).selectedValue().value_or(QString()));
    if (!hotKey) return AppConfigurationError::invalidHotKey;

    const AppConfigurationStore& store = *setup_.configurationStore;
    const AppConfiguration stored = store.load();
    AppConfiguration entered = stored;
    entered.provider = selectedProvider();
    entered.ollamaURL = control(endpointField).text;
    entered.model = model.value_or(control(modelField).text);
    entered.timeoutMilliseconds = *timeout;
    entered.temperature = temperature;
    entered.contextTokens = contextTokens;
    entered.hotKey = *hotKey;
    entered.anthropicWorkspaceID = control(workspaceIDField).text;
    entered.extensionLimits.reset();
    entered.auditForward.reset();
    entered.auditRequired.reset();
    entered.knowledgeEmbeddingManaged = ManagedKnowledgeEmbedding();

    // What an administrator forces is the administrator's: the running application never takes another
    // value for it from this window, whatever the controls hold. It is taken as the application runs on it,
    // so that a forced value that fails its check is set aside as at launch rather than refuse every Save.
    const AppConfiguration inForce = store.loadSettled().configuration;
    for (const ValueSetting& row : valueSettings()) {
        const bool isForced =
            forcedInStore(row.key) || std::any_of(row.keptWith.begin(), row.keptWith.end(),
                                                  [this](const QString& key) { return forcedInStore(key); });
        if (isForced) row.copy(inForce, entered);
    }
    for (const auto& [row, which] : switchControls())
        entered.*row->member = store.isLocked(*row) ? inForce.*row->member : control(which).on;
    // Only what the person may change here is judged as typed: an administrator's endpoint, the
    // environment's while they leave it as it is (Save does not store it), or the embedding endpoint this
    // window does not show would otherwise refuse every Save without a field theirs to mend.
    const bool endpointTyped = !forcedInStore(QStringLiteral("ollamaURL")) &&
                               !store.isEnvironmentEndpoint(entered.ollamaURL, entered.provider);
    return entered.validatedAsTyped(endpointTyped);
}

bool SettingsWindowController::confirmExternalCloudUse(AIProvider provider) {
    using namespace SettingsTexts;
    const QString endpoint = control(SettingsControl::endpointField).text;
    const AppConfiguration::EndpointExposure exposure = AppConfiguration::exposure(endpoint);
    const bool external = exposure.kind == AppConfiguration::EndpointExposure::Kind::publicAddress;
    ui::Alert alert;
    alert.style = ui::AlertStyle::warning;
    alert.title = external ? consentTitleExternal : consentTitle;
    alert.text =
        AppConfiguration::notice(exposure, provider, endpoint) + QStringLiteral("\n\n") + consentText;
    alert.buttons = {ui::AlertButton{external ? consentUse + displayName(provider) : consentUseEndpoint},
                     ui::AlertButton{SettingsTexts::cancel}};
    return setup_.dialogs && setup_.dialogs->runAlert(alert) == 0;
}

void SettingsWindowController::save() {
    using enum SettingsControl;
    if (saving_) return;
    clearMark();
    if (const std::optional<AppConfigurationError> unusable = storeTrustedCA()) {
        refuseSave(trustedCAField, unusable->message());
        return;
    }
    if (!PlainAgentWebSettings::save(control(webSearchCheckbox).on, control(webApprovalCheckbox).on,
                                     control(webSearchURLField).text, defaults())) {
        ui::Alert alert;
        alert.title = SettingsTexts::searchAddressInvalid;
        alert.text = SettingsTexts::searchAddressExample.arg(PlainAgentWebSettings::defaultURL);
        if (setup_.dialogs) setup_.dialogs->runAlert(alert);
        // The alert goes; the field it spoke of stays marked.
        mark(webSearchURLField, alert.text);
        return;
    }
    if (!forced(PlainAgentStreamSettings::key))
        defaults().setValue(PlainAgentStreamSettings::key, control(streamAnswerCheckbox).on);
    const AppConfiguration::Validation validation = enteredConfiguration(std::nullopt);
    if (const auto* error = std::get_if<AppConfigurationError>(&validation)) {
        refuseSave(refusedControl(*error), error->message());
        return;
    }
    AppConfiguration configuration = std::get<AppConfiguration>(validation);
    if (!configuration.hasCurrentEndpointConsent()) {
        if (!confirmExternalCloudUse(configuration.provider)) return;
        configuration.cloudConsentProvider = configuration.provider;
        configuration.cloudConsentEndpoint = AppConfiguration::consentAddress(configuration.ollamaURL);
    }
    if (!configuration.authenticateWithAPIKey || !setup_.apiKeyStore) {
        finishSave(configuration);
        return;
    }
    // The keyring may wait for the user to unlock it: off the main thread, Save and Cancel held meanwhile.
    setSaving(true);
    const QString key = trimmedKey(control(apiKeyField).text);
    auto done = deliverOn(this, [this, configuration](std::optional<QString> failure) {
        setSaving(false);
        if (failure) {
            refuseSave(apiKeyField, *failure);
            return;
        }
        finishSave(configuration);
    });
    QThreadPool::globalInstance()->start(
        [store = setup_.apiKeyStore, provider = configuration.provider, key, done]() mutable {
            std::optional<QString> failure;
            if (!key.isEmpty()) {
                if (auto saved = store->save(key, provider); !saved) failure = saved.error().message();
            } else if (auto loaded = store->load(provider); !loaded) {
                failure = loaded.error().message();
            } else if (!loaded.value()) {
                failure = APIKeyStoreError::missing().message();
            }
            done(failure);
        });
}

void SettingsWindowController::finishSave(const AppConfiguration& configuration) {
    using enum SettingsControl;
    if (setup_.onSave) {
        if (const std::optional<QString> failure = setup_.onSave(configuration)) {
            refuseSave(std::nullopt, *failure);
            return;
        }
    }
    // Stored at once: what the application now runs on must survive a failure of the login item.
    setup_.configurationStore->save(configuration);
    // The switches the store does not write are the user's own preferences, written from here only.
    for (const SwitchSetting& row : switchSettings()) {
        if (!row.savedByStore && !setup_.configurationStore->isLocked(row))
            setup_.configurationStore->defaults().setValue(row.key, configuration.*row.member);
    }
    if (auto login = setup_.loginItemManager->setEnabled(control(launchAtLoginCheckbox).on); !login) {
        refuseSave(launchAtLoginCheckbox, login.error().message());
        return;
    }
    for (const auto& [which, key] :
         {std::pair{notifyCheckbox, WorkNotificationSettings::notifiesKey},
          std::pair{notifyQuestionCheckbox, WorkNotificationSettings::includesQuestionKey}}) {
        if (!forced(key)) defaults().setValue(key, control(which).on);
    }
    // An earlier failure's line goes with the window; the accent shown is the one kept.
    showStatus({});
    accentAtOpening_.reset();
    view_->orderOut();
}

// While the keyring answers, neither Save nor Cancel can be pressed, and both look it.
void SettingsWindowController::setSaving(bool saving) {
    saving_ = saving;
    for (SettingsControl which : {SettingsControl::saveButton, SettingsControl::cancelButton})
        update(which, [&](SettingsControlState& state) { state.look.enabled = !saving; });
}

void SettingsWindowController::cancel() {
    if (saving_) return;
    discard();
}

void SettingsWindowController::discard() {
    endConnectionTest();
    putBackAccent();
    view_->orderOut();
}

}  // namespace quenmar
