#include "app/shell/AppDelegate.h"

#include "app/assist/AssistConversationKeeper.h"
#include "app/config/DiagnosticLog.h"
#include "app/config/KeychainConnectionSecretStore.h"
#include "app/config/KeychainEmbeddingKeyStore.h"
#include "app/config/ProfileManaged.h"
#include "app/config/SetAsideNotice.h"
#include "app/config/StoredUserInfoNotice.h"
#include "app/conversations/ConversationsSettings.h"
#include "app/conversations/KeychainConversationsKey.h"
#include "app/engine/ConnectionSecretMigration.h"
#include "app/extensions/ExtensionCatalog.h"
#include "app/extensions/ExtensionEnvironment.h"
#include "app/extensions/ExtensionsViewController.h"
#include "app/extensions/core/ExtensionsPackaging.h"
#include "app/rendering/AnswerLinkRoots.h"
#include "app/shell/AssistConversationServices.h"
#include "app/shell/CommandLineInstaller.h"
#include "app/shell/InstallerCleanup.h"
#include "app/shell/InstallerRelaunch.h"
#include "app/shell/QuitQuestion.h"
#include "app/shell/SiteChecks.h"
#include "app/shell/UpdateCheck.h"
#include "app/ui/Dialogs.h"
#include "app/ui/SystemWorkNotificationCentre.h"
#include "app/ui/WorkNotifier.h"
#include "common/DeliverOn.h"
#include "common/HelperProgram.h"
#include "selection/ClipboardHold.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace quenmar {
namespace {

const QString kTabsKey = QStringLiteral("assistTabs");
const QString kTabsLayoutKey = QStringLiteral("assistTabsLayout");
const QString kParallelKey = QStringLiteral("assistParallelQuestions");

}  // namespace

// What the Assist conversations use of the shell: the delegate's own state and operations.
class AppDelegate::AssistHostAdapter final : public AssistHost {
public:
    explicit AssistHostAdapter(AppDelegate& delegate) : delegate_(delegate) {}

    bool requestInProgress() const override { return delegate_.requestInProgress; }
    void showRequestInProgressNotice() override { delegate_.showRequestInProgressNotice(); }
    void updateBusyIndicator() override { delegate_.updateBusyIndicator(); }
    bool ensureEndpointConsent() override { return delegate_.ensureEndpointConsent(); }
    QList<ExtensionDescription> extensionCatalog() const override { return delegate_.extensionCatalog_; }
    void setExtensionCatalog(const QList<ExtensionDescription>& catalogue) override {
        delegate_.setExtensionCatalog(catalogue);
    }
    std::optional<QString> extensionPolicyReason() const override { return delegate_.extensionPolicyReason_; }
    void reloadExtensionCatalog(std::function<void(const QList<ExtensionDescription>&)> done) override {
        delegate_.reloadExtensionCatalog(std::move(done));
    }
    AppConfiguration configuration() const override { return delegate_.configuration_; }
    std::optional<platform::RunningApplication> rewriteTargetApplication() const override {
        const std::optional<std::int32_t>& target = delegate_.rewriteTargetApplication_;
        if (!target) return std::nullopt;
        if (platform::Workspace* workspace = delegate_.services_.workspace) {
            if (auto running = workspace->runningApplication(*target)) return running;
        }
        platform::RunningApplication application;
        application.processIdentifier = *target;
        return application;
    }
    void setRewriteTargetApplication(
        const std::optional<platform::RunningApplication>& application) override {
        delegate_.rewriteTargetApplication_ =
            application ? std::optional<std::int32_t>(application->processIdentifier) : std::nullopt;
    }

private:
    AppDelegate& delegate_;
};

AppDelegate::AppDelegate(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

AppDelegate::~AppDelegate() {
    // A document still being read stops rather than holding a pool thread past the application's end.
    if (documentReading_) *documentReading_ = true;
    // The roots of answer links are read from preferences that may end with this object.
    if (launched_) AnswerLinkRoots::install(nullptr);
    // The notifier every caller uses posts through services that end with this object.
    if (workCentre_) {
        WorkNotifier::setShared(std::make_shared<WorkNotifier>(
            std::make_shared<SilentWorkNotificationCentre>(), WorkNotificationSettings{}));
    }
}

void AppDelegate::launchStep(const char* step) const {
    if (services_.launchStep) services_.launchStep(step);
}

bool AppDelegate::tabsOn() const {
    return services_.defaults->boolValue(kTabsKey).value_or(false);
}

bool AppDelegate::applicationDidFinishLaunching() {
    // 1. Old diagnostic logs go before anything can write a new line.
    if (!services_.diagnosticsFolder.isEmpty()) {
        DiagnosticLog::discardStale(services_.now ? services_.now() : QDateTime::currentDateTimeUtc(),
                                    services_.diagnosticsFolder);
    }
    // 2. One copy per user.
    if (services_.claimSingleInstance && !services_.claimSingleInstance()) return false;
    launched_ = true;
    launchStep("launch begun");
    // 3. The main menu, with File while tabs are on.
    refreshTabsMenu();
    // 4. Preference changes.
    observeDefaults();
    // 5. Accessibility: asked on the event loop's first turn (below), as its answer waits on the session
    // and accessibility buses, which the tray icon need not wait for.
    // 6. The settings store over the preferences and the environment of this moment.
    configurationStore_ = std::make_unique<AppConfigurationStore>(*services_.defaults, services_.environment);
    // 7. The conversations.
    AssistConstruction construction;
    platform::Preferences* defaults = services_.defaults;
    construction.tabsEnabled = [defaults] { return defaults->boolValue(kTabsKey).value_or(false); };
    construction.sidebarLayout = [defaults] {
        return defaults->stringValue(kTabsLayoutKey) == QStringLiteral("side");
    };
    construction.parallelLimit = [defaults] {
        if (!defaults->boolValue(kTabsKey).value_or(false)) return 1;
        const qint64 value = defaults->integerValue(kParallelKey).value_or(1);
        return int(std::clamp<qint64>(value, 1, 4));
    };
    if (services_.makeAssistWindow) {
        assistHost_ = std::make_unique<AssistHostAdapter>(*this);
        AssistConversationServices::Setup setup;
        setup.host = assistHost_.get();
        setup.defaults = services_.defaults;
        setup.workspace = services_.workspace;
        setup.makeWindow = services_.makeAssistWindow;
        setup.tabHost = services_.assistTabHost;
        setup.ownProcessId = services_.processIdentifier;
        setup.showHistory = [self = QPointer<AppDelegate>(this)] {
            if (self && self->history_) self->history_->show();
        };
        setup.history = [self = QPointer<AppDelegate>(this)]() -> AssistTabHistory* {
            return self ? self->tabHistory_.get() : nullptr;
        };
        setup.namePrompt = services_.assistNamePrompt;
        setup.exportPanel = services_.assistExportPanel;
        if (ui::Dialogs* dialogs = services_.dialogs) {
            setup.closePrompt = [dialogs](const AssistCloseRequest& request, QObject* window,
                                          std::function<void(bool)> done) {
                AssistClosePrompt::present(*dialogs, request, window, std::move(done));
            };
        }
        conversations_ =
            std::make_unique<AssistConversationServices>(std::move(construction), std::move(setup));
    }
    // Local file links in answers open only inside the document roots kept in the preferences.
    AnswerLinkRoots::install(std::make_shared<PreferencesLinkRoots>(*services_.defaults));
    // 8. The provider API keys.
    apiKeyStore_ = services_.keychain ? std::make_shared<KeychainAPIKeyStore>(*services_.keychain)
                                      : std::make_shared<KeychainAPIKeyStore>();
    // 9. The settings in force. A rule only what is typed must pass (a password in an endpoint) does not
    // count here: a stored value that worked keeps working, and the person is told (below). A value that
    // fails its check gives way alone: to its default, or the person's provider to another that works with
    // what an administrator forces (see validatedSettingAside).
    SettledConfiguration settled = loadSettled();
    configuration_ = settled.configuration;
    launchStep("settings read");
    // 10. A key from the environment, when the store has none.
    importAPIKeyFromEnvironment();
    // 11. Nothing is written back: what the person stored stays as they stored it, a value set aside
    // included, which they may mend in Settings; what the environment sets is never stored. The one
    // exception is a consent address an earlier version kept with its password: the password goes.
    const bool fileChanged = configurationStore_->removeLoginFromStoredConsent();
    // 12-14. The engine runner with the secret stores.
    platform::Keychain& keychain = services_.keychain ? *services_.keychain : platform::systemKeychain();
    RewriteRunner::Dependencies dependencies;
    dependencies.location = services_.engineLocation;
    dependencies.configuration = configuration_;
    dependencies.preferences = services_.defaults;
    dependencies.apiKeyStore = apiKeyStore_;
    secretStores_ = services_.extensionSecretStores;
    dependencies.connectionSecrets = std::make_shared<KeychainConnectionSecretStore>(keychain);
    embeddingKeys_ = std::make_shared<KeychainEmbeddingKeyStore>(
        QStringLiteral("com.quenmar.app.api-auth"), QStringLiteral("metric-embedding"), keychain);
    dependencies.embeddingKeys = embeddingKeys_;
    dependencies.contributions = extensionEnvironment(*services_.defaults, secretStores_);
    runner_ = RewriteRunner::create(std::move(dependencies));
    if (services_.makeAccessibility) accessibility_ = services_.makeAccessibility();
    launchStep("key stores and engine runner made");
    // 15. Each conversation gets a sibling runner.
    if (conversations_) conversations_->setMainRunner(runner_, accessibility_);
    // 16. Saved conversations: the keeper and the History window.
    makeKeeperAndHistory();
    refreshTabsMenu();  // History… follows the keeper, which step 3 did not have yet
    // 17.
    installWorkNotifications();
    launchStep("conversations and notifications made");
    // 18-19. The rewrite panel is built once the event loop runs (below); the document summary and the
    // settings window, like the first conversation's window, on first use.
    // 20. The tray icon and its menu.
    configureStatusItem();
    launchStep("status item configured");
    // 21. A moment after launch: its helper program would compete with the tray icon's docking.
    QTimer::singleShot(services_.siteCheckDelayMilliseconds, this, &AppDelegate::runSiteChecks);
    // 22-24. The administrator's values, every 30 seconds and on every activation.
    startManagedChecks();
    // 25. The global shortcut; a failure is reported and launching goes on.
    if (auto failure = registerHotKey(configuration_.hotKey)) panel().showError(failure->message());
    launchStep("hot key grabbed");
    // 26.
    offerInstallerCleanup();
    buildHiddenPartsWhenIdle(settled, fileChanged);
    return true;
}

void AppDelegate::buildHiddenPartsWhenIdle(const SettledConfiguration& settled, bool fileChanged) {
    // What a person needs at once is built once the event loop runs, one part a turn, so that the tray
    // icon need not wait for it: the accessibility check, whose prompt is the one part a person may see,
    // and the rewrite panel, which the shortcut must find ready, drawn once (its first drawing would
    // otherwise hold the main thread as the shortcut's read ends). The windows that may never be opened (the
    // Assist windows, the document summary, the settings window) are built on first use: held from launch,
    // they were most of what the application kept in memory at rest.
    hiddenParts_ = {
        [this] {
            if (services_.promptForAccessibility) services_.promptForAccessibility();
            launchStep("accessibility asked");
        },
        [this] {
            panel();
            launchStep("rewrite panel built");
        },
        [this] {
            panel().prepareDrawing();
            launchStep("rewrite panel drawn");
        },
    };
    // An endpoint stored with a password before such endpoints were refused is kept; the person is told
    // once, without waiting for an answer, what to move where.
    if (auto notice = StoredUserInfoNotice::pending(*configurationStore_); notice && services_.dialogs) {
        hiddenParts_.push_back([this, notice = std::move(*notice)] {
            tell(notice.title, notice.text);
            StoredUserInfoNotice::markShown(*services_.defaults);
        });
    }
    // So are a settings file that could not be read and values that failed their checks.
    for (auto notice : {SetAsideNotice::unreadableFile(*services_.defaults),
                        SetAsideNotice::values(*configurationStore_, settled, fileChanged)}) {
        if (!notice || !services_.dialogs) continue;
        hiddenParts_.push_back([this, notice = std::move(*notice)] {
            tell(notice.title, notice.text);
            notice.markShown(*services_.defaults);
        });
    }
    // So is a copy that runs on its own, once for each reason: the note holds the reason told, and goes
    // once a copy claims as it should, so that the same trouble met again is told again.
    const QString reasonNote = QStringLiteral("runsAloneReasonTold");
    platform::Preferences& notes = *services_.defaults;
    // Earlier versions kept it under another name: moved, so that a reason told is not told again.
    const QString earlierNote = QStringLiteral("runsAloneNoticeShown");
    if (const std::optional<QJsonValue> earlier = notes.note(earlierNote)) {
        if (!notes.note(reasonNote)) notes.setNote(reasonNote, *earlier);
        notes.setNote(earlierNote, QJsonValue());
    }
    const std::optional<QString>& alone = services_.runsAloneBecause;
    if (!alone) {
        notes.setNote(reasonNote, QJsonValue());
    } else if (notes.note(reasonNote) != QJsonValue(*alone) && services_.dialogs) {
        hiddenParts_.push_back([this, reasonNote, alone = *alone] {
            tell(QStringLiteral("Quenmar runs on its own"), alone);
            services_.defaults->setNote(reasonNote, alone);
        });
    }
    buildNextHiddenPart();
}

void AppDelegate::tell(const QString& title, const QString& text) {
    ui::Alert alert;
    alert.title = title;
    alert.text = text;
    services_.dialogs->beginAlertSheet(alert, nullptr, [](ui::AlertAnswer) {});
}

void AppDelegate::buildNextHiddenPart() {
    QTimer::singleShot(0, this, [this] {
        if (hiddenParts_.empty()) return;
        const std::function<void()> part = std::move(hiddenParts_.front());
        hiddenParts_.erase(hiddenParts_.begin());
        part();
        if (!hiddenParts_.empty()) buildNextHiddenPart();
    });
}

void AppDelegate::observeDefaults() {
    // Queued even when the change comes from this thread, so that no handler runs inside a write.
    connect(
        services_.defaults, &platform::Preferences::changed, this,
        [this] {
            refreshTabsMenu();
            if (conversations_) conversations_->settingsChanged();
            if (conversations_) conversations_->tabsSettingMayHaveChanged();
        },
        Qt::QueuedConnection);
}

SettledConfiguration AppDelegate::loadSettled() const {
    return configurationStore_->loadSettled();
}

void AppDelegate::importAPIKeyFromEnvironment() {
    const QString value = services_.environment.value(QStringLiteral("QUENMAR_API_KEY"));
    if (value.trimmed().isEmpty()) return;
    // Keyring calls may wait for the keyring; they run off the main thread. A key is saved only when the
    // read succeeded and found none: a failed read (a locked keyring) says nothing about what is stored.
    QThreadPool::globalInstance()->start([store = apiKeyStore_, provider = configuration_.provider, value] {
        const auto stored = store->load(provider);
        if (stored && !stored->has_value()) (void)store->save(value, provider);
    });
}

SettingsWindowController* AppDelegate::settings() {
    if (!settingsController_ && launched_) createSettingsWindow();
    return settingsController_.get();
}

void AppDelegate::createSettingsWindow() {
    if (!services_.makeSettingsView) return;
    SettingsWindowController::Setup setup;
    setup.configurationStore = configurationStore_.get();
    setup.loginItemManager =
        std::make_shared<LoginItemManager>(services_.loginItemService, services_.isPackagedApplication);
    setup.apiKeyStore = apiKeyStore_;
    setup.runner = runner_;
    setup.checkEndpoint = [runner = runner_](const QString& endpoint, qint64 timeout,
                                             std::function<void(std::optional<EndpointReachability>)> done) {
        runner->checkEndpoint(endpoint, timeout, std::move(done));
    };
    setup.extensionsPackaged = extensionsPackaged();
    setup.tabsDefaults = services_.defaults;
    // Switching tabs off closes every tab but the front one: their questions not sent are asked about first.
    setup.questionsLostWithoutTabs = [self = QPointer<AppDelegate>(this)] {
        return self && self->conversations_ ? self->conversations_->questionsLostWithoutTabs() : 0;
    };
    setup.onSave = [self = QPointer<AppDelegate>(this)](
                       const AppConfiguration& configuration) -> std::optional<QString> {
        if (!self) return std::nullopt;
        if (auto failure = self->applyConfiguration(configuration)) return failure->message();
        return std::nullopt;
    };
    setup.version = UpdateCheck::displayVersion(services_.buildInfo);
    setup.showLog = services_.showLog;
    setup.dialogs = services_.dialogs;
    SettingsViewContext context;
    context.extensionsPackaged = setup.extensionsPackaged;
    context.conversationsStore = makeConversationsStore();
    context.clock = services_.clock;
    context.openURL = services_.openURL;
    context.engineSettings = runner_;
    context.embeddingKeys = embeddingKeys_;
    context.secretStores = secretStores_;
    settingsController_ =
        std::make_unique<SettingsWindowController>(std::move(setup), services_.makeSettingsView(context));
    // What the Extensions page reads (a pane saved or removed a connection, the page opened) reaches the
    // Assist windows' chips and "/" commands from that same read.
    if (ExtensionsViewController* extensions = settingsController_->extensionsView()) {
        connect(extensions, &ExtensionsViewController::catalogueRead, this,
                [deliver = deliverOn(this, [this](ExtensionCatalogState state) {
                     adoptCatalogState(std::move(state), {});
                 })](const ExtensionCatalogState& state) { deliver(state); });
    }
    // A catalogue read that finished before the window was built may have found the extensions barred.
    if (managedByPolicy_) {
        settingsController_->extensionsManagedByPolicy = true;
        settingsController_->applyExtensionAvailability();
    }
}

bool AppDelegate::extensionsPackaged() const {
    return ExtensionsPackaging::isIncluded(services_.buildInfo.value(ExtensionsPackaging::key));
}

bool AppDelegate::extensionsOffered() const {
    return configuration_.extensionsEnabled && extensionsPackaged() && !managedByPolicy_;
}

void AppDelegate::configureStatusItem() {
    if (!services_.makeStatusItem) return;
    StatusMenuActions actions;
    QPointer<AppDelegate> self(this);
    actions.showRewritePanel = [self] {
        if (self) self->showRewritePanel();
    };
    actions.summarizeDocument = [self] {
        if (self) self->summarizeDocument();
    };
    actions.runAssistTask = [self](AssistTask task) {
        if (self && self->conversations_) self->conversations_->runAssistTask(task);
    };
    actions.openDownloadPage = [self] {
        if (self) self->openDownloadPage();
    };
    actions.showAbout = [self] {
        if (self) self->showAbout();
    };
    actions.showSettings = [self] {
        if (self) self->showSettings();
    };
    actions.showExtensions = [self] {
        if (self) self->showExtensions();
    };
    actions.installCommandLineTool = [self] {
        if (self) self->installCommandLineTool();
    };
    actions.quit = [self] {
        if (self) self->quitApplication();
    };
    statusItem_ = services_.makeStatusItem(std::move(actions));
    if (!statusItem_) return;
    statusItem_->setToolTip(QStringLiteral("Quenmar"));
    statusItem_->setUpdateItem({}, false);
    extensionsMenuItemVisible_ = extensionsOffered();
    statusItem_->setExtensionsVisible(extensionsMenuItemVisible_);
}

void AppDelegate::startManagedChecks() {
    managedSnapshot_ = configurationStore_->managedSnapshot();
    managedCheckTimer_.setInterval(services_.managedCheckIntervalMilliseconds);
    connect(&managedCheckTimer_, &QTimer::timeout, this, [this] { reapplyManagedSettingsIfChanged(); });
    managedCheckTimer_.start();
}

void AppDelegate::applicationBecameActive() {
    if (!launched_) return;
    // One task per trigger: two close together run one after the other and the second finds no change.
    QMetaObject::invokeMethod(
        this, [this] { reapplyManagedSettingsIfChanged(); }, Qt::QueuedConnection);
}

QString AppDelegate::statusToolTip() const {
    const QString separator = QStringLiteral(" \u2014 ");
    return QStringLiteral("Quenmar") + separator + displayName(configuration_.provider) + separator +
           title(hotKeyChoice_.value_or(configuration_.hotKey));
}

std::shared_ptr<ConversationsStore> AppDelegate::makeConversationsStore() const {
    platform::Keychain& keychain = services_.keychain ? *services_.keychain : platform::systemKeychain();
    platform::Preferences* defaults = services_.defaults;
    return std::make_shared<ConversationsStore>(
        runner_, std::make_shared<KeychainConversationsKey>(keychain), [defaults] {
            return ConversationsSettings::days(ConversationsSettings::retention(*defaults, profileManaged));
        });
}

void AppDelegate::makeKeeperAndHistory() {
    if (!conversations_) return;
    keeper_ = std::make_unique<ConversationKeeper>(makeConversationsStore(), *services_.defaults);
    conversations_->setKeeper(std::make_shared<AssistConversationKeeper>(*keeper_));
    if (!services_.makeConversationHistoryView || !services_.dialogs) return;
    ConversationHistory::Dependencies dependencies{
        *keeper_,
        conversations_->conversations().openConversations(),
        *services_.dialogs,
        services_.makeConversationHistoryView,
        [this] { return configuration_.model; },
        [this](const KeptConversationPointer&) {
            if (conversations_ && conversations_->controller())
                conversations_->controller()->conversationReopened();
        },
        {}};
    history_ = std::make_unique<ConversationHistory>(std::move(dependencies));
    // The tabs open at the last quit come back when Assist first opens.
    tabHistory_ = std::make_unique<ConversationTabHistory>(*keeper_, *history_);
}

// --- Menus ---------------------------------------------------------------------------------------------

void AppDelegate::refreshTabsMenu() {
    const bool keeping = conversations_ && conversations_->keepsConversations();
    const bool sidebar = services_.defaults->stringValue(kTabsLayoutKey) == QStringLiteral("side");
    if (mainMenu_.refresh(tabsOn(), keeping, sidebar) && services_.mainMenuChanged)
        services_.mainMenuChanged();
}

MenuItemState AppDelegate::validateMenuItem(const QString& action) const {
    MenuValidationInput input;
    input.conversationsExist = conversations_ != nullptr;
    if (conversations_) {
        input.tabsEnabled = conversations_->tabsEnabled();
        input.sidebarInEffect = conversations_->sidebarInEffect();
        input.openConversations = conversations_->openCount();
    }
    return MenuValidation::validate(action, input);
}

bool AppDelegate::performMenuAction(const QString& action) {
    if (action == QLatin1String("terminate")) {
        quitApplication();
        return true;
    }
    if (!conversations_) return false;
    const QMap<QString, void (AssistConversationServices::*)()> actions{
        {QStringLiteral("openNewAssistTab"), &AssistConversationServices::openNewAssistTab},
        {QStringLiteral("showConversationHistory"), &AssistConversationServices::showConversationHistory},
        {QStringLiteral("renameAssistTab"), &AssistConversationServices::renameAssistTab},
        {QStringLiteral("showNextAssistTab"), &AssistConversationServices::showNextAssistTab},
        {QStringLiteral("showPreviousAssistTab"), &AssistConversationServices::showPreviousAssistTab},
    };
    const auto found = actions.constFind(action);
    if (found == actions.constEnd()) return false;
    // A new tab refused at the limit says why where it was asked for: that command refuses itself.
    if (!validateMenuItem(action).enabled && action != QLatin1String("openNewAssistTab")) return true;
    (conversations_.get()->*found.value())();
    return true;
}

void AppDelegate::updateBusyIndicator() {
    const bool busy = requestInProgress || (conversations_ && conversations_->anythingRunning());
    if (statusItem_) statusItem_->setBusy(busy);
}

void AppDelegate::showAbout() {
    if (services_.showAboutPanel) services_.showAboutPanel(UpdateCheck::displayVersion(services_.buildInfo));
}

void AppDelegate::showSettings() {
    SettingsWindowController* window = settings();
    if (!window) return;
    window->onClosed = [self = QPointer<AppDelegate>(this)] {
        if (self) self->loadExtensionCatalogInBackground();
    };
    window->show(SettingsTab::general);
}

void AppDelegate::showExtensions() {
    if (SettingsWindowController* window = settings()) window->show(SettingsTab::extensions);
}

void AppDelegate::quitApplication() {
    if (quitQuestionOpen_) return;
    // Each window's controller says what it holds that quitting would lose; one question names them all.
    QStringList lost;
    if (settingsController_) lost << settingsController_->unsavedWork();
    for (const std::optional<QString>& held :
         {conversations_ ? conversations_->unsentQuestions() : std::nullopt,
          summaryWindow_ ? summaryWindow_->unsavedWork() : std::nullopt}) {
        if (held) lost << *held;
    }
    if (!lost.isEmpty() && services_.dialogs) {
        // A paste still awaited is not lost (the rewrite outlives the program for it), but the question
        // names it.
        QStringList awaited;
        for (const std::int32_t target : ClipboardHold::awaitedPastes()) {
            std::optional<platform::RunningApplication> running;
            if (target && services_.workspace) running = services_.workspace->runningApplication(target);
            const QString name = running && running->localizedName ? *running->localizedName
                                                                   : QStringLiteral("the application");
            if (!awaited.contains(name)) awaited << name;
        }
        quitQuestionOpen_ = true;
        const ui::AlertAnswer answer = services_.dialogs->runAlert(QuitQuestion::alert(lost, awaited));
        quitQuestionOpen_ = false;
        if (answer != QuitQuestion::quit) return;
    }
    // What the windows held goes now: the accent tried out is put back, and the summary's engine is stopped
    // rather than waited for.
    if (settingsController_) settingsController_->discard();
    if (summaryWindow_) summaryWindow_->discard();
    if (services_.quit) services_.quit();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (hasVisibleWindows) return true;
    if (conversations_ && conversations_->tabsEnabled() && conversations_->openCount() > 0) {
        conversations_->revealActive();
        return true;
    }
    QString model = configuration_.model;
    while (!model.isEmpty() && (model.front() == QLatin1Char(' ') || model.front() == QLatin1Char('\t')))
        model.remove(0, 1);
    while (!model.isEmpty() && (model.back() == QLatin1Char(' ') || model.back() == QLatin1Char('\t')))
        model.chop(1);
    if (!model.isEmpty()) {
        if (conversations_) conversations_->startAskSession(true, false);
        return true;
    }
    showSettings();
    return true;
}

void AppDelegate::reopen() {
    if (!launched_) return;
    applicationShouldHandleReopen(services_.hasVisibleWindows && services_.hasVisibleWindows());
    // Without a tray host the status menu is reachable only this way.
    if (statusItem_) statusItem_->popUp();
}

// --- Settings application ------------------------------------------------------------------------------

std::optional<GlobalHotKeyError> AppDelegate::applyConfiguration(const AppConfiguration& configuration) {
    if (!hotKeyChoice_ || *hotKeyChoice_ != configuration.hotKey) {
        if (auto failure = registerHotKey(configuration.hotKey)) return failure;
    }
    updateRunners(configuration);
    configuration_ = configuration;
    refreshExtensionVisibility();
    runSiteChecks();
    if (statusItem_) statusItem_->setToolTip(statusToolTip());
    return std::nullopt;
}

void AppDelegate::updateRunners(const AppConfiguration& configuration) {
    if (runner_) runner_->setConfiguration(configuration);
    if (conversations_) conversations_->updateConfiguration(configuration);
}

void AppDelegate::reapplyManagedSettingsIfChanged() {
    const QMap<QString, QString> snapshot = configurationStore_->managedSnapshot();
    if (snapshot == managedSnapshot_) return;
    managedSnapshot_ = snapshot;
    const AppConfiguration reloaded = loadSettled().configuration;
    DiagnosticLog::record(QStringLiteral("settings.managed.changed"),
                          {{QStringLiteral("keys"), snapshot.size()}});
    if (auto failure = applyConfiguration(reloaded)) {
        DiagnosticLog::failure(QStringLiteral("settings.managed.shortcut"),
                               QStringLiteral("GlobalHotKeyError"), failure->message());
        updateRunners(reloaded);
        configuration_ = reloaded;
        refreshExtensionVisibility();
    }
    // No read started before the change joins one started after it: the settings window advances the
    // runner's epoch as it reloads, and until it is first opened the delegate does.
    if (settingsController_) {
        settingsController_->managedSettingsChanged();
    } else if (runner_) {
        runner_->advanceReadEpoch();
    }
}

void AppDelegate::refreshExtensionVisibility() {
    extensionsMenuItemVisible_ = extensionsOffered();
    if (statusItem_) statusItem_->setExtensionsVisible(extensionsMenuItemVisible_);
    if (!extensionsMenuItemVisible_) setExtensionCatalog({});
}

void AppDelegate::setExtensionCatalog(QList<ExtensionDescription> catalog) {
    extensionCatalog_ = std::move(catalog);
    if (conversations_) conversations_->setAvailableExtensions(extensionCatalog_);
}

void AppDelegate::loadExtensionCatalogInBackground() {
    reloadExtensionCatalog([self = QPointer<AppDelegate>(this)](const QList<ExtensionDescription>&) {
        if (self) emit self->extensionCatalogLoaded();
    });
}

void AppDelegate::reloadExtensionCatalog(std::function<void(const QList<ExtensionDescription>&)> done) {
    if (!runner_) {
        if (done) done(extensionCatalog_);
        return;
    }
    ExtensionCatalog::state(
        *runner_, deliverOn(this, [this, done = std::move(done)](
                                      Result<ExtensionCatalogState, ExtensionRunError> result) mutable {
            // A failing read is not reported: it empties the catalogue and clears the policy state.
            adoptCatalogState(result ? std::move(result.value()) : ExtensionCatalogState::none(),
                              std::move(done));
        }));
}

void AppDelegate::adoptCatalogState(ExtensionCatalogState state,
                                    std::function<void(const QList<ExtensionDescription>&)> done) {
    if (!state.list.isEmpty() && !migratedConnectionSecrets_) {
        migratedConnectionSecrets_ = true;
        ConnectionSecretMigration::run(
            runner_, deliverOn(this, [this, state = std::move(state), done = std::move(done)]() mutable {
                applyCatalogState(state, std::move(done));
            }));
        return;
    }
    applyCatalogState(state, std::move(done));
}

void AppDelegate::applyCatalogState(const ExtensionCatalogState& state,
                                    std::function<void(const QList<ExtensionDescription>&)> done) {
    setExtensionCatalog(state.list);
    const bool wasBarred = managedByPolicy_;
    if (state.isManaged()) {
        managedByPolicy_ = state.list.isEmpty();
        extensionPolicyReason_ = state.reason;
    } else {
        managedByPolicy_ = false;
        extensionPolicyReason_.reset();
    }
    if (settingsController_) {
        const bool barred = state.isManaged() && state.list.isEmpty();
        if (settingsController_->extensionsManagedByPolicy != barred) {
            settingsController_->extensionsManagedByPolicy = barred;
            settingsController_->applyExtensionAvailability();
        }
    } else if (managedByPolicy_ != wasBarred && runner_) {
        // What the window would do for a policy change, before it was first opened.
        runner_->advanceReadEpoch();
    }
    refreshExtensionVisibility();
    if (done) done(extensionCatalog_);
}

// --- Document summary ----------------------------------------------------------------------------------

DocumentSummaryWindowController* AppDelegate::summary() {
    if (!summaryWindow_ && services_.makeDocumentSummaryView) {
        DocumentSummaryWindowController::Setup setup;
        setup.dialogs = services_.dialogs;
        setup.copyToClipboard = services_.copyToClipboard;
        summaryWindow_ = std::make_unique<DocumentSummaryWindowController>(
            std::move(setup), services_.makeDocumentSummaryView());
    }
    return summaryWindow_.get();
}

void AppDelegate::summarizeDocument() {
    if (!ensureEndpointConsent()) return;
    if (!mayStartOutsideTab()) {
        showRequestInProgressNotice();
        return;
    }
    if (!services_.dialogs) return;
    const auto chooseAndRead = [this] {
        ui::OpenPanel panel;
        panel.message = QStringLiteral("Summarize a Document");
        panel.prompt = QStringLiteral("Choose");
        panel.informativeText = QStringLiteral(
            "Supported formats: TXT, Markdown, RTF, PDF, and DOCX. The original file will not be changed.");
        panel.allowedExtensions = DocumentTextExtractor::allowedExtensions();
        panel.allowedTypesName = QStringLiteral("Documents");
        const std::optional<QStringList> chosen = services_.dialogs->runOpenPanel(panel);
        if (!chosen || chosen->isEmpty()) return;
        const QString path = chosen->first();
        // The window shows at once, and its Cancel stops the reading: a large document takes a while.
        if (documentReading_) *documentReading_ = true;
        const auto cancelled = std::make_shared<std::atomic_bool>(false);
        documentReading_ = cancelled;
        if (DocumentSummaryWindowController* window = summary())
            window->showReading(QFileInfo(path).fileName(), [cancelled] { *cancelled = true; });
        auto handle = deliverOn(this, [this, path, cancelled](DocumentExtractionOutcome outcome) {
            // Cancelled (the window is already gone) or superseded by a newer document: dropped.
            if (*cancelled) return;
            documentReading_.reset();
            handleDocumentExtraction(outcome, path);
        });
        QThreadPool::globalInstance()->start(
            [extractor = documentExtractor_, path, handle, cancelled]() mutable {
                Result<ExtractedDocument, DocumentExtractionError> extracted =
                    extractor.extract(path, cancelled.get());
                if (extracted) {
                    handle(DocumentExtractionOutcome(std::move(extracted.value())));
                } else {
                    handle(DocumentExtractionOutcome(unexpected(extracted.error().message())));
                }
            });
    };
    DocumentSummaryWindowController* window = summaryWindow_.get();
    if (!window) {
        chooseAndRead();
        return;
    }
    // A summary the window holds and nobody kept is not replaced without asking, as its title bar asks;
    // the answer may come after something else started, which a summary must then wait for.
    window->beforeReplacing([self = QPointer<AppDelegate>(this), chooseAndRead] {
        if (!self) return;
        if (!self->mayStartOutsideTab()) {
            self->showRequestInProgressNotice();
            return;
        }
        chooseAndRead();
    });
}

void AppDelegate::handleDocumentExtraction(const DocumentExtractionOutcome& outcome,
                                           const QString& sourcePath) {
    if (!summary()) return;
    if (!outcome) {
        summaryWindow_->showError(outcome.error(), QFileInfo(sourcePath).fileName());
        return;
    }
    const ExtractedDocument& document = outcome.value();
    if (!confirmOffDeviceDocumentTransferIfNeeded(document)) {
        // The window that showed the reading goes; the document is dropped.
        summaryWindow_->orderOut();
        return;
    }
    summaryWindow_->showProcessing(document.fileName, document.wordCount,
                                   displayName(configuration_.provider),
                                   [self = QPointer<AppDelegate>(this)] {
                                       if (self && self->runner_) self->runner_->cancel();
                                   });
    requestInProgress = true;
    if (conversations_) conversations_->outsideStarted();
    updateBusyIndicator();
    runner_->runDocumentSummary(
        document, DocumentSummaryStyle::summary,
        deliverOn(this, [this, fileName = document.fileName](
                            Result<DocumentSummaryResult, RewriteRunnerError> result) {
            requestInProgress = false;
            if (conversations_) conversations_->outsideEnded();
            updateBusyIndicator();
            if (result) {
                summaryWindow_->showResult(result.value());
            } else if (result.error().kind() == RewriteRunnerError::Case::cancelled) {
                summaryWindow_->orderOut();
            } else {
                summaryWindow_->showError(result.error().message(), fileName);
            }
        }));
}

bool AppDelegate::confirmOffDeviceDocumentTransferIfNeeded(const ExtractedDocument& document) {
    if (!configuration_.sendsContentOffDevice()) return true;
    if (!services_.dialogs) return false;
    ui::Alert alert;
    alert.style = ui::AlertStyle::warning;
    alert.title = QStringLiteral("Send this document off this computer?");
    alert.text = QStringLiteral("The contents of ") + document.fileName + QStringLiteral(" (approximately ") +
                 QLocale().toString(document.wordCount) + QStringLiteral(" words) will be sent to ") +
                 configuration_.inferenceDestinationDescription() +
                 QStringLiteral(
                     " for summarization. Quenmar does not log the document or summary. The destination's "
                     "security and retention policies apply.");
    alert.buttons = {{QStringLiteral("Cancel")}, {QStringLiteral("Continue")}};
    return services_.dialogs->runAlert(alert) == 1;
}

// --- Notifications -------------------------------------------------------------------------------------

void AppDelegate::installWorkNotifications() {
    workCentre_ = std::make_shared<SystemWorkNotificationCentre>(services_.notifications);
    workCentre_->onActivate = [self = QPointer<AppDelegate>(this)](WorkEvent::Target target) {
        if (self) self->bringForward(target);
    };
    workCentre_->becomeResponseHandler();
    WorkNotifier::setShared(
        std::make_shared<WorkNotifier>(workCentre_, WorkNotificationSettings{services_.defaults}));
}

void AppDelegate::bringForward(WorkEvent::Target target) {
    if (target == WorkEvent::Target::knowledge) {
        SettingsWindowController* window = settings();
        if (!window) return;
        // A settings window already on screen keeps its tab; it only comes forward.
        if (window->isVisible()) {
            window->view().present();
        } else {
            window->show(SettingsTab::extensions);
        }
        return;
    }
    if (conversations_) conversations_->bringForwardLastNotified();
}

// --- Update check --------------------------------------------------------------------------------------

QDateTime AppDelegate::now() const {
    return services_.now ? services_.now() : QDateTime::currentDateTimeUtc();
}

void AppDelegate::runSiteChecks() {
    if (!configuration_.checksQuenmarSite) return;
    const QDateTime current = now();
    // A clock set back gives a negative interval, which also waits.
    if (lastSiteCheck_ && lastSiteCheck_->secsTo(current) < 86400) return;
    lastSiteCheck_ = current;
    checkForNewerRelease();
}

void AppDelegate::checkForNewerRelease() {
    const QUrl url = services_.releaseManifestURL.isEmpty() ? SiteChecks::releaseManifestURL()
                                                            : services_.releaseManifestURL;
    // A helper program fetches it, so that the network and TLS libraries never stay in memory for the
    // rest of the run.
    const QString program = HelperProgram::path(SiteChecks::kFetchingProgram);
    SiteChecks::fetchReleaseManifestApart(program, url, this, [this](std::optional<QByteArray> body) {
        if (!body) return;
        std::optional<ReleaseManifest> manifest =
            UpdateCheck::newerRelease(*body, UpdateCheck::runningVersion(services_.buildInfo));
        if (!manifest) return;
        availableUpdate_ = std::move(manifest);
        if (statusItem_)
            statusItem_->setUpdateItem(QStringLiteral("Update available: ") + availableUpdate_->version,
                                       true);
    });
}

void AppDelegate::openDownloadPage() {
    if (!availableUpdate_ || !services_.openURL) return;
    // Only a secure web page is opened (UpdateCheck::downloadPage).
    if (const std::optional<QUrl> page = UpdateCheck::downloadPage(*availableUpdate_))
        services_.openURL(*page);
}

// --- Installers ----------------------------------------------------------------------------------------

void AppDelegate::installCommandLineTool() {
    const QString tool = CommandLineInstaller::toolBeside(services_.programPath);
    const std::optional<QString> path =
        services_.environment.contains(QStringLiteral("PATH"))
            ? std::optional<QString>(services_.environment.value(QStringLiteral("PATH")))
            : std::nullopt;
    const QStringList folders = services_.commandLineFolders.isEmpty()
                                    ? CommandLineInstaller::candidateFolders(services_.home)
                                    : services_.commandLineFolders;
    const auto result =
        CommandLineInstaller::install(tool, services_.home, path, folders, services_.programPath);
    if (!services_.dialogs) return;
    ui::Alert alert;
    alert.style = ui::AlertStyle::warning;
    if (result) {
        alert.title = QStringLiteral("Command line tool installed");
        alert.text = CommandLineInstaller::successMessage(result.value());
    } else {
        alert.title = QStringLiteral("Could not install the command line tool");
        alert.text = result.error().message();
    }
    alert.buttons = {{QStringLiteral("OK")}};
    services_.dialogs->runAlert(alert);
}

InstallerContext AppDelegate::installerContext() const {
    InstallerContext context;
    context.buildInfo = services_.buildInfo;
    context.bundlePath = services_.bundlePath;
    context.home = services_.home;
    if (services_.runInstallerTool) context.runTool = services_.runInstallerTool;
    return context;
}

void AppDelegate::offerInstallerCleanup() {
    InstallerCleanup::Context context;
    static_cast<InstallerContext&>(context) = installerContext();
    context.owner = this;
    context.defaults = services_.defaults;
    context.dialogs = services_.dialogs;
    InstallerCleanup::offerIfStillMounted(context);
}

void AppDelegate::applicationWillTerminate() {
    if (!launched_) return;
    InstallerRelaunch::Context context;
    static_cast<InstallerContext&>(context) = installerContext();
    InstallerRelaunch::startIfUpdating(context);
}

}  // namespace quenmar
