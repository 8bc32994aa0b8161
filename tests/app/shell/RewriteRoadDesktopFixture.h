#pragma once

// The rewrite road in the headless session: the delegate in this process over the real X11 shortcut,
// keyboard state, workspace and accessibility, with the real panel and Assist windows and the scripted fake
// engine, its diagnostic log switched on in a private folder. The wiring serves the road's benchmark too.

#include "DesktopFixture.h"
#include "app/assistwindow/views/AssistWindow.h"
#include "app/config/DiagnosticLog.h"
#include "app/engine/EngineQueue.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/views/RewritePanel.h"
#include "app/ui/views/WidgetDialogs.h"
#include "fake-engine/FakeEngine.h"
#include "platform/Desktop.h"
#include "platform/linux/X11HotKeys.h"
#include "selection/QuenmarAccessibilityService.h"
#include "support/FakeKeychain.h"
#include "support/FakePreferences.h"
#include "support/ui/FakeDialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quenmar::test {

// The program's own alerts, shown on the desktop. A modal alert holds whoever asked until it is answered,
// the test among them: `whileNextAlertOpen` runs inside the alert's own event loop once it is shown, to
// look at it and answer it.
class ShownDialogs final : public ui::Dialogs {
public:
    ui::AlertAnswer runAlert(const ui::Alert& alert) override {
        if (whileNextAlertOpen) QTimer::singleShot(0, qApp, std::exchange(whileNextAlertOpen, nullptr));
        return shown.runAlert(alert);
    }
    std::optional<QStringList> runOpenPanel(const ui::OpenPanel& panel) override {
        return shown.runOpenPanel(panel);
    }
    std::optional<QString> runSavePanel(const ui::SavePanel& panel) override {
        return shown.runSavePanel(panel);
    }
    void beginAlertSheet(const ui::Alert& alert, QObject* window,
                         std::function<void(ui::AlertAnswer)> done) override {
        shown.beginAlertSheet(alert, window, std::move(done));
    }
    void beginOpenPanelSheet(const ui::OpenPanel& panel, QObject* window,
                             std::function<void(std::optional<QStringList>)> done) override {
        shown.beginOpenPanelSheet(panel, window, std::move(done));
    }
    void beginSavePanelSheet(const ui::SavePanel& panel, QObject* window,
                             std::function<void(std::optional<QString>)> done) override {
        shown.beginSavePanelSheet(panel, window, std::move(done));
    }

    std::function<void()> whileNextAlertOpen;

private:
    ui::WidgetDialogs shown;
};

class RewriteRoadWiring {
public:
    RewriteRoadWiring() {
        DiagnosticLog::setContext({logFolder.path(),
                                   [](const QString& name) -> std::optional<QString> {
                                       if (name == DiagnosticLog::variable) return QStringLiteral("1");
                                       return std::nullopt;
                                   },
                                   &platform::systemClock()});
    }

    ~RewriteRoadWiring() {
        delegate.reset();
        // A rewrite still writing back hands its accessibility calls to this thread: keep its events going
        // until the engine queue has nothing left.
        desktoptest::waitUntil([] { return EngineQueue::waitUntilIdle(std::chrono::milliseconds(0)); }, 30.0);
        QThreadPool::globalInstance()->waitForDone();
        DiagnosticLog::setContext(DiagnosticLog::systemContext());
    }

    // Whether the delegate finished launching.
    bool launchDelegate() {
        const platform::Desktop desktop = platform::systemDesktop();
        AppDelegate::Services s;
        s.defaults = &defaults;
        s.environment = QProcessEnvironment::systemEnvironment();
        s.keychain = &keychain;
        s.claimSingleInstance = [] { return true; };
        s.engineLocation.packagedEnginePath = FakeEngine::executablePath();
        s.engineLocation.projectRoot = root.path();
        s.makeAccessibility = [] { return std::make_shared<QuenmarAccessibilityService>(); };
        s.makeAssistWindow = [this] {
            std::shared_ptr<AssistWindowController> window =
                AssistWindow::makeController({defaults, dialogs});
            assistWindows.push_back(window);
            return window;
        };
        s.hotKeys = &hotKeys;
        s.heldKeys = desktop.heldKeys;
        s.workspace = desktop.workspace;
        s.processIdentifier = std::int32_t(QCoreApplication::applicationPid());
        s.dialogs = realAlerts ? static_cast<ui::Dialogs*>(&shownDialogs) : &dialogs;
        s.makeRewritePanelView = [this] {
            auto view = std::make_unique<RewritePanel>();
            panel = view.get();
            return view;
        };
        delegate = std::make_unique<AppDelegate>(std::move(s));
        return delegate->applicationDidFinishLaunching();
    }

    QString log() const {
        QFile file(logFolder.path() + "/" + DiagnosticLog::logName);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // What the road shows: the log and the panel's state, for a failure's message.
    std::string roadState() const {
        QString state = log();
        if (delegate && delegate->panelController()) {
            state += QStringLiteral(" panel: %1 %2")
                         .arg(int(delegate->panelController()->presentationState()))
                         .arg(delegate->panelController()->content().status);
        }
        return state.toStdString();
    }

    // The Assist window that shows the rewrite the document did not take, when one does.
    std::shared_ptr<AssistWindowController> offeredRewriteWindow() const {
        if (assistWindows.empty()) return nullptr;
        return assistWindows.back().lock();
    }

    FakeEngine engine;
    QTemporaryDir root;
    QTemporaryDir logFolder;
    FakePreferences defaults;
    quenmar::testing::FakeKeychain keychain;
    FakeDialogs dialogs;
    // The program's own alerts, shown on the desktop, in place of the scripted ones (set before launching).
    bool realAlerts = false;
    ShownDialogs shownDialogs;
    platform::X11HotKeys hotKeys;
    RewritePanel* panel = nullptr;
    std::vector<std::weak_ptr<AssistWindowController>> assistWindows;
    std::unique_ptr<AppDelegate> delegate;
};

class RewriteRoadDesktopFixture : public ::testing::Test, public RewriteRoadWiring {
protected:
    AppDelegate& launch() {
        EXPECT_TRUE(launchDelegate());
        return *delegate;
    }
};

}  // namespace quenmar::test
