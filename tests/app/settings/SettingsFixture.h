#pragma once

// A settings window controller over a recording view and fakes: preferences with forced values, a
// configuration store over them and a chosen environment, the login item, the extension runner, dialogs,
// screens, the clock its delays run on, the diagnostic log in a folder of its own, and the Conversations
// pane's model over a store in memory.

#include "app/assistwindow/FakeAssistScreens.h"
#include "app/config/DiagnosticLog.h"
#include "app/conversations/ConversationsPaneModel.h"
#include "app/engine/EngineTestSupport.h"
#include "app/settings/SettingsWindowController.h"
#include "support/FakeClock.h"
#include "support/FakeExtensionRuns.h"
#include "support/FakeLoginItemService.h"
#include "support/GTestQtPrinters.h"
#include "support/conversations/ConversationsTesting.h"
#include "support/settings/RecordingSettingsView.h"
#include "support/ui/FakeDialogs.h"

#include <QTemporaryDir>

#include <memory>

namespace quenmar::test {

// The controls of the settings table's switches the tests name, called as their widgets are.
inline const SettingsControl remoteCheckbox = switchControl(&AppConfiguration::allowRemoteOllama);
inline const SettingsControl authenticationCheckbox =
    switchControl(&AppConfiguration::authenticateWithAPIKey);
inline const SettingsControl clipboardFallbackCheckbox =
    switchControl(&AppConfiguration::allowClipboardFallback);
inline const SettingsControl surroundingTextCheckbox = switchControl(&AppConfiguration::sendsSurroundingText);
inline const SettingsControl extensionsCheckbox = switchControl(&AppConfiguration::extensionsEnabled);
inline const SettingsControl siteCheckCheckbox = switchControl(&AppConfiguration::checksQuenmarSite);

// How long a test waits for Test Connection to end: past the request's own time-out (30 s), since the
// model-list helper can take seconds to start on a small, busy machine.
constexpr int kConnectionTestWaitMilliseconds = 40000;

struct SettingsFixture : ConversationsRig {
    using enum SettingsControl;

    SettingsFixture();
    ~SettingsFixture();

    // Builds the controller (once) over a recording view, reachable through `view`, or over `window`.
    SettingsWindowController& make(std::unique_ptr<SettingsWindowView> window = {});
    SettingsWindowController& controller() { return controller_ ? *controller_ : make(); }
    const SettingsControlState& operator[](SettingsControl control) const { return view->shown.at(control); }

    // Presses Save and waits while the keyring answers for it.
    void pressSave();
    // Runs the delayed work due within `seconds` of fake time.
    void pass(double seconds = 0) { clock.runEventLoop(seconds); }
    // The environment of the store; set before `make`.
    void environmentVariable(const QString& name, const QString& value) { environment.insert(name, value); }
    // QUENMAR_DIAGNOSTICS for the diagnostic log.
    void diagnosticsVariable(std::optional<QString> value) { diagnostics = std::move(value); }

    QProcessEnvironment environment;
    std::unique_ptr<AppConfigurationStore> configurationStore;
    std::shared_ptr<FakeLoginItemService> loginService = std::make_shared<FakeLoginItemService>();
    bool packagedApplication = true;
    std::shared_ptr<testing::FakeExtensionRuns> runner = std::make_shared<testing::FakeExtensionRuns>();
    FakeDialogs dialogs;
    FakeAssistScreens screens;
    FakeClock clock;
    QTemporaryDir logFolder;
    std::optional<QString> diagnostics;
    bool extensionsPackaged = true;
    // How many questions typed in Ask tabs switching tabs off would lose.
    int questionsLostWithoutTabs = 0;
    // The desktop's screens, the system clock and timers in place of the fakes (for real windows).
    bool realDesktop = false;
    // With a real desktop, the fake screens all the same: a screen of a size the test chooses.
    bool useFakeScreens = false;
    std::unique_ptr<ConversationsPaneModel> pane;
    std::shared_ptr<FakeAPIKeyStore> apiKeys = std::make_shared<FakeAPIKeyStore>();
    // The engine's answer to the endpoint check (none: the engine said nothing usable); every check asked,
    // and with `holdCheck` the completion of the last, kept until the test calls it.
    std::optional<EndpointReachability> reachability = EndpointReachability{true, 200, {}, {}};
    QList<std::pair<QString, qint64>> checks;
    bool holdCheck = false;
    std::function<void(std::optional<EndpointReachability>)> heldCheck;

    // What the controller handed out.
    QList<AppConfiguration> applied;
    std::optional<QString> applyFailure;
    QStringList shownLogs;
    int closed = 0;

    RecordingSettingsView* view = nullptr;

private:
    std::unique_ptr<SettingsWindowController> controller_;
};

}  // namespace quenmar::test
