/*
 * Drives the settings window's shell over a passive view: the view reports what the user does, a
 * handler writes it into that control's record, and programmatic changes go through update(),
 * which passes a record to the view only when it differs. The constructor fills the records,
 * pushes them to the view once and only then starts listening for events. show() prepares the
 * window before presenting it: it loads the configuration, ends a running test, resets the status
 * lines, selects the tab and sets the position. Most edits wait for Save, while the tabs switch,
 * tab layout and accent act at once. Closing runs through windowShouldClose(), which may ask
 * first, and then windowWillClose(), which puts back an accent that was only tried out.
 */
#include "app/settings/SettingsWindowController.h"

#include "app/assist/AssistConversations.h"
#include "app/assistwindow/AssistScreens.h"
#include "app/assistwindow/core/AssistAccent.h"
#include "app/config/AIProvider.h"
#include "app/config/HotKeyChoice.h"
#include "app/config/PlainAgentWebSettings.h"
#include "app/conversations/ConversationsPaneModel.h"
#include "app/settings/SettingsTexts.h"
#include "app/ui/Dialogs.h"

#include <QPointer>

namespace quenmar {
namespace {

// Both keys live in the preferences behind defaults(), not in the configuration store, so their
// locks are checked with forced() and not forcedInStore().
const QString kTabsKey = QStringLiteral("assistTabs");
const QString kTabsLayoutKey = QStringLiteral("assistTabsLayout");

}  // namespace

// The returned functions hold a reference to `screens` and read it anew at each call, so a changed
// set of screens is noticed. The object must outlive the controller that keeps them.
SettingsWindowController::Screens SettingsWindowController::Screens::over(const AssistScreens& screens) {
    Screens result;
    result.visibleFrames = [&screens] {
        QList<QRectF> frames;
        for (const AssistScreens::Screen& screen : screens.screens()) frames.append(QRectF(screen.available));
        return frames;
    };
    result.pointerVisibleFrame = [&screens]() -> std::optional<QRectF> {
        const QPoint pointer = screens.pointer();
        for (const AssistScreens::Screen& screen : screens.screens()) {
            // The pointer is tested against the whole frame while the usable area is returned, so
            // a pointer over a part of the screen outside `available` still picks that screen.
            if (screen.frame.contains(pointer)) return QRectF(screen.available);
        }
        // Reached when no frame contains the pointer. With no main screen either, the result is
        // empty and the caller has to cope without an area.
        if (const auto main = screens.mainScreen()) return QRectF(main->available);
        return std::nullopt;
    };
    return result;
}

// Members are initialised in the order the class declares them, so setup_ is already filled when
// screens_ reads it. The parameter `setup` has been moved from by then and must not be used here.
SettingsWindowController::SettingsWindowController(Setup setup, std::unique_ptr<SettingsWindowView> view,
                                                   QObject* parent)
    : QObject(parent),
      setup_(std::move(setup)),
      view_(std::move(view)),
      screens_(Screens::over(setup_.screens ? *setup_.screens : AssistScreens::desktop())) {
    // A record must exist before anything else runs: update(), control() and the event handlers
    // use at(), which throws for a control without one.
    for (SettingsControl which : settingsControls()) controls_[which] = {};
    makeExtensionsView();
    configure();
    // configure() writes into the records without telling the view, so they are all sent once
    // here. From now on update() sends only differences.
    for (const auto& [which, state] : controls_) view_->apply(which, state);
    // Comes last, so that anything the view reports while it is being filled reaches no handler.
    view_->setEvents(this);
}

// Needs the package, the runner and the preferences together. Lacking one, extensions_ stays null
// and the two callbacks stay empty unless Setup brought its own, which is why callers test them
// before calling.
void SettingsWindowController::makeExtensionsView() {
    if (!setup_.extensionsPackaged || !setup_.runner || !setup_.tabsDefaults) return;
    extensions_ = std::make_unique<ExtensionsViewController>(setup_.runner, *setup_.tabsDefaults);
    view_->hostExtensions(*extensions_);
    ExtensionsTab& tab = setup_.extensionsTab;
    // The callbacks keep this plain pointer, so replacing the object in extensions_ later would
    // leave them pointing at a destroyed one.
    ExtensionsViewController* extensions = extensions_.get();
    if (!tab.reload) tab.reload = [extensions] { extensions->reload(); };
    if (!tab.markPanelMustRefresh)
        tab.markPanelMustRefresh = [extensions] { extensions->panelMustRefresh = true; };
}

SettingsWindowController::~SettingsWindowController() {
    // The view is destroyed after this body has run, while the controller is already coming apart,
    // so it must have no one left to report to.
    view_->setEvents(nullptr);
}

// Titles, items, placeholders and tooltips that never change.
void SettingsWindowController::configure() {
    using namespace SettingsTexts;
    using enum SettingsControl;
    // Overwrites the tooltip even when none is given, so a tooltip set separately has to come
    // after this call.
    const auto titled = [this](SettingsControl which, const QString& text, QString toolTip = {}) {
        controls_[which].text = text;
        controls_[which].look.toolTip = std::move(toolTip);
    };
    titled(tabsInAskCheckbox, tabsInAsk);
    titled(tabsLayoutLabel, showTabs);
    // The order matters: refreshTabsLayoutControl() selects by position, 0 for the top and 1 for
    // the side.
    controls_[tabsLayoutPopup].items = {{alongTheTop, rawValue(AssistTabsLayout::top)},
                                        {inASidebar, rawValue(AssistTabsLayout::side)}};

    // An item pairs the title shown with the raw value. selectValue() searches by the value, so
    // wording can change without breaking a selection.
    for (AIProvider provider : allCases<AIProvider>())
        controls_[providerPopup].items.append({displayName(provider), rawValue(provider)});
    controls_[endpointField].placeholder = defaultEndpoint(AIProvider::ollama);
    controls_[trustedCAField].placeholder = trustedCAPlaceholder;
    controls_[trustedCAField].look.toolTip = trustedCAHelp;
    titled(trustedCAChoose, choose);
    titled(trustedCAClear, clear);
    controls_[timeoutField].placeholder = timeoutPlaceholder;
    controls_[temperatureField].placeholder = temperaturePlaceholder;
    controls_[temperatureField].look.toolTip = temperatureHelp;
    controls_[contextTokensField].placeholder = contextTokensPlaceholder;
    controls_[contextTokensField].look.toolTip = contextTokensHelp;
    titled(webSearchCheckbox, webSearch, webSearchHelp);
    titled(webApprovalCheckbox, webApproval, webApprovalHelp);
    controls_[webSearchURLField].placeholder = PlainAgentWebSettings::defaultURL;
    controls_[webSearchURLField].look.toolTip = PlainAgentWebSettings::urlHelp();
    titled(streamAnswerCheckbox, streamAnswer, streamAnswerHelp);
    controls_[streamAnswerInfoButton].look.toolTip = streamAnswerHelp;
    for (AssistAccent accent : allCases<AssistAccent>())
        controls_[accentPopup].items.append({settingsTitle(accent), rawValue(accent)});
    controls_[accentPopup].look.toolTip = accentHelp;
    for (HotKeyChoice choice : allCases<HotKeyChoice>())
        controls_[hotKeyPopup].items.append({title(choice), rawValue(choice)});
    titled(apiKeyLabel, apiKey);
    controls_[workspaceIDField].placeholder = workspaceIDPlaceholder;
    titled(workspaceIDLabel, workspaceID);
    for (const auto& [row, which] : switchControls()) titled(which, row->title, row->help);
    titled(launchAtLoginCheckbox, launchAtLogin);
    titled(notifyCheckbox, notify);
    titled(notifyQuestionCheckbox, notifyQuestion);
    titled(diagnosticsCheckbox, diagnostics, diagnosticsHelp);
    titled(showLogButton, showLog);
    controls_[statusLabel].tone = ui::Tone::secondary;
    titled(versionLabel, QStringLiteral("Quenmar ") + setup_.version);
    controls_[versionLabel].tone = ui::Tone::tertiary;
    controls_[privacyGatewayLabel].tone = ui::Tone::secondary;
    titled(testButton, SettingsTexts::testAndLoad);
    controls_[testResultLabel].tone = ui::Tone::secondary;
    controls_[testResultLabel].look.shown = false;
    titled(cancelButton, SettingsTexts::cancel);
    titled(saveButton, SettingsTexts::save);
    // extensionsManagedByPolicy is still false during construction, so only extensionsPackaged
    // decides here. A policy set afterwards takes effect through applyExtensionAvailability().
    controls_[switchControl(&AppConfiguration::extensionsEnabled)].look.shown = extensionsOffered();
}

// --- Controls ----------------------------------------------------------------------------------------------

void SettingsWindowController::setText(SettingsControl which, const QString& text) {
    update(which, [&](SettingsControlState& state) { state.text = text; });
}

void SettingsWindowController::setOn(SettingsControl which, bool on) {
    update(which, [&](SettingsControlState& state) { state.on = on; });
}

void SettingsWindowController::setHidden(SettingsControl which, bool hidden) {
    update(which, [&](SettingsControlState& state) { state.look.shown = !hidden; });
}

// The first item holding the value; no such item leaves the selection as it is.
void SettingsWindowController::selectValue(SettingsControl which, const QString& value) {
    update(which, [&](SettingsControlState& state) {
        for (int i = 0; i < state.items.size(); ++i) {
            if (state.items.at(i).value == value) {
                // Leaves only the lambda; update() then compares the records and tells the view if
                // the selection moved.
                state.selected = i;
                return;
            }
        }
    });
}

bool SettingsWindowController::forced(const QString& key) const {
    return defaults().objectIsForced(key);
}

bool SettingsWindowController::forcedInStore(const QString& key) const {
    return setup_.configurationStore->defaults().objectIsForced(key);
}

// --- What the user does ------------------------------------------------------------------------------------

void SettingsWindowController::controlEdited(SettingsControl which, const QString& text) {
    // Written straight into the record, not through update(): the text came from the view, which
    // already shows it.
    controls_.at(which).text = text;
    // Changed by the user, the refused value is gone and so is its mark.
    if (markedControl_ == which) clearMark();
    // The notice follows what the user types; changes made here refresh it themselves.
    if (which == SettingsControl::endpointField) refreshPrivacyNotice();
}

void SettingsWindowController::controlToggled(SettingsControl which, bool on) {
    // The record is set before the calls below because those handlers read the new state back
    // through control().
    controls_.at(which).on = on;
    if (markedControl_ == which) clearMark();
    if (which == SettingsControl::tabsInAskCheckbox) tabsInAskChanged();
    if (which == SettingsControl::diagnosticsCheckbox) diagnosticsChanged();
    // switchControl() is looked up at run time, so these are comparisons and not cases of a
    // switch.
    if (which == switchControl(&AppConfiguration::extensionsEnabled)) extensionsChanged();
    if (which == switchControl(&AppConfiguration::authenticateWithAPIKey)) authenticationChanged();
}

void SettingsWindowController::controlChosen(SettingsControl which, int index) {
    SettingsControlState& state = controls_.at(which);
    // An index outside the items is dropped with the selection unchanged: with two items, 0 and 1
    // pass while -1 and 2 return here.
    if (index < 0 || index >= state.items.size()) return;
    state.selected = index;
    // A box that can also be typed in shows what was chosen, and that is what Save reads.
    if (kind(which) == SettingsControlKind::comboBox) state.text = state.items.at(index).title;
    if (markedControl_ == which) clearMark();
    switch (which) {
        case SettingsControl::tabsLayoutPopup:
            tabsLayoutChanged();
            break;
        case SettingsControl::accentPopup:
            accentChanged();
            break;
        case SettingsControl::providerPopup:
            providerChanged();
            break;
        // Other lists have no immediate effect; their choice only rests in the record.
        default:
            break;
    }
}

void SettingsWindowController::controlClicked(SettingsControl which) {
    if (!controls_.at(which).look.enabled) return;
    switch (which) {
        case SettingsControl::trustedCAChoose:
            chooseTrustedCA();
            break;
        case SettingsControl::trustedCAClear:
            clearTrustedCA();
            break;
        case SettingsControl::showLogButton:
            showDiagnosticLog();
            break;
        case SettingsControl::streamAnswerInfoButton:
            showStreamAnswerInfo();
            break;
        case SettingsControl::saveButton:
            save();
            break;
        case SettingsControl::cancelButton:
            cancel();
            break;
        case SettingsControl::testButton:
            testConnection();
            break;
        default:
            break;
    }
}

void SettingsWindowController::returnPressed(SettingsControl which) {
    if (which == SettingsControl::trustedCAField) storeTrustedCAAtOnce();
}

void SettingsWindowController::cancelPressed() {
    if (saving_) return;
    // The keyring read that precedes a test counts as testing too, although isTestingConnection()
    // is still false at that point.
    const bool testing = connectionTestID_ || keyLookupID_;
    if (!testing && !hasUnsavedEdits()) {
        cancel();
        return;
    }
    // Edits and the test are on the General tab: the line saying why stands there.
    select(SettingsTab::general);
    // Told at every press: a line that keeps its text is not told to a reader again.
    showStatus({});
    // With both a test and unsaved edits, the test's message wins; the edits are named at a later
    // press once the test has ended.
    showStatus({testing ? SettingsTexts::escapeKeepsTest : SettingsTexts::escapeKeepsEdits});
}

// --- Opening, tabs and closing -----------------------------------------------------------------------------

void SettingsWindowController::show(Tab tab) {
    // Taken only while the window is hidden. Calling show() on an open window must not record an
    // accent being tried out as the one to return to. emplace() fills the outer optional even when
    // no accent is stored, which tells that case from a window that is not open.
    if (!view_->isVisible()) accentAtOpening_.emplace(defaults().value(AssistAccentSettings::key));
    load(setup_.configurationStore->loadSettled().configuration);
    // A test still running reports nothing more, and the form is usable at once.
    endConnectionTest();
    const bool awaitingApproval =
        setup_.loginItemManager->status() == platform::LoginItemStatus::requiresApproval;
    showStatus({awaitingApproval ? SettingsTexts::loginApproval : QString()});
    showTestResult({});
    // A preference never written counts as off. This has to precede the layout refresh, which
    // reads the checkbox record.
    setOn(SettingsControl::tabsInAskCheckbox, defaults().boolValue(kTabsKey).value_or(false));
    refreshTabsLayoutControl();
    if (ConversationsPaneModel* pane = view_->conversationsPane()) pane->refresh(false);
    // Marked before select(), whose tab refresh may already start the read that this is meant for.
    if (setup_.extensionsTab.markPanelMustRefresh) setup_.extensionsTab.markPanelMustRefresh();
    select(tab);
    placeForOpening();
    view_->present();
}

void SettingsWindowController::select(Tab tab) {
    // A tab not currently present, such as Extensions while switched off, is ignored and the
    // selection stays.
    if (!view_->tabs().contains(tab)) return;
    // Choosing the tab already shown still refreshes it.
    if (view_->selectedTab() == tab) {
        tabSelected(tab);
    } else {
        view_->selectTab(tab);
    }
}

void SettingsWindowController::tabSelected(SettingsTab tab) {
    if (tab == SettingsTab::extensions && setup_.extensionsTab.reload) setup_.extensionsTab.reload();
    if (tab == SettingsTab::conversations) {
        if (ConversationsPaneModel* pane = view_->conversationsPane()) pane->refresh(true);
    }
}

void SettingsWindowController::setExtensionsTabVisible(bool visible) {
    const bool present = view_->tabs().contains(SettingsTab::extensions);
    // Not being offered outweighs the wish to show the tab. The view is called only when presence
    // really changes, so repeated calls do nothing.
    if (!extensionsOffered() || !visible) {
        if (present) view_->setExtensionsTabShown(false);
    } else if (!present) {
        view_->setExtensionsTabShown(true);
    }
}

void SettingsWindowController::extensionsChanged() {
    const bool on = control(switchControl(&AppConfiguration::extensionsEnabled)).on;
    // Moves to General while the tab still exists, so the selected tab is never the one being
    // taken away.
    if (!on && selectedTab() == SettingsTab::extensions) select(SettingsTab::general);
    setExtensionsTabVisible(on);
}

void SettingsWindowController::applyExtensionAvailability() {
    // Keeps the runner's reads from before the change apart from those that follow it.
    if (setup_.runner) setup_.runner->advanceReadEpoch();
    const SettingsControl extensionsCheckbox = switchControl(&AppConfiguration::extensionsEnabled);
    setHidden(extensionsCheckbox, !extensionsOffered());
    if (extensionsOffered()) {
        // Being offered again does not by itself bring the tab back; the checkbox still has to be
        // on.
        setExtensionsTabVisible(control(extensionsCheckbox).on);
        return;
    }
    if (selectedTab() == SettingsTab::extensions) select(SettingsTab::general);
    setExtensionsTabVisible(false);
}

void SettingsWindowController::managedSettingsChanged() {
    if (setup_.runner) setup_.runner->advanceReadEpoch();
    // A hidden window needs no reload, since show() loads the settings at the next opening.
    if (view_->isVisible()) load(setup_.configurationStore->loadSettled().configuration);
}

void SettingsWindowController::tabsInAskChanged() {
    // Switching tabs off closes the other tabs: questions typed in them and not sent are not lost without
    // asking, Cancel first, and meanwhile nothing is switched.
    const int lost = !control(SettingsControl::tabsInAskCheckbox).on && !forced(kTabsKey) &&
                             setup_.questionsLostWithoutTabs && setup_.dialogs
                         ? setup_.questionsLostWithoutTabs()
                         : 0;
    if (lost == 0) {
        applyTabsInAsk();
        return;
    }
    ui::Alert alert;
    alert.style = ui::AlertStyle::warning;
    alert.title = SettingsTexts::tabsOffQuestion;
    alert.text = SettingsTexts::tabsOffLoses(lost);
    // The answer is the button's position: 0 switches tabs off, and anything else counts as
    // Cancel.
    alert.buttons = {{SettingsTexts::switchTabsOff, true}, {SettingsTexts::cancel}};
    setup_.dialogs->beginAlertSheet(
        alert, view_->windowObject(),
        [self = QPointer<SettingsWindowController>(this)](ui::AlertAnswer answer) {
            // The answer comes through a callback that may outlive the controller; the QPointer is
            // null by then.
            if (!self) return;
            // Ticked again meanwhile, there is nothing left to switch.
            if (self->control(SettingsControl::tabsInAskCheckbox).on) return;
            if (answer == 0) {
                self->applyTabsInAsk();
            } else {
                // Only the box has to be ticked again: the preference is first written in
                // applyTabsInAsk(), which has not run.
                self->setOn(SettingsControl::tabsInAskCheckbox, true);
            }
        });
}

void SettingsWindowController::applyTabsInAsk() {
    // A forced value is not the user's to change; the switch is locked then.
    if (!forced(kTabsKey)) defaults().setValue(kTabsKey, control(SettingsControl::tabsInAskCheckbox).on);
    // Runs for a forced value as well, because whether the layout can be chosen depends on the
    // checkbox.
    refreshTabsLayoutControl();
    if (ConversationsPaneModel* pane = view_->conversationsPane()) pane->refresh(false);
}

void SettingsWindowController::tabsLayoutChanged() {
    const std::optional<QString> value = control(SettingsControl::tabsLayoutPopup).selectedValue();
    // Only a value that names a known layout is stored.
    if (!value || !fromRawValue<AssistTabsLayout>(*value)) return;
    if (!forced(kTabsLayoutKey)) defaults().setValue(kTabsLayoutKey, *value);
}

void SettingsWindowController::refreshTabsLayoutControl() {
    // Anything stored other than the side layout, a missing value included, shows as the top.
    const bool side = defaults().stringValue(kTabsLayoutKey) == rawValue(AssistTabsLayout::side);
    // The layout can be chosen only with tabs on and no lock. With tabs off, the list is disabled
    // and its label dimmed, yet the stored layout still shows as selected.
    const bool enabled =
        control(SettingsControl::tabsInAskCheckbox).on && !isLocked(SettingsControl::tabsLayoutPopup);
    update(SettingsControl::tabsLayoutPopup, [&](SettingsControlState& state) {
        state.selected = side ? 1 : 0;
        state.look.enabled = enabled;
    });
    update(SettingsControl::tabsLayoutLabel, [&](SettingsControlState& state) {
        state.tone = enabled ? ui::Tone::label : ui::Tone::secondary;
    });
}

QStringList SettingsWindowController::unsavedWork() const {
    QStringList lost;
    if (view_->isVisible() && hasUnsavedEdits()) lost << SettingsTexts::unsavedAtQuit;
    if (extensions_) lost << extensions_->unsavedWork();
    return lost;
}

bool SettingsWindowController::windowShouldClose() {
    // While Save waits for the keyring, its answer closes the window or says why it stays.
    if (saving_) return false;
    if (!hasUnsavedEdits()) return true;
    // Another press on the close button while the question is open must not put up a second sheet.
    if (askingBeforeClose_) return false;
    if (!setup_.dialogs) {
        // There are edits at this point, so cancelPressed() keeps the window open and explains why
        // in the status line.
        cancelPressed();
        return false;
    }
    // Set before the sheet begins, because the callback clears it; set afterwards, an immediate
    // answer would leave it stuck on.
    askingBeforeClose_ = true;
    ui::Alert alert;
    alert.style = ui::AlertStyle::warning;
    alert.title = SettingsTexts::closeQuestion;
    alert.text = SettingsTexts::closeQuestionText;
    // Answer 0 saves and 1 discards; any other answer matches no branch below and leaves the
    // window as it was.
    alert.buttons = {{SettingsTexts::save}, {SettingsTexts::discardChanges, true}, {SettingsTexts::cancel}};
    setup_.dialogs->beginAlertSheet(
        alert, view_->windowObject(),
        [self = QPointer<SettingsWindowController>(this)](ui::AlertAnswer answer) {
            if (!self) return;
            // Cleared ahead of the visibility check, or a window gone in the meantime could never
            // ask again after reopening.
            self->askingBeforeClose_ = false;
            // Gone meanwhile (Quit): nothing is left to decide.
            if (!self->view_->isVisible()) return;
            if (answer == 0) {
                self->save();
            } else if (answer == 1) {
                self->cancel();
            }
        });
    // The close is refused even when a sheet was answered with Save or Discard; closing is then up
    // to save() or cancel().
    return false;
}

void SettingsWindowController::windowWillClose() {
    putBackAccent();
    userMovedWindow_ = false;
    // Called last, so the listener finds the accent put back and the moved flag reset.
    if (onClosed) onClosed();
}

}  // namespace quenmar
