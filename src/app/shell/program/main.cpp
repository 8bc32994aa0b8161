// The quenmar program: one copy per user, a tray icon with the status menu, the settings window.

#include "app/assistwindow/views/AssistExportPanel.h"
#include "app/assistwindow/views/AssistRenamePrompt.h"
#include "app/assistwindow/views/AssistWindow.h"
#include "app/assistwindow/views/AssistWindowTabHost.h"
#include "app/config/DiagnosticLog.h"
#include "app/conversations/views/ConversationHistoryWindow.h"
#include "app/settings/views/ExtensionPaneTable.h"
#include "app/settings/views/SettingsWindow.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/program/StartupTimeline.h"
#include "app/shell/views/AboutPanel.h"
#include "app/shell/views/DocumentSummaryWindow.h"
#include "app/shell/views/MainMenuBar.h"
#include "app/shell/views/RewritePanel.h"
#include "app/shell/views/TrayStatusItem.h"
#include "app/ui/views/AccessibilityRules.h"
#include "app/ui/views/DesktopScheme.h"
#include "app/ui/views/MenuWindowPresenter.h"
#include "app/ui/views/WidgetDialogs.h"
#include "app/ui/views/WindowFit.h"
#include "platform/Desktop.h"
#include "platform/linux/ApplicationThreadCalls.h"
#include "platform/linux/EndingSignals.h"
#include "platform/linux/FileManagerReveal.h"
#include "platform/linux/FilePreferences.h"
#include "platform/linux/FreedesktopNotifications.h"
#include "platform/linux/LinuxDesktop.h"
#include "platform/linux/PortalAppearance.h"
#include "platform/linux/X11HotKeys.h"
#include "platform/linux/X11WindowHints.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "platform/linux/XlibTrayColors.h"
#include "selection/ClipboardHold.h"
#include "selection/MacOSAccessibilityAdapter.h"
#include "selection/QuenmarAccessibilityService.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <unistd.h>

#include <cstdio>

QUENMAR_MARK_LIBRARIES_READY

namespace {

using namespace quenmar;

// SIGTERM (a session ending at logout), SIGINT, SIGHUP (the terminal it was started from closed) and an
// alarm sent from outside (`timeout -s ALRM`) end the program as Quit does once answered (there is nobody
// to ask), whatever window is open: every event loop ends, a modal one too, no window is asked whether it
// may close, and what a window holds unsaved is dropped with it. The person's clipboard, held while a
// rewrite waits for its paste, goes back before the program ends (see giveClipboardBack).
void quitOnTerminationSignals(QApplication& application) {
    // Not quit(): it first closes every window and gives up when one stays open.
    platform::answerEndingSignals(application, [](int) { QCoreApplication::exit(0); });
}

// The way out, whatever ends the program (Quit, a signal), as the bridge's: every hold of the person's
// clipboard puts it back (or, for a rewrite whose paste may still come, leaves it to come back at the
// bound), and the clipboard is handed over to a clipboard manager or the keeper so that it outlives the
// program. From here on a further signal may end the process at once.
void giveClipboardBack() {
    ClipboardHold::endEvery();
    platform::handClipboardOver();
    platform::nothingLeftToGiveBack();
}

int runProgram(QApplication& application);

// How long the end waits for work on Qt's pool.
constexpr int kPoolWorkWaitMilliseconds = 3000;

}  // namespace

int main(int argc, char** argv) {
    StartupTimeline::mark("main");
    platform::keepApplicationLoopOffGlib();
    QApplication application(argc, argv);
    StartupTimeline::mark("QApplication constructed");
    // Connected first, so it runs first as the event loop ends: the threads stopped and joined there (the
    // engines', the conversations') may be waiting for an accessibility call, which is made no more.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] {
        platform::stopAccessibilityCalls();
        MacOSAccessibilityAdapter::programEnds();
    });
    const int status = runProgram(application);
    // Work on Qt's pool holds nothing of what runProgram destroyed (values, shared stores, answers that
    // drop themselves once their owner is gone), yet it may wait without a bound: a keyring read waits for
    // an unlock prompt nobody answers. It is given a few seconds; work still running then is left to end
    // with the process, which ends at once: the application object's destructor would wait for it again,
    // and the statics' destructors (the keyring's among them) would take what it uses from under it.
    if (!QThreadPool::globalInstance()->waitForDone(kPoolWorkWaitMilliseconds)) {
        std::fflush(nullptr);
        ::_exit(status);
    }
    // Every object of ours went with runProgram while the application object lives. What is still queued for
    // this thread (answers for owners that have gone, which would drop themselves) goes now too, once the
    // pool's work has ended: the application object would destroy it under a lock of its own, which
    // destroying a window it holds takes again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::removePostedEvents(&application, QEvent::MetaCall);
    return status;
}

namespace {

int runProgram(QApplication& application) {
    QApplication::setApplicationName(QStringLiteral("Quenmar"));
    QApplication::setDesktopFileName(BuildInfo::main().identifier().value_or(QStringLiteral("quenmar")));
    // Closing the last window leaves the application running in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnTerminationSignals(application);
    // What screen readers are told of our windows, before any exists: every window is read alike,
    // whichever opens first.
    ui::useAccessibilityRules();
    // Every window of ours within its screen's work area, whatever it holds: fitted as it is shown, grown or
    // framed, and when the screens change.
    ui::keepWindowsWithinScreens();
    StartupTimeline::mark("application made");

    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString identifier = BuildInfo::main().identifier().value_or(QStringLiteral("com.quenmar.app"));
    // One copy per user: a later copy hands over to the running one before it shows anything.
    SingleInstance instance(environment, identifier);
    if (!instance.claim()) return 0;
    StartupTimeline::mark("single instance claimed");
    // The tray icon first: showing it asks the tray host to dock it, and the host docks it while the rest is
    // built (the settings, the key stores, the conversations, the shortcut). Its menu acts once the
    // delegate exists; no click is read before the event loop runs. Its glyph takes the tray's colours
    // then too, before the tray host has shown it.
    auto earlyStatusItem = std::make_unique<TrayStatusItem>(StatusMenuActions{});
    StartupTimeline::mark("tray icon requested");

    platform::FilePreferences defaults(platform::FilePreferences::userFileFor(environment),
                                       platform::FilePreferences::systemManagedFile());
    MenuWindowPresenter::loadPreference(defaults);

    StartupTimeline::mark("preferences read");
    QPointer<SettingsWindow> settingsWindow;
    QList<QPointer<MainMenuBar>> menuBars;
    QPointer<AboutPanel> about;
    AppDelegate* delegatePointer = nullptr;

    platform::X11HotKeys hotKeys(environment);
    ui::WidgetDialogs dialogs;
    const platform::Desktop desktop = platform::systemDesktop();

    AppDelegate::Services services;
    services.defaults = &defaults;
    services.environment = environment;
    services.buildInfo = BuildInfo::main();
    services.keychain = &platform::systemKeychain();
    // The extensions' glyphs, secret wording and stores come from their one registry, before anything draws
    // a chip or words a keyring failure.
    installExtensionRegistry();
    services.extensionSecretStores = extensionSecretStores(*services.keychain);
    services.diagnosticsFolder = DiagnosticLog::folder();
    // Claimed above, before the tray icon.
    services.claimSingleInstance = [] { return true; };
    services.runsAloneBecause = instance.runsAloneBecause();
    services.promptForAccessibility = [] {
        platform::Accessibility* accessibility = platform::systemDesktop().accessibility;
        if (accessibility && !accessibility->isProcessTrusted(false)) accessibility->isProcessTrusted(true);
    };
    services.engineLocation = EngineLocation::forThisProgram();
    services.makeAccessibility = [] { return std::make_shared<QuenmarAccessibilityService>(); };
    services.loginItemService = std::make_shared<platform::XdgAutostartLoginItem>(
        environment, identifier, QCoreApplication::applicationFilePath());
    services.isPackagedApplication = LoginItemManager::isPackagedApplication(
        QCoreApplication::applicationFilePath(), BuildInfo::installedProgramFolder());
    // The tray glyph is drawn in the tray's own colours, else by the desktop's light or dark style.
    platform::XlibTrayColors trayColours(environment);
    StartupTimeline::mark("tray colours read");
    platform::PortalAppearance appearance;
    ui::followDesktopScheme(appearance);
    StartupTimeline::mark("desktop style asked");
    services.makeStatusItem = [&](StatusMenuActions actions) -> std::unique_ptr<StatusItem> {
        if (!earlyStatusItem) return nullptr;
        earlyStatusItem->setActions(std::move(actions));
        earlyStatusItem->followColours(TrayGlyphColours{&trayColours, &appearance});
        return std::move(earlyStatusItem);
    };
    services.launchStep = [](const char* step) { StartupTimeline::mark(step); };
    // Every window of ours carries the main menu.
    auto attachMainMenu = [&](QWidget* window) {
        MainMenuBar::Handlers handlers;
        handlers.perform = [&delegatePointer](const QString& action) {
            if (delegatePointer) delegatePointer->performMenuAction(action);
        };
        handlers.validate = [&delegatePointer](const QString& action) {
            return delegatePointer ? delegatePointer->validateMenuItem(action) : MenuItemState{};
        };
        auto* bar = new MainMenuBar(delegatePointer->mainMenu(), handlers, window);
        window->layout()->setMenuBar(bar);
        menuBars << bar;
    };
    services.makeSettingsView = [&](const SettingsViewContext& context) {
        std::unique_ptr<SettingsWindow> window = SettingsWindow::make(context, defaults, dialogs);
        settingsWindow = window.get();
        attachMainMenu(window.get());
        return window;
    };
    services.showLog = [&application](const QString& logFile) {
        // Without a file manager on the bus, the folder that holds the log.
        platform::revealInFileManager(logFile, &application, [logFile] {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(logFile).absolutePath()));
        });
    };
    services.makeDocumentSummaryView = [&] {
        auto window = std::make_unique<DocumentSummaryWindow>();
        attachMainMenu(window.get());
        return window;
    };
    services.makeConversationHistoryView = [&] {
        auto window = std::make_unique<ConversationHistoryWindow>();
        attachMainMenu(window.get());
        return window;
    };
    services.mainMenuChanged = [&menuBars] {
        for (const QPointer<MainMenuBar>& bar : menuBars) {
            if (bar) bar->rebuild();
        }
    };
    services.showAboutPanel = [&about](const QString& version) {
        if (!about) {
            about = new AboutPanel(version);
            about->setAttribute(Qt::WA_DeleteOnClose);
        }
        about->show();
        about->raise();
        about->activateWindow();
    };
    // The delegate has asked about what quitting would lose: every event loop ends, as at SIGTERM, and no
    // window is asked again (quit() asks each, and one that stays open refuses it).
    services.quit = [] { QCoreApplication::exit(0); };
    services.dialogs = &dialogs;
    platform::FreedesktopNotifications notifications;
    services.notifications = &notifications;
    services.copyToClipboard = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    services.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    services.programPath = QCoreApplication::applicationFilePath();
    // The application's place: the install prefix above its bin folder.
    services.bundlePath = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    services.home = QDir::homePath();
    services.hotKeys = &hotKeys;
    services.heldKeys = desktop.heldKeys;
    services.workspace = desktop.workspace;
    services.processIdentifier = std::int32_t(QCoreApplication::applicationPid());
    services.makeRewritePanelView = [] { return std::make_unique<RewritePanel>(); };
    platform::X11WindowHints windowHints;
    AssistWindowTabHost tabHost(&windowHints);
    services.assistTabHost = &tabHost;
    services.assistNamePrompt = &AssistRenamePrompt::ask;
    services.assistExportPanel = [](QObject* window,
                                    const AssistController::Dependencies::ExportRequest& request,
                                    std::function<void(std::optional<QString>)> done) {
        AssistExportPanel::run(window, {request.suggestedName, request.filter, request.message},
                               std::move(done));
    };
    services.makeAssistWindow = [&] {
        auto controller = AssistWindow::makeController({defaults, dialogs, &windowHints});
        if (auto* window = dynamic_cast<QWidget*>(&controller->window())) attachMainMenu(window);
        return std::shared_ptr<AssistWindowController>(std::move(controller));
    };
    services.hasVisibleWindows = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->isWindow() && !widget->inherits("QMenu")) return true;
        }
        return false;
    };

    AppDelegate delegate(std::move(services));
    delegatePointer = &delegate;
    if (!delegate.applicationDidFinishLaunching()) return 0;
    StartupTimeline::mark("launched");
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate, &AppDelegate::reopen);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate,
                     &AppDelegate::applicationWillTerminate);
    QObject::connect(&application, &QGuiApplication::applicationStateChanged, &delegate,
                     [&delegate](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive) delegate.applicationBecameActive();
                     });
    QTimer::singleShot(0, [] { StartupTimeline::mark("event loop running"); });
    const int status = QApplication::exec();
    // The engines have stopped and their threads ended (aboutToQuit), and a read or write through the
    // clipboard that begins from now on (on Qt's pool) declines before it touches it.
    giveClipboardBack();
    delete about;
    return status;
}

}  // namespace
