/*
 * Starts the application inside a gtest fixture, lets a test act on it through its widgets, and
 * takes it down again in a fixed order. The constructor points the configuration and data folders
 * into a temporary directory, and launch() then reads that environment and fills the bundle of
 * services the application is built from. The factories in that bundle hand each view to the
 * application and keep only a raw or weak pointer, which the steps use to reach the tray menu and
 * the Assist windows. So launch() has to come before those steps, and what they return lives no
 * longer than the application keeps it. quit() runs from the destructor at the latest.
 */
#pragma once

// The whole application in this process, wired as the program wires it (the tray's status menu, the real
// Assist, History and settings windows, the X11 shortcut, accessibility and workspace), its settings in a
// private configuration folder and the scripted fake engine where the runner looks for it. Each step waits
// on what the user would see, with a bound.

#include "DesktopFixture.h"
#include "app/assistwindow/views/AssistCircleButton.h"
#include "app/assistwindow/views/AssistComposer.h"
#include "app/assistwindow/views/AssistComposerArea.h"
#include "app/assistwindow/views/AssistFooterArea.h"
#include "app/assistwindow/views/AssistWindow.h"
#include "app/assistwindow/views/AssistWindowTabHost.h"
#include "app/config/DiagnosticLog.h"
#include "app/conversations/ConversationsQueue.h"
#include "app/conversations/views/ConversationHistoryWindow.h"
#include "app/engine/EngineQueue.h"
#include "app/settings/views/SettingsWindow.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/PanelAction.h"
#include "app/shell/views/RewritePanel.h"
#include "app/shell/views/TrayStatusItem.h"
#include "app/ui/views/WindowFit.h"
#include "fake-engine/FakeEngine.h"
#include "platform/Desktop.h"
#include "platform/Keychain.h"
#include "platform/linux/FilePreferences.h"
#include "platform/linux/X11HotKeys.h"
#include "selection/QuenmarAccessibilityService.h"
#include "support/FakeKeychain.h"
#include "support/FakeLoginItemService.h"
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeDialogs.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <stdexcept>

namespace quenmar::test {

// False both when no run comes back and when the tool exits with a nonzero code.
inline bool xdotool(const QStringList& arguments) {
    const auto run = desktoptest::runProgram(QStringLiteral("xdotool"), arguments);
    return run && run->exitCode == 0;
}

class WholeApplicationFixture : public ::testing::Test {
protected:
    WholeApplicationFixture() {
        // Set before launch() takes its copy of the environment. The member initialisers have run
        // by now, so hotKeys was given the environment without these two values.
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        // The log's own variable reads as "1" here whatever the process environment holds, and
        // every other name reads as unset.
        DiagnosticLog::setContext({home.path(),
                                   [](const QString& name) -> std::optional<QString> {
                                       if (name == DiagnosticLog::variable) return QStringLiteral("1");
                                       return std::nullopt;
                                   },
                                   &platform::systemClock()});
    }

    ~WholeApplicationFixture() override {
        // Runs while the members, the temporary folder and both variables still exist. After a
        // test's own quit() it returns at once.
        quit();
        DiagnosticLog::setContext(DiagnosticLog::systemContext());
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }

    AppDelegate& launch() {
        // As the program does at its start: every window of ours within its screen.
        ui::keepWindowsWithinScreens();
        const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        defaults = std::make_unique<platform::FilePreferences>(
            platform::FilePreferences::userFileFor(environment), home.path() + "/managed.json");
        const platform::Desktop desktop = platform::systemDesktop();
        tabHost = std::make_unique<AssistWindowTabHost>();
        AppDelegate::Services s;
        s.assistTabHost = tabHost.get();
        s.defaults = defaults.get();
        s.environment = environment;
        // Read once per launch; changing realKeyring afterwards does not affect the running
        // application.
        s.keychain = realKeyring ? &platform::systemKeychain() : &keychain;
        s.loginItemService = std::make_shared<FakeLoginItemService>();
        s.claimSingleInstance = [] { return true; };
        s.engineLocation.packagedEnginePath = FakeEngine::executablePath();
        s.engineLocation.projectRoot = home.path();
        s.makeAccessibility = [] { return std::make_shared<QuenmarAccessibilityService>(); };
        s.makeStatusItem = [this](StatusMenuActions actions) {
            auto item = std::make_unique<TrayStatusItem>(std::move(actions));
            // The raw pointer is taken before ownership passes to the caller. The panel, history
            // and settings factories do the same, each remembering only the latest view it made.
            tray = item.get();
            return item;
        };
        s.makeAssistWindow = [this] {
            std::shared_ptr<AssistWindowController> window =
                AssistWindow::makeController({*defaults, dialogs});
            // Held weakly so that the fixture does not keep a closed window alive; quit() relies
            // on these entries expiring.
            windows.push_back(window);
            return window;
        };
        s.makeSettingsView = [this](const SettingsViewContext& context) {
            std::unique_ptr<SettingsWindow> window = SettingsWindow::make(context, *defaults, dialogs);
            settingsWindow = window.get();
            return window;
        };
        s.makeConversationHistoryView = [this] {
            auto window = std::make_unique<ConversationHistoryWindow>();
            history = window.get();
            return window;
        };
        s.hotKeys = hotKeys.get();
        s.heldKeys = desktop.heldKeys;
        s.workspace = desktop.workspace;
        s.processIdentifier = std::int32_t(QCoreApplication::applicationPid());
        s.dialogs = &dialogs;
        // Links are recorded for the test to check and no browser is started.
        s.openURL = [this](const QUrl& url) { openedURLs << url; };
        s.makeRewritePanelView = [this] {
            auto view = std::make_unique<RewritePanel>();
            panel = view.get();
            return view;
        };
        delegate = std::make_unique<AppDelegate>(std::move(s));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
        // returns a reference. A failed start is therefore reported and the test goes on.
        EXPECT_TRUE(delegate->applicationDidFinishLaunching());
        EXPECT_TRUE(waitUntil([&] { return delegate->launchSettled(); }));
        return *delegate;
    }

    // What quitting does before the objects go: the keeper writes what waits, the engines stop.
    void quit() {
        // Makes a second call, or a call without a launch, do nothing.
        if (!delegate) return;
        // The keeper is reached through the delegate, so it must finish saving before the delegate
        // is reset.
        if (delegate->keeper()) delegate->keeper()->finishSaving();
        ConversationsQueue::shared().waitUntilIdle(std::chrono::seconds(10));
        // Goes before the tab host and the preferences, to which it was given raw pointers.
        delegate.reset();
        EngineQueue::waitUntilIdle(std::chrono::seconds(10));
        // Completions still queued hold their conversations, and so their windows, until they are dropped;
        // the windows read the preferences until they go.
        EXPECT_TRUE(waitUntil(
            [&] { return std::ranges::all_of(windows, [](const auto& w) { return w.expired(); }); }));
        // Pool tasks end before the preferences and the tab host are freed.
        QThreadPool::globalInstance()->waitForDone();
        defaults.reset();
        tabHost.reset();
        windows.clear();
        // Cleared because their views are gone: triggerTrayItem() after quitting then fails its
        // null check instead of using a dead pointer. The home folder stays, so a later launch()
        // finds the same files.
        tray = nullptr;
        panel = nullptr;
        history = nullptr;
        settingsWindow = nullptr;
    }

    // Compares the whole text of the menu's top-level actions, and the first match wins. A failure
    // here ends this function only, not the calling test.
    void triggerTrayItem(const QString& title) {
        ASSERT_NE(tray, nullptr);
        for (QAction* action : tray->menu()->actions()) {
            if (action->text() == title) {
                action->trigger();
                return;
            }
        }
        FAIL() << "no status menu item " << title.toStdString();
    }

    // The window of the newest conversation made; none fails the test.
    AssistWindowController& newest() {
        // Only the last window made counts: if two were made and the second has gone, this fails
        // even while the first is open.
        const std::shared_ptr<AssistWindowController> controller =
            windows.empty() ? nullptr : windows.back().lock();
        if (!controller) {
            ADD_FAILURE() << "no Assist window is open";
            // A reference must be returned, so an exception ends the test body where ASSERT could
            // not be used. The local shared pointer goes on return, so the reference is good only
            // while something else holds the window.
            throw std::runtime_error("no Assist window is open");
        }
        return *controller;
    }
    AssistWindow& widgetOf(AssistWindowController& controller) {
        // Throws std::bad_cast if the controller's window is of another type.
        return dynamic_cast<AssistWindow&>(controller.window());
    }

    // Returns once Return is pressed, without waiting for the answer; poll lastBubble() through
    // waitUntil() for that.
    void ask(AssistWindowController& controller, const QString& question) {
        QPlainTextEdit* field = widgetOf(controller).composerArea()->composer()->textEdit();
        QTest::keyClicks(field, question);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // Searches from the end, passing over other roles and entries that are not bubbles. With user
    // "a", assistant "b", user "c", the assistant's last is "b". An empty string means no such
    // bubble, or one without text.
    static QString lastBubble(const AssistWindowController& controller, MessageRole role) {
        const auto& transcript = controller.transcript();
        for (auto it = transcript.rbegin(); it != transcript.rend(); ++it) {
            if (it->kind == AssistWindowController::TranscriptEntry::Kind::bubble && it->role == role)
                return it->text;
        }
        return {};
    }

    static bool waitUntil(const std::function<bool()>& condition, double seconds = 15.0) {
        return desktoptest::waitUntil(condition, seconds);
    }

    // Declared first and so destroyed last: the folder is removed after the other members have
    // gone.
    QTemporaryDir home;
    FakeEngine engine;
    quenmar::testing::FakeKeychain keychain;
    // The session's keyring in place of the fake (set before `launch`).
    bool realKeyring = false;
    // What the application asked the desktop to open.
    QList<QUrl> openedURLs;
    FakeDialogs dialogs;
    std::unique_ptr<platform::X11HotKeys> hotKeys =
        std::make_unique<platform::X11HotKeys>(QProcessEnvironment::systemEnvironment());
    std::unique_ptr<platform::FilePreferences> defaults;
    std::unique_ptr<AssistWindowTabHost> tabHost;
    std::unique_ptr<AppDelegate> delegate;
    TrayStatusItem* tray = nullptr;
    RewritePanel* panel = nullptr;
    ConversationHistoryWindow* history = nullptr;
    SettingsWindow* settingsWindow = nullptr;
    // In order of creation; expired entries stay in the list until quit() clears it.
    std::vector<std::weak_ptr<AssistWindowController>> windows;
};

}  // namespace quenmar::test
