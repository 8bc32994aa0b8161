/*
 * Builds a settings window controller on fakes and records what it does, so that tests can drive
 * the window and read the results. A test sets the fixture's fields, calls make(), then works
 * through the recording view or the controller. The callbacks given to the controller capture the
 * fixture and write into its lists, so the controller must not outlive it. The diagnostic log's
 * context is global and is replaced for the fixture's lifetime.
 */
#include "SettingsFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace quenmar::test {

SettingsFixture::SettingsFixture() : ConversationsRig(false) {
    // The lookup reads `diagnostics` each time it is asked, so a test may change it after
    // construction.
    DiagnosticLog::setContext({logFolder.path(),
                               [this](const QString& name) -> std::optional<QString> {
                                   if (name == DiagnosticLog::variable) return diagnostics;
                                   return std::nullopt;
                               },
                               &clock});
}

SettingsFixture::~SettingsFixture() {
    // The controller goes first, while the log context and the members its callbacks use still
    // exist. The context itself points at this fixture's clock and has to be replaced before they
    // go.
    controller_.reset();
    DiagnosticLog::setContext(DiagnosticLog::systemContext());
}

SettingsWindowController& SettingsFixture::make(std::unique_ptr<SettingsWindowView> window) {
    configurationStore = std::make_unique<AppConfigurationStore>(defaults, environment);
    pane = std::make_unique<ConversationsPaneModel>(defaults, profileManaged, ConversationsRig::store,
                                                    ConversationsAlerts{}, queue);
    SettingsWindowController::Setup setup;
    setup.configurationStore = configurationStore.get();
    setup.loginItemManager = std::make_shared<LoginItemManager>(loginService, packagedApplication);
    setup.runner = runner;
    setup.apiKeyStore = apiKeys;
    setup.checkEndpoint = [this](const QString& endpoint, qint64 timeout,
                                 std::function<void(std::optional<EndpointReachability>)> done) {
        // Recorded before the hold, so a held check counts as asked.
        checks.append({endpoint, timeout});
        // The callback is kept for the test to call whenever it likes, even after the run that
        // asked has ended.
        if (holdCheck) {
            heldCheck = std::move(done);
            return;
        }
        done(reachability);
    };
    // Read once here, so it has to be set before make(); the answer to questionsLostWithoutTabs
    // below is looked up at each call.
    setup.extensionsPackaged = extensionsPackaged;
    setup.tabsDefaults = &defaults;
    setup.questionsLostWithoutTabs = [this] { return questionsLostWithoutTabs; };
    setup.onSave = [this](const AppConfiguration& configuration) -> std::optional<QString> {
        // A refused configuration is not added to `applied`.
        if (applyFailure) return applyFailure;
        applied << configuration;
        return std::nullopt;
    };
    setup.version = QStringLiteral("1.4.0 (build 57)");
    setup.showLog = [this](const QString& logFile) { shownLogs.append(logFile); };
    setup.dialogs = &dialogs;
    if (!realDesktop || useFakeScreens) setup.screens = &screens;
    if (!window) {
        auto recording = std::make_unique<RecordingSettingsView>();
        // The controller takes ownership of the view; this plain pointer is valid only as long as
        // the controller is. When a test passes its own window, `view` is not set here.
        view = recording.get();
        view->pane = pane.get();
        if (!extensionsPackaged) view->shownTabs.removeAll(SettingsTab::extensions);
        setup.extensionsTab.reload = [this] { view->calls << QStringLiteral("reload extensions"); };
        setup.extensionsTab.markPanelMustRefresh = [this] {
            view->calls << QStringLiteral("panel must refresh");
        };
        window = std::move(recording);
    }
    controller_ = std::make_unique<SettingsWindowController>(std::move(setup), std::move(window));
    controller_->onClosed = [this] { ++closed; };
    return *controller_;
}

void SettingsFixture::pressSave() {
    view->click(SettingsControl::saveButton);
    const QDeadlineTimer deadline(5000);
    // Waits for the button to be enabled again, for at most five seconds. It needs the recording
    // view.
    while (!view->shown.at(SettingsControl::saveButton).look.enabled && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

}  // namespace quenmar::test
