#pragma once

// A delegate over fakes: preferences, keychain, login item, the fake engine, a recording status item and
// settings view, and the real Assist conversations with windows that record what they are told.

#include "app/config/DiagnosticLog.h"
#include "app/conversations/ConversationsQueue.h"
#include "app/engine/EngineQueue.h"
#include "app/engine/EngineTestSupport.h"
#include "app/settings/views/ExtensionPaneTable.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AssistConversationServices.h"
#include "selection/QuenmarAccessibilityService.h"
#include "support/FakeDesktop.h"
#include "support/FakeHotKeys.h"
#include "support/FakeKeychain.h"
#include "support/FakeLoginItemService.h"
#include "support/FakeNotificationCenter.h"
#include "support/FakeReleaseScheduler.h"
#include "support/WaitUntil.h"
#include "support/assistwindow/RecordingAssistWindow.h"
#include "support/settings/RecordingSettingsView.h"
#include "support/ui/FakeDialogs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace quenmar::test {

class FakeStatusItem final : public StatusItem {
public:
    void setToolTip(const QString& text) override { toolTip = text; }
    void setBusy(bool value) override { busy = value; }
    void setExtensionsVisible(bool visible) override { extensionsVisible = visible; }
    void setUpdateItem(const QString& title, bool visible) override {
        updateVisible = visible && !title.isEmpty();
        updateTitle = title;
    }
    void popUp() override { ++popUps; }
    StatusMenuActions actions;
    QString toolTip;
    bool busy = false;
    bool extensionsVisible = false;
    bool updateVisible = false;
    QString updateTitle;
    int popUps = 0;
};

// The main thread's delayed steps on the fake clock: they run inside desktop.clock.runEventLoop(). Work
// that waits on other programs runs there too, at once: the fake desktop and clock are the test's thread's.
class FakeScheduler final : public MainThreadScheduler {
public:
    explicit FakeScheduler(FakeClock& clock) : clock_(clock) {}
    void after(double seconds, QObject* context, std::function<void()> work) override {
        clock_.post(clock_.now() + seconds, [context = QPointer<QObject>(context), work = std::move(work)] {
            if (context) work();
        });
    }
    void offMainThread(QObject* context, std::function<void()> work, std::function<void()> done) override {
        clock_.post(clock_.now(),
                    [context = QPointer<QObject>(context), work = std::move(work), done = std::move(done)] {
                        work();
                        if (context) done();
                    });
    }

private:
    FakeClock& clock_;
};

// The panel as the controller drives it, with the fake time of each presentation.
class FakeRewritePanelView final : public RewritePanelView {
public:
    explicit FakeRewritePanelView(FakeClock& clock) : clock_(clock) {}
    void setContent(const RewritePanelContent& c) override { content = c; }
    void present() override {
        visible = true;
        keyboardTaken = true;
        presentedAt << clock_.now();
    }
    void presentBesideKeyboard() override {
        visible = true;
        keyboardTaken = false;
        presentedAt << clock_.now();
    }
    void orderOut() override { visible = false; }
    RewritePanelContent content;
    bool visible = false;
    bool keyboardTaken = false;  // by the last presentation
    QList<double> presentedAt;

private:
    FakeClock& clock_;
};

class FakeSummaryView final : public DocumentSummaryView {
public:
    void setState(const DocumentSummaryViewState& s, bool top) override {
        state = s;
        scrolledToTop = top;
    }
    void present() override {
        visible = true;
        ++presents;
    }
    void orderOut() override { visible = false; }
    void dismissed() override { ++dismissals; }
    QObject* window() override { return &windowObject; }
    // The user closes the window from its title bar (or with Alt+F4): it closes when the controller lets it.
    void closeFromTitleBar() {
        if (windowShouldClose && !windowShouldClose()) return;
        visible = false;
        onWindowWillClose();
    }

    DocumentSummaryViewState state;
    bool scrolledToTop = false;
    bool visible = false;
    int presents = 0;
    int dismissals = 0;
    QObject windowObject;
};

class FakeHistoryView final : public ConversationHistoryView {
public:
    void showRows(const QList<ConversationHistoryRow>& shown) override { rows = shown; }
    int selectedRow() const override { return selected; }
    void showStatus(const QString& text) override { status = text; }
    void enableButtons(bool, bool) override {}
    void present() override { ++presents; }
    QObject* window() override { return &windowObject; }

    QList<ConversationHistoryRow> rows;
    int selected = -1;
    QString status;
    int presents = 0;
    QObject windowObject;
};

struct ShellFixture {
    FakeEngine engine;
    QTemporaryDir root;
    QTemporaryDir logFolder;
    FakePreferences defaults;
    quenmar::testing::FakeKeychain keychain;
    std::shared_ptr<FakeLoginItemService> login = std::make_shared<FakeLoginItemService>();
    QProcessEnvironment environment;
    BuildInfo buildInfo{{{BuildInfo::identifierKey, QString("com.quenmar.app")},
                         {BuildInfo::versionKey, QString("1.4.0")},
                         {BuildInfo::buildKey, QString("57")}}};
    bool claim = true;
    FakeHotKeys hotKeys;
    FakeDesktop desktop;
    FakeScheduler scheduler{desktop.clock};
    FakeRewritePanelView* panel = nullptr;
    static constexpr std::int32_t ownProcess = 4242;
    // This program's process as the delegate knows it (set before `launch`): the selection library knows
    // it as the test's own, which a test of our own windows in front gives it.
    std::int32_t processIdentifier = ownProcess;
    int menuChanges = 0;
    QStringList aboutVersions;
    int quits = 0;
    int accessibilityPrompts = 0;
    bool visibleWindows = false;

    FakeDialogs dialogs;
    quenmar::testing::FakeNotificationCenter notifications;
    QStringList copied;
    QList<QUrl> opened;
    QUrl releaseManifestURL = unreachableAddress();
    // The update check after launch waits past an ordinary test; the tests of the check wait for nothing.
    int siteCheckDelayMilliseconds = 600000;
    std::function<QDateTime()> now;
    QString bundlePath = QStringLiteral("/usr/local");
    std::function<InstallerToolRun(const QString&, const QStringList&)> runInstallerTool;

    FakeStatusItem* status = nullptr;
    RecordingSettingsView* settings = nullptr;
    std::optional<SettingsViewContext> settingsContext;  // what the settings view was made with
    FakeSummaryView* summary = nullptr;
    FakeHistoryView* history = nullptr;
    AssistConversationServices* assist = nullptr;
    // Where the Assist windows are pages, when a test gives one before the launch; else each stands alone.
    AssistTabHost* assistTabHost = nullptr;
    // Every Assist window made, in order; each lives as long as its conversation.
    QList<RecordingAssistWindow*> assistWindows;
    std::vector<std::weak_ptr<AssistWindowController>> assistControllers;
    std::unique_ptr<AppDelegate> delegate;

    ShellFixture() {
        DiagnosticLog::setContext({logFolder.path(),
                                   [](const QString& name) -> std::optional<QString> {
                                       if (name == DiagnosticLog::variable) return QStringLiteral("1");
                                       return std::nullopt;
                                   },
                                   &platform::systemClock()});
    }
    ~ShellFixture() {
        delegate.reset();
        // Engine queries the conversations started read the preferences until they end.
        EngineQueue::waitUntilIdle(std::chrono::seconds(10));
        // So do the saved conversations' store operations, which read the fixture's keychain.
        ConversationsQueue::shared().waitUntilIdle(std::chrono::seconds(10));
        QThreadPool::globalInstance()->waitForDone();
        DiagnosticLog::setContext(DiagnosticLog::systemContext());
    }

    AppDelegate::Services services() {
        AppDelegate::Services s;
        s.defaults = &defaults;
        s.environment = environment;
        s.buildInfo = buildInfo;
        s.keychain = &keychain;
        s.extensionSecretStores = extensionSecretStores(keychain);
        s.claimSingleInstance = [this] { return claim; };
        s.engineLocation.packagedEnginePath = FakeEngine::executablePath();
        s.engineLocation.projectRoot = root.path();
        s.makeAssistWindow = [this] {
            auto window = std::make_unique<RecordingAssistWindow>();
            if (assistTabHost) {
                window->host = assistTabHost;
                window->windowObject()->setObjectName(QStringLiteral("page%1").arg(assistWindows.size() + 1));
            }
            assistWindows << window.get();
            auto controller = std::make_shared<AssistWindowController>(
                std::move(window), AssistWindowController::Services{defaults, dialogs});
            assistControllers.push_back(controller);
            return controller;
        };
        s.makeSettingsView = [this](const SettingsViewContext& context) {
            settingsContext = context;
            auto view = std::make_unique<RecordingSettingsView>();
            settings = view.get();
            return view;
        };
        s.loginItemService = login;
        s.isPackagedApplication = true;
        s.makeStatusItem = [this](StatusMenuActions actions) {
            auto item = std::make_unique<FakeStatusItem>();
            item->actions = std::move(actions);
            status = item.get();
            return item;
        };
        s.mainMenuChanged = [this] { ++menuChanges; };
        s.showAboutPanel = [this](const QString& version) { aboutVersions << version; };
        s.quit = [this] { ++quits; };
        s.promptForAccessibility = [this] { ++accessibilityPrompts; };
        s.hasVisibleWindows = [this] { return visibleWindows; };
        s.hotKeys = &hotKeys;
        s.dialogs = &dialogs;
        s.assistTabHost = assistTabHost;
        s.heldKeys = &desktop.heldKeys;
        s.workspace = &desktop.workspace;
        s.processIdentifier = processIdentifier;
        s.clock = &desktop.clock;
        s.scheduler = &scheduler;
        s.makeAccessibility = [this] {
            return std::make_shared<QuenmarAccessibilityService>(
                desktop.desktop(), std::make_shared<FakeReleaseScheduler>(desktop.clock));
        };
        s.makeRewritePanelView = [this] {
            auto view = std::make_unique<FakeRewritePanelView>(desktop.clock);
            panel = view.get();
            return view;
        };
        s.notifications = &notifications;
        s.makeDocumentSummaryView = [this] {
            auto view = std::make_unique<FakeSummaryView>();
            summary = view.get();
            return view;
        };
        s.makeConversationHistoryView = [this] {
            auto view = std::make_unique<FakeHistoryView>();
            history = view.get();
            return view;
        };
        s.copyToClipboard = [this](const QString& text) { copied << text; };
        s.openURL = [this](const QUrl& url) { opened << url; };
        s.releaseManifestURL = releaseManifestURL;
        s.siteCheckDelayMilliseconds = siteCheckDelayMilliseconds;
        s.now = now;
        s.bundlePath = bundlePath;
        s.home = root.path();
        s.runInstallerTool = runInstallerTool;
        return s;
    }

    AppDelegate& launch() {
        delegate = std::make_unique<AppDelegate>(services());
        // The hidden windows follow on the event loop.
        if (delegate->applicationDidFinishLaunching()) {
            EXPECT_TRUE(waitUntil([&] { return delegate->launchSettled(); }));
        }
        assist = delegate->conversations();
        QThreadPool::globalInstance()->waitForDone();
        return *delegate;
    }

    // The controller of the first Assist window made (the first conversation's); none fails the test.
    AssistWindowController& firstAssistWindow() {
        const std::shared_ptr<AssistWindowController> controller =
            assistControllers.empty() ? nullptr : assistControllers.front().lock();
        if (!controller) {
            ADD_FAILURE() << "no Assist window was made";
            throw std::runtime_error("no Assist window was made");
        }
        return *controller;
    }

    // An address where nothing listens: an update check ends at once, silently.
    static QUrl unreachableAddress() {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        return QUrl(QStringLiteral("http://127.0.0.1:%1/latest.json").arg(closed.serverPort()));
    }

    QString log() const {
        QFile file(logFolder.path() + "/" + DiagnosticLog::logName);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll());
    }
};

}  // namespace quenmar::test
