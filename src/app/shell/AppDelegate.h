#pragma once

// The one object that owns every long-lived service of the application: the settings store and the
// settings in force, the key stores, the main engine runner, the Assist conversations, the settings
// window, the status item and the main menu, and the managed-settings timer. It builds them once, in a
// fixed order, when launching finishes (the windows a person may never open on first use), and refuses to
// run as a second copy. Everything here runs on the
// main thread. The services that touch the desktop come in through `Services`, real ones from the
// program, fakes from the tests.

#include "app/assistwindow/AssistWindowController.h"
#include "app/config/AppConfiguration.h"
#include "app/config/AppConfigurationStore.h"
#include "app/config/BuildInfo.h"
#include "app/config/KeychainAPIKeyStore.h"
#include "app/config/LoginItemManager.h"
#include "app/conversations/ConversationHistory.h"
#include "app/conversations/ConversationKeeper.h"
#include "app/engine/EngineLocation.h"
#include "app/engine/RewriteRunner.h"
#include "app/extensions/core/ExtensionDescription.h"
#include "app/extensions/core/SecretStores.h"
#include "app/settings/SettingsWindowController.h"
#include "app/shell/ApplicationMainMenu.h"
#include "app/shell/AssistConversationServices.h"
#include "app/shell/DocumentSummaryWindowController.h"
#include "app/shell/DocumentTextExtractor.h"
#include "app/shell/GlobalHotKey.h"
#include "app/shell/InstallerImage.h"
#include "app/shell/InstallerTool.h"
#include "app/shell/MainThreadScheduler.h"
#include "app/shell/MenuValidation.h"
#include "app/shell/ReleaseManifest.h"
#include "app/shell/RewritePanelController.h"
#include "app/shell/StatusItem.h"
#include "app/ui/Dialogs.h"
#include "app/ui/WorkEvent.h"
#include "platform/Clock.h"
#include "platform/HotKeys.h"
#include "platform/KeyEvents.h"
#include "platform/Keychain.h"
#include "platform/NotificationCenter.h"
#include "platform/Preferences.h"
#include "platform/Workspace.h"
#include "selection/QuenmarAccessibilityService.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QProcessEnvironment>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quenmar {

class SystemWorkNotificationCentre;

class AppDelegate : public QObject {
    Q_OBJECT

public:
    struct Services {
        platform::Preferences* defaults = nullptr;  // the user's preferences with the forced values
        QProcessEnvironment environment;            // captured at start
        BuildInfo buildInfo;
        platform::Keychain* keychain = nullptr;
        // The stores of their own that extensions keep secrets in, each found by its name (the program makes
        // them from the extensions' registry).
        SecretStores extensionSecretStores;
        // The diagnostic log's folder and the time its stale files are judged by.
        QString diagnosticsFolder;
        std::function<QDateTime()> now;
        // True when this process may go on; false after handing over to the copy already running.
        std::function<bool()> claimSingleInstance;
        // Why this copy runs on its own, when it does (SingleInstance::runsAloneBecause): told once.
        std::optional<QString> runsAloneBecause;
        // Asks for the accessibility interface when it is not on (the answer is not used).
        std::function<void()> promptForAccessibility;
        EngineLocation engineLocation;
        std::function<std::shared_ptr<QuenmarAccessibilityService>()> makeAccessibility;
        // Every Assist conversation's window; without it no conversation is made.
        std::function<std::shared_ptr<AssistWindowController>()> makeAssistWindow;
        // Arranges the Assist windows in tab groups; without it each window stands alone.
        AssistTabHost* assistTabHost = nullptr;
        // Asks for a tab's name and a group's; asks where a transcript is saved. Without them, nothing is
        // renamed or exported.
        AssistNamePrompt assistNamePrompt;
        decltype(AssistController::Dependencies::exportPanel) assistExportPanel;
        // The History window of saved conversations; without it there is none.
        std::function<std::unique_ptr<ConversationHistoryView>()> makeConversationHistoryView;
        std::function<std::unique_ptr<SettingsWindowView>(const SettingsViewContext&)> makeSettingsView;
        // Shows the diagnostic log file in the file manager.
        std::function<void(const QString& logFile)> showLog;
        std::shared_ptr<platform::LoginItemService> loginItemService;
        bool isPackagedApplication = false;
        std::function<std::unique_ptr<StatusItem>(StatusMenuActions)> makeStatusItem;
        // The menu bars rebuild themselves from `mainMenu()`.
        std::function<void()> mainMenuChanged;
        std::function<void(const QString& version)> showAboutPanel;
        // Ends the program once Quit is decided: no window is asked again.
        std::function<void()> quit;
        // Whether any window of ours is on screen.
        std::function<bool()> hasVisibleWindows;
        // The global shortcut; without it no shortcut can be registered.
        platform::HotKeys* hotKeys = nullptr;
        // The keys held down, for the waits of the shortcut and the rewrite; without it none are.
        platform::HeldKeys* heldKeys = nullptr;
        // The front application and its activation.
        platform::Workspace* workspace = nullptr;
        // This process, which never becomes the rewrite target.
        std::int32_t processIdentifier = 0;
        // The timing of the capture line; the system clock when not given.
        platform::Clock* clock = nullptr;
        // The short waits on the main thread; the event loop's timers when not given.
        MainThreadScheduler* scheduler = nullptr;
        // The rewrite panel; without it the panel keeps its state only.
        std::function<std::unique_ptr<RewritePanelView>()> makeRewritePanelView;
        int managedCheckIntervalMilliseconds = 30000;
        // Told each step of the launch as it ends, for the start-up timeline; nothing when not given.
        std::function<void(const char* step)> launchStep;
        // The update check after launch waits this long, so that the tray icon and the rewrite panel need not
        // share the processor with it.
        int siteCheckDelayMilliseconds = 3000;

        // Alerts and open and save panels.
        ui::Dialogs* dialogs = nullptr;
        // The desktop's notification service; none means notifications are never posted.
        platform::NotificationCenter* notifications = nullptr;
        std::function<std::unique_ptr<DocumentSummaryView>()> makeDocumentSummaryView;
        std::function<void(const QString&)> copyToClipboard;
        // Opens an address with the desktop's default handler.
        std::function<void(const QUrl&)> openURL;
        QUrl releaseManifestURL;  // empty: the build's own
        // Where the application is installed (the install prefix), the running program and the home folder.
        QString bundlePath;
        QString programPath;
        QString home;
        // Empty: /usr/local/bin, then .local/bin in the home folder.
        QStringList commandLineFolders;
        // Runs the disk-image tool; the real one when not given.
        std::function<InstallerToolRun(const QString&, const QStringList&)> runInstallerTool;
    };

    explicit AppDelegate(Services services, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence. False when another copy runs: nothing was built.
    bool applicationDidFinishLaunching();
    // A second launch handed over to this one.
    void reopen();
    // The application came to the front.
    void applicationBecameActive();
    // The application is about to end.
    void applicationWillTerminate();

    // --- Menus -----------------------------------------------------------------------------------------
    const ApplicationMainMenu& mainMenu() const { return mainMenu_; }
    void refreshTabsMenu();
    MenuItemState validateMenuItem(const QString& action) const;
    // Runs a main-menu action by name ("openNewAssistTab", "terminate", ...); false for one the delegate does
    // not own.
    bool performMenuAction(const QString& action);
    void updateBusyIndicator();
    QString statusToolTip() const;
    void showAbout();
    void showSettings();
    void showExtensions();
    // Quit (the status menu's, the application menu's): with work that quitting would lose, one question
    // names it first (Cancel keeps everything); then the windows give up what they held and the program
    // ends.
    void quitApplication();
    // Always true, as the reopen of a running application is always handled.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

    // --- The global shortcut ----------------------------------------------------------------------------
    // Registers the shortcut; on failure the one registered before stays in force.
    std::optional<GlobalHotKeyError> registerHotKey(HotKeyChoice choice);
    // Opens the panel once the shortcut's keys are released, or at the eleventh look (0.04 s apart).
    void showRewritePanelAfterShortcutRelease(int attempt);

    // --- The rewrite road ------------------------------------------------------------------------------
    // The entry point, also the status menu's "Rewrite Selection…".
    void showRewritePanel();
    // Sanitize: a redacted copy of the captured selection in an Assist window.
    void startRedaction(std::shared_ptr<AppSelectionSession> selection);
    RewritePanelController* panelController() const { return panelController_.get(); }
    const std::optional<std::int32_t>& rewriteTargetApplication() const { return rewriteTargetApplication_; }

    // --- Settings application --------------------------------------------------------------------------
    std::optional<GlobalHotKeyError> applyConfiguration(const AppConfiguration& configuration);
    void updateRunners(const AppConfiguration& configuration);
    void reapplyManagedSettingsIfChanged();
    // Reads the catalogue; `done` gets the resulting list on the main thread.
    void reloadExtensionCatalog(std::function<void(const QList<ExtensionDescription>&)> done = {});
    void refreshExtensionVisibility();
    bool extensionsOffered() const;

    // --- Requests outside the conversations ------------------------------------------------------------
    bool requestInProgress = false;
    bool selectionCaptureInProgress = false;
    // Whether work outside the Assist conversations (a rewrite, a document summary) may start now.
    bool mayStartOutsideTab() const;
    // The refusal while another request runs.
    void showRequestInProgressNotice();
    // Whether text may be sent to the configured endpoint; asks once per provider and endpoint.
    bool ensureEndpointConsent();
    // Whether new work may start in the Assist conversations (for no particular conversation); shows the
    // notice when not.
    bool mayStartInTab();

    // --- Document summary ------------------------------------------------------------------------------
    void summarizeDocument();
    DocumentSummaryWindowController* documentSummaryWindow() const { return summaryWindow_.get(); }

    // --- Background chores -----------------------------------------------------------------------------
    void openDownloadPage();
    const std::optional<ReleaseManifest>& availableUpdate() const { return availableUpdate_; }
    void installCommandLineTool();

    // --- State, read by tests and by the later steps -----------------------------------------------------
    const AppConfiguration& configuration() const { return configuration_; }
    AppConfigurationStore* configurationStore() const { return configurationStore_.get(); }
    const std::shared_ptr<RewriteRunner>& runner() const { return runner_; }
    AssistConversationServices* conversations() const { return conversations_.get(); }
    ConversationKeeper* keeper() const { return keeper_.get(); }
    ConversationHistory* history() const { return history_.get(); }
    SettingsWindowController* settingsController() const { return settingsController_.get(); }
    // Launched, with the accessibility check made and the rewrite panel built.
    bool launchSettled() const { return launched_ && hiddenParts_.empty(); }
    StatusItem* statusItem() const { return statusItem_.get(); }
    const std::shared_ptr<KeychainAPIKeyStore>& apiKeyStore() const { return apiKeyStore_; }
    const std::optional<HotKeyChoice>& hotKeyChoice() const { return hotKeyChoice_; }
    const QList<ExtensionDescription>& extensionCatalog() const { return extensionCatalog_; }
    bool managedByPolicy() const { return managedByPolicy_; }
    const std::optional<QString>& extensionPolicyReason() const { return extensionPolicyReason_; }
    bool migratedConnectionSecrets() const { return migratedConnectionSecrets_; }
    const QMap<QString, QString>& managedSnapshot() const { return managedSnapshot_; }
    bool extensionsMenuItemVisible() const { return extensionsMenuItemVisible_; }
    bool extensionsPackaged() const;

signals:
    // The catalogue load started when the settings window closed has finished.
    void extensionCatalogLoaded();

private:
    class AssistHostAdapter;

    // Launch steps.
    void launchStep(const char* step) const;
    void makeKeeperAndHistory();
    std::shared_ptr<ConversationsStore> makeConversationsStore() const;
    void installWorkNotifications();
    // `settled`: what launch set aside, told with the other launch notices; `fileChanged`: launch wrote to
    // the person's settings file.
    void buildHiddenPartsWhenIdle(const SettledConfiguration& settled, bool fileChanged);
    void buildNextHiddenPart();
    // An alert nobody has to answer.
    void tell(const QString& title, const QString& text);
    void runSiteChecks();
    void offerInstallerCleanup();

    void bringForward(WorkEvent::Target target);
    void checkForNewerRelease();
    void handleDocumentExtraction(const DocumentExtractionOutcome& outcome, const QString& sourcePath);
    bool confirmOffDeviceDocumentTransferIfNeeded(const ExtractedDocument& document);
    QDateTime now() const;
    InstallerContext installerContext() const;

    void observeDefaults();
    void loadSettings();
    void importAPIKeyFromEnvironment();
    void createSettingsWindow();
    // The windows, each built on first need (the panel also once the event loop runs).
    SettingsWindowController* settings();
    RewritePanelController& panel();
    DocumentSummaryWindowController* summary();
    void configureStatusItem();
    void startManagedChecks();
    MainThreadScheduler& scheduler();
    platform::Clock& clock() const;
    void finishShowingRewritePanel(const QString& modelSummary);
    // What the shortcut's capture found, in the panel and the capture's log line.
    void showCapture(BridgeResult<std::shared_ptr<AppSelectionSession>> captured, const QString& modelSummary,
                     double started);
    void panelActionChosen(PanelAction action, const std::shared_ptr<AppSelectionSession>& selection);
    bool targetIsFront() const;
    // Brings back the window that held the selection, else its program.
    void raiseRewriteTarget(AppSelectionSession& selection);
    // Where the wait after a rewrite's choice stands: for the target back in front with no key held, and for
    // what another program in front means.
    struct FocusWait {
        int attempt = 0;
        std::optional<double> anotherSince;  // since when another program has been in front, unbroken
        bool raised = false;                 // the target was asked to come to the front
    };
    void prepareRewriteAfterFocusRestoration(RewriteMode mode, std::shared_ptr<AppSelectionSession> selection,
                                             FocusWait wait);
    // One look of a wait for the target to be back in front with no key held: nothing while the wait goes
    // on (`wait` counts it), else whether the person went on to another program meanwhile.
    std::optional<bool> lookForTarget(FocusWait& wait, AppSelectionSession& selection);
    void startRewrite(RewriteMode mode, std::shared_ptr<AppSelectionSession> selection);
    // Whether the last write was refused only for what was in front: a window of this program, or none
    // (never the person's change to the selection, nor their going on in another program).
    bool refusedForOurWindow(const AppSelectionSession& selection) const;
    bool ownWindowInFront() const;
    // The write-back once no window of ours is in front: the target raised again where nothing else is, and
    // the rewrite written under the guard; offered instead when the person went on to another program, or
    // stayed in a window of ours for ClipboardHold::longestHold() since `behindOursSince`.
    void writeBackAgain(RewriteMode mode, const QString& text, std::shared_ptr<AppSelectionSession> selection,
                        double started, FocusWait wait, double behindOursSince);
    // The rewrite's end, told and logged by what its write did (`written`: the guard let it through). An
    // unwritten rewrite is offered with why, `unwrittenReason` where the write's record does not say it.
    void rewriteEnded(RewriteMode mode, const QString& text, bool written, AppSelectionSession& selection,
                      double started, const std::optional<QString>& unwrittenReason = std::nullopt);
    void endRewriteRequest();
    // The rewrite in an Assist window for copying, with why it is not in the document. `inBackground`: the
    // person is at work in another program, and the window shows without taking the keyboard from it.
    void offerRewrite(RewriteMode mode, const QString& text, const QString& status,
                      bool inBackground = false);
    // The panel's notice for a rewrite written but not seen in place; its number (see
    // RewritePanelController).
    quint64 showUnverifiedRewrite(RewriteMode mode, const QString& text, const ReplacementWrite& write);
    void setExtensionCatalog(QList<ExtensionDescription> catalog);
    // A catalogue read by the delegate or by the Extensions page: the secret migration after the first
    // one that lists extensions, then the state applied.
    void adoptCatalogState(struct ExtensionCatalogState state,
                           std::function<void(const QList<ExtensionDescription>&)> done);
    void applyCatalogState(const struct ExtensionCatalogState& state,
                           std::function<void(const QList<ExtensionDescription>&)> done);
    void loadExtensionCatalogInBackground();
    // The stored settings as they run: each value that fails its check set aside for its default.
    SettledConfiguration loadSettled() const;
    bool tabsOn() const;

    Services services_;
    bool launched_ = false;

    std::unique_ptr<AppConfigurationStore> configurationStore_;
    std::unique_ptr<AssistHostAdapter> assistHost_;
    std::unique_ptr<ConversationKeeper> keeper_;
    std::unique_ptr<AssistConversationServices> conversations_;
    std::unique_ptr<ConversationHistory> history_;
    std::unique_ptr<ConversationTabHistory> tabHistory_;
    std::shared_ptr<KeychainAPIKeyStore> apiKeyStore_;
    std::shared_ptr<RewriteRunner> runner_;
    // The metric-embedding key store the runner reads, also edited by the semantic index panel.
    std::shared_ptr<EmbeddingKeyStoring> embeddingKeys_;
    // The extensions' registered secret stores: the engine's environment signs in with them, and the panes
    // keep them.
    SecretStores secretStores_;
    // Captures and replaces selections for the rewrite panel and the Assist tasks; none without a factory.
    std::shared_ptr<QuenmarAccessibilityService> accessibility_;
    std::unique_ptr<SettingsWindowController> settingsController_;
    std::unique_ptr<StatusItem> statusItem_;
    ApplicationMainMenu mainMenu_;
    AppConfiguration configuration_;
    std::optional<HotKeyChoice> hotKeyChoice_;
    std::unique_ptr<GlobalHotKey> hotKey_;
    std::unique_ptr<MainThreadScheduler> ownScheduler_;
    std::unique_ptr<RewritePanelController> panelController_;
    std::optional<std::int32_t> rewriteTargetApplication_;
    // A shortcut's handling is under way (its notice, its consent alert or its capture): those run an event
    // loop of their own, and a press meanwhile would open a panel that their modal alert keeps from keys.
    bool shortcutHandling_ = false;
    // Quit's question is open: another Quit meanwhile asks nothing more.
    bool quitQuestionOpen_ = false;
    bool migratedConnectionSecrets_ = false;
    bool managedByPolicy_ = false;
    std::optional<QString> extensionPolicyReason_;
    QMap<QString, QString> managedSnapshot_;
    QTimer managedCheckTimer_;
    QList<ExtensionDescription> extensionCatalog_;
    bool extensionsMenuItemVisible_ = false;

    std::shared_ptr<SystemWorkNotificationCentre> workCentre_;
    DocumentTextExtractor documentExtractor_;
    // The cancel of the document being read, if any: set by Cancel, by a newer choice and at the end.
    std::shared_ptr<std::atomic_bool> documentReading_;
    std::unique_ptr<DocumentSummaryWindowController> summaryWindow_;
    // The parts still to build on the event loop after launch, in order.
    std::vector<std::function<void()>> hiddenParts_;
    std::optional<QDateTime> lastSiteCheck_;
    std::optional<ReleaseManifest> availableUpdate_;
};

}  // namespace quenmar
