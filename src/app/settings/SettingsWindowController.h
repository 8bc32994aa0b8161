#pragma once

// The one settings window of the application, made at launch and kept for the whole run: its tabs
// (General, Extensions while extensions are offered and switched on, Conversations), the window taking one
// size for its tallest tab when it opens, centred on the pointer's screen, the settings that act at once
// (accent, diagnostic log, trusted CA), the locks of what an administrator forces, loading the settings on
// every opening and Save. It decides everything over a passive `SettingsWindowView`, keeping one record per
// control; tests drive it through a recording view. Main thread only.

#include "app/config/AppConfigurationStore.h"
#include "app/config/EndpointReachability.h"
#include "app/config/LoginItemManager.h"
#include "app/engine/ExtensionRuns.h"
#include "app/extensions/ExtensionsViewController.h"
#include "app/settings/SettingsControl.h"
#include "app/settings/SettingsWindowView.h"
#include "app/ui/StatusText.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quenmar {

class AssistScreens;
class ModelDiscoveryError;
class APIKeyStoring;

namespace ui {
class Dialogs;
}

class SettingsWindowController final : public QObject, private SettingsWindowEvents {
    Q_OBJECT

public:
    using Tab = SettingsTab;

    // A failure's text, or nothing when the settings were taken.
    using SaveHandler = std::function<std::optional<QString>(const AppConfiguration&)>;
    using CheckEndpoint = std::function<void(const QString& endpoint, qint64 timeoutMilliseconds,
                                             std::function<void(std::optional<EndpointReachability>)>)>;

    // How the screens are read: every screen's usable area in the system's order, and the usable area of
    // the screen under the pointer (else the main screen's; none without screens).
    struct Screens {
        std::function<QList<QRectF>()> visibleFrames;
        std::function<std::optional<QRectF>()> pointerVisibleFrame;

        static Screens over(const AssistScreens& screens);
    };

    // The Extensions tab's view as the window uses it: read the catalogue again, and let the next read
    // refresh the shown pane whatever its age. Left empty, both act on the window's own
    // `ExtensionsViewController`; tests record them instead.
    struct ExtensionsTab {
        std::function<void()> reload;
        std::function<void()> markPanelMustRefresh;
    };

    struct Setup {
        AppConfigurationStore* configurationStore = nullptr;
        std::shared_ptr<LoginItemManaging> loginItemManager;
        std::shared_ptr<APIKeyStoring> apiKeyStore;
        // The main runner, whose reads are separated from those before a settings change.
        std::shared_ptr<ExtensionRuns> runner;
        CheckEndpoint checkEndpoint;
        // The program that downloads the connection test's model lists; the one in the helpers' folder when
        // not given.
        QString modelListProgram;
        bool extensionsPackaged = true;
        // The user's preferences: "assistTabs" and "assistTabsLayout", and what the window writes at once.
        platform::Preferences* tabsDefaults = nullptr;
        // How many questions typed in Ask tabs and not sent switching tabs off would lose with the tabs it
        // closes: unticking Tabs in Ask asks first while there are any.
        std::function<int()> questionsLostWithoutTabs;
        SaveHandler onSave;
        // The application's version, as the version line shows it after "Quenmar ".
        QString version;
        // Shows the diagnostic log file in the file manager.
        std::function<void(const QString& logFile)> showLog;
        ui::Dialogs* dialogs = nullptr;
        // The desktop's screens when not given.
        const AssistScreens* screens = nullptr;
        ExtensionsTab extensionsTab;
    };

    SettingsWindowController(Setup setup, std::unique_ptr<SettingsWindowView> view,
                             QObject* parent = nullptr);
    ~SettingsWindowController() override;

    // --- What the shell calls -------------------------------------------------------------------------
    // Reloads the settings, selects the tab, places the window and brings it to the front.
    void show(Tab tab);
    void select(Tab tab);
    std::optional<Tab> selectedTab() const { return view_->selectedTab(); }
    // Separates the runner's reads before and after, and reloads the open window.
    void managedSettingsChanged();
    bool extensionsManagedByPolicy = false;
    // After `extensionsManagedByPolicy` changed.
    void applyExtensionAvailability();
    void setExtensionsTabVisible(bool visible);
    std::function<void()> onClosed;

    bool isVisible() const { return view_->isVisible(); }
    // What quitting now would lose, a line each of the question Quit asks first: the open window's changes
    // that Save would store (an accent tried out among them), then the Extensions tab's forms typed in and
    // not saved, which the tab keeps while the window is closed.
    QStringList unsavedWork() const;
    // Quitting: the window goes as Cancel closes it (the test ended, the accent put back), also while Save
    // waits for the keyring.
    void discard();
    // The Extensions tab's controller, made with the window when the build carries extensions.
    ExtensionsViewController* extensionsView() const { return extensions_.get(); }
    SettingsWindowView& view() { return *view_; }
    const SettingsControlState& control(SettingsControl which) const { return controls_.at(which); }
    bool userMovedWindow() const { return userMovedWindow_; }

    // --- The provider rows ---------------------------------------------------------------------------
    // The selected item's provider; Ollama without a selection or for an unknown value.
    AIProvider selectedProvider() const;
    // Selects the provider's item; none leaves the selection as it is.
    void selectProvider(AIProvider provider);

    // A temperature as the field shows it: its shortest form, whole numbers with ".0"; blank for none.
    static QString temperatureText(std::optional<double> temperature);
    // The controls read back into a validated configuration; a given model replaces the box's text.
    // What an administrator forces is taken from the stored configuration.
    AppConfiguration::Validation enteredConfiguration(const std::optional<QString>& model) const;

    // --- The connection test ------------------------------------------------------------------------
    void testConnection();
    void setConnectionTestInProgress(bool inProgress);
    bool isTestingConnection() const { return connectionTestID_.has_value(); }

    // --- The status line ------------------------------------------------------------------------------
    void showStatus(const ui::StatusText& report);
    // The line beside the test button, where the connection test reports; hidden while it has no text.
    void showTestResult(const ui::StatusText& report);
    // The control marked as holding what Save or the test refused, if any.
    std::optional<SettingsControl> markedControl() const { return markedControl_; }

private:
    // SettingsWindowEvents
    void controlEdited(SettingsControl control, const QString& text) override;
    void controlToggled(SettingsControl control, bool on) override;
    void controlChosen(SettingsControl control, int index) override;
    void controlClicked(SettingsControl control) override;
    void returnPressed(SettingsControl control) override;
    // Escape: Cancel where closing loses nothing; otherwise the window stays open and says why.
    void cancelPressed() override;
    void tabSelected(SettingsTab tab) override;
    void windowMoved() override;
    void frameMarginsChanged() override;
    // The title bar's close over changes not saved asks first (Save, Discard Changes, Cancel); the window
    // stays until the answer.
    bool windowShouldClose() override;
    void windowWillClose() override;

    // Changes a control's record and mirrors it when it changed.
    template <typename Change>
    void update(SettingsControl which, Change change) {
        SettingsControlState& state = controls_.at(which);
        const SettingsControlState before = state;
        change(state);
        if (state != before) view_->apply(which, state);
    }
    void setText(SettingsControl which, const QString& text);
    void setOn(SettingsControl which, bool on);
    void setHidden(SettingsControl which, bool hidden);
    void selectValue(SettingsControl which, const QString& value);
    // Marks the control whose value was refused, with the reason beside it, and takes the user there; a
    // control given again, or none, takes the mark off the one marked before.
    void mark(std::optional<SettingsControl> which, const QString& reason);
    void clearMark() { mark(std::nullopt, {}); }
    // The control holding what a configuration error is about; none for an error about no control.
    static std::optional<SettingsControl> refusedControl(const AppConfigurationError& error);
    // A refusal of Save: the status line says why and the control it names is marked.
    void refuseSave(std::optional<SettingsControl> which, const QString& reason);
    bool forced(const QString& key) const;
    bool forcedInStore(const QString& key) const;
    platform::Preferences& defaults() const { return *setup_.tabsDefaults; }

    // Shell and tabs (SettingsWindowController.cpp).
    void configure();
    void makeExtensionsView();
    void extensionsChanged();
    void tabsInAskChanged();
    // Tabs in Ask as the box now shows it, written at once.
    void applyTabsInAsk();
    void tabsLayoutChanged();
    void refreshTabsLayoutControl();
    bool extensionsOffered() const { return setup_.extensionsPackaged && !extensionsManagedByPolicy; }

    // The General tab's settings that act at once (SettingsImmediate.cpp).
    // Every route that stores the CA path (Save, the test, Return in the field, Choose, Clear) stores it
    // only when it names a usable file, or none; the refusal otherwise. A forced path is left alone.
    std::optional<AppConfigurationError> storeTrustedCA();
    // Return, Choose and Clear: the path stored, or its refusal shown on the field.
    void storeTrustedCAAtOnce();
    void chooseTrustedCA();
    void clearTrustedCA();
    void diagnosticsChanged();
    void showDiagnosticLog();
    void showStreamAnswerInfo();
    void accentChanged();

    // Locks (SettingsLocks.cpp).
    void applyManagedLocks();
    void releaseManagedLocks();
    bool isLocked(SettingsControl which) const { return managedLocks_.contains(which); }

    // The provider rows and the privacy notice (SettingsProvider.cpp).
    void providerChanged();
    void authenticationChanged();
    void refreshProviderControls();
    void refreshPrivacyNotice();

    // Loading and saving (SettingsLoadSave.cpp).
    void load(const AppConfiguration& configuration);
    void save();
    // Save from the running application on: the store, the login item, the window's own switches.
    void finishSave(const AppConfiguration& configuration);
    void setSaving(bool saving);
    bool confirmExternalCloudUse(AIProvider provider);
    void cancel();
    // Ends the current connection test at once; its later results are dropped.
    void endConnectionTest();
    // Whether Cancel would throw away what the General tab holds: a value that differs from the one loaded
    // (or stored at once since), or an accent chosen since the window opened.
    bool hasUnsavedEdits() const;
    // The value of a control that Save reads, as loaded, to tell edits apart.
    void rememberLoaded(SettingsControl which) { loaded_[which] = controls_.at(which); }
    // The accent is tried out at once; until Save keeps it, Cancel and closing the window put back the one
    // stored when the window opened, everywhere it shows.
    bool accentTriedOut() const;
    void putBackAccent();

    // The connection test (SettingsConnection.cpp).
    struct ConnectionRun;
    // The models an Ollama server holds in memory, for the list it gives.
    struct LoadedModels {
        enum Kind { loaded, failed, notApplicable };
        Kind kind = notApplicable;
        QSet<QString> names;
        QString message;
    };
    bool isCurrent(const QUuid& id) const;
    void startConnectionRun(const AppConfiguration& configuration, const std::optional<QString>& key);
    void continueAfterCheck(const std::shared_ptr<ConnectionRun>& run,
                            const std::optional<EndpointReachability>& reachability);
    void loadedModels(const ConnectionRun& run, std::function<void(LoadedModels)> done);
    void showModels(const ConnectionRun& run, const LoadedModels& loaded);
    void reportDiscoveryFailure(const ConnectionRun& run, const ModelDiscoveryError& error);
    // A refusal before a run starts: the line beside the test button says why and the control is marked.
    void refuseTest(std::optional<SettingsControl> which, const QString& reason);
    void finishConnectionRun(const ConnectionRun& run);
    QString modelListProgram() const;

    // The size and place (SettingsFitting.cpp).
    void placeForOpening();
    // Measures the tallest tab and centres the window on the pointer's screen.
    void placeMeasured();
    void setFrame(const QRectF& frame);

    Setup setup_;
    // Outlives the view, whose page it drives.
    std::unique_ptr<ExtensionsViewController> extensions_;
    std::unique_ptr<SettingsWindowView> view_;
    Screens screens_;
    std::map<SettingsControl, SettingsControlState> controls_;
    // The controls held locked, with the tooltip each had before its first lock.
    std::map<SettingsControl, QString> managedLocks_;

    // The General tab's controls that Save reads, as the last load left them.
    std::map<SettingsControl, SettingsControlState> loaded_;
    // The accent stored when the window opened (none: no accent stored), while the window is open and
    // Save has not kept the one shown.
    std::optional<std::optional<QJsonValue>> accentAtOpening_;
    // While the keyring is asked for Save.
    bool saving_ = false;
    // While the title bar's question waits for its answer.
    bool askingBeforeClose_ = false;
    std::optional<SettingsControl> markedControl_;
    // The current connection test, and the keyring read before one starts.
    std::optional<QUuid> connectionTestID_;
    std::optional<QUuid> keyLookupID_;
    bool userMovedWindow_ = false;
    // While the controller itself moves the window: that move is nobody's.
    bool isPlacing_ = false;
    // Where the window was last put; a move that does not end there is the user's.
    std::optional<QRectF> placedFrame_;
};

}  // namespace quenmar
