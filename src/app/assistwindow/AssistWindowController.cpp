// Construction, window behaviour (tabbing, titles, the close decision, the sidebar layout, the blocked
// send) and the lifecycle (accent, composer area, presenting, stopping and closing).

#include "app/assistwindow/AssistWindowController.h"

#include "app/assist/core/AssistFiles.h"
#include "app/assist/core/AssistTabs.h"
#include "app/assistwindow/AssistWindowTexts.h"
#include "app/ui/Dialogs.h"
#include "app/ui/Fonts.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace quenmar {

namespace texts = AssistWindowTexts;

namespace {

constexpr int kMinimumWidth = 380;
constexpr int kMinimumWidthWithSidebar = 570;
constexpr int kMinimumHeight = 400;
const QString kWebOnToolTip = QStringLiteral("Web search is on for this conversation. Click to turn it off.");

}  // namespace

AssistWindowController::AssistWindowController(std::unique_ptr<AssistWindowView> window, Services services,
                                               QObject* parent)
    : QObject(parent),
      window_(std::move(window)),
      defaults_(services.defaults),
      dialogs_(services.dialogs),
      delay_(std::move(services.delay)),
      pasteboard_(services.pasteboard),
      screens_(services.screens ? *services.screens : AssistScreens::desktop()) {
    if (!delay_) {
        delay_ = [](std::chrono::milliseconds delay, QObject* context, std::function<void()> work) {
            QTimer::singleShot(delay, context, std::move(work));
        };
    }
    blockedSendPresenter = [this](const QString& reason, QObject* window) {
        alertBlockedSend(reason, window);
    };
    historyAvailable = [] { return false; };
    confirmDetachForFiles = [this](const QStringList& names) { return confirmDetach(names); };
    chooseFiles = [this](const ui::OpenPanel& panel) { return runFileChooser(panel); };

    window_->setEvents(this);
    window_->setTitle(automaticTitle_);
    window_->setWindowMinimumSize({kMinimumWidth, kMinimumHeight});
    window_->selectDetail(storedAnswerDetail(defaults_));
    applyTabbing();
    configureWebToggle(true, true, kWebOnToolTip);
    refreshChips();
    refreshAccent();

    // One refresh per announcement, each on a later turn of the event loop.
    connect(&AssistAccentSettings::center(), &AssistAccentSettings::changed, this,
            &AssistWindowController::refreshAccent, Qt::QueuedConnection);
    connect(&defaults_, &platform::Preferences::changed, this, &AssistWindowController::refreshAccent,
            Qt::QueuedConnection);
    observeScreens();
}

AssistWindowController::~AssistWindowController() {
    window_->setEvents(nullptr);
}

// --- Window behaviour ---------------------------------------------------------------------------------

void AssistWindowController::setTabbed(bool tabbed) {
    if (tabbed_ == tabbed) return;
    tabbed_ = tabbed;
    applyTabbing();
    if (tabbed_ && firstQuestion_) setAutomaticTitle(AssistTabs::title(*firstQuestion_));
}

void AssistWindowController::setUsesSidebar(bool usesSidebar) {
    if (usesSidebar_ == usesSidebar) return;
    usesSidebar_ = usesSidebar;
    window_->setSidebarLayout(usesSidebar_);
    window_->setWindowMinimumSize(minimumSizeOn(window_->screenAvailableSize()));
    // Widened for the sidebar, a window at the screen's edge would reach past it.
    keepInsideScreen();
    applyTabbing();
}

QSize AssistWindowController::minimumSizeOn(const std::optional<QSize>& visible) const {
    // Grown with the desktop's text, as the views inside it (the sidebar among them) are.
    const QSize least(ui::scaled(usesSidebar_ ? kMinimumWidthWithSidebar : kMinimumWidth),
                      ui::scaled(kMinimumHeight));
    if (!visible) return least;
    // The least size is the contents': the window manager's frame comes on top of it, and the whole must
    // still fit the usable area (a short screen at a large font is shorter than the least size).
    const QSize decoration = window_->frameDecoration().expandedTo(QSize(0, 0));
    return least.boundedTo((*visible - decoration).expandedTo(QSize(1, 1)));
}

void AssistWindowController::setSendBlockedReason(const std::optional<QString>& reason) {
    sendBlockedReason_ = reason;
    controls_.sendEnabled = controls_.composerEnabled;
    // Dimmed, not disabled: a press still explains why nothing is sent.
    controls_.sendAlpha = reason ? 0.45 : 1.0;
    controls_.sendToolTip = reason.value_or(QStringLiteral("Ask (Return)"));
    push();
}

void AssistWindowController::setCustomTitle(const std::optional<QString>& title) {
    if (customTitle_ == title) return;
    customTitle_ = title;
    window_->setTitle(customTitle_.value_or(automaticTitle_));
}

void AssistWindowController::setAutomaticTitle(const QString& title) {
    automaticTitle_ = title;
    window_->setTitle(customTitle_.value_or(title));
}

void AssistWindowController::applyTabbing() {
    if (standalone) {
        window_->setTabbing(AssistTabbingMode::disallowed, {});
    } else if (!tabbed_) {
        window_->setTabbing(AssistTabbingMode::automatic, {});
    } else if (usesSidebar_) {
        window_->setTabbing(AssistTabbingMode::disallowed, {});
    } else {
        window_->setTabbing(AssistTabbingMode::preferred, tabbingIdentifier);
    }
}

bool AssistWindowController::windowShouldClose(bool fromWindowButton) {
    // The owner answers true when it has dealt with the close itself; the window then stays.
    if (fromWindowButton) return !(closeWindowHandler && closeWindowHandler());
    return !(closeTabHandler && closeTabHandler());
}

bool AssistWindowController::escapeClosesWindow() {
    // Escape never throws anything away: it closes the "/" list, and the window only while nothing is
    // typed, nothing runs (Stop's key takes it then) and closing would delete no conversation. Where it
    // stays, the status line says why, told at every press.
    if (window_->suggestionsShowing()) {
        window_->dismissSuggestions();
        return false;
    }
    if (isProcessing_) return false;
    const std::optional<QString> why = whyEscapeStays();
    if (!why) return true;
    const bool again = coverStatus(*why, ui::Tone::secondary);
    push();
    if (again) window_->announceStatus();
    return false;
}

std::optional<QString> AssistWindowController::whyEscapeStays() const {
    if (holdsTypedQuestion()) return texts::escapeKeepsQuestion(tabbed_);
    if (closeDeletesConversation && closeDeletesConversation()) return texts::escapeKeepsConversation;
    return std::nullopt;
}

bool AssistWindowController::holdsTypedQuestion() const {
    // What Return would send: blanks alone are no question.
    return !window_->composerText().trimmed().isEmpty();
}

void AssistWindowController::windowWillClose() {
    leaveSession();
    window_->releasePresence();
}

void AssistWindowController::windowDidBecomeKey() {
    if (becameKeyHandler) becameKeyHandler();
}

void AssistWindowController::windowTitleChanged() {
    if (sidebarChanged) sidebarChanged();
}

void AssistWindowController::newWindowForTab() {
    if (newTabHandler) newTabHandler();
}

void AssistWindowController::sidebarNewTab() {
    if (newTabHandler) newTabHandler();
}

void AssistWindowController::sidebarEditingEnded() {
    if (conversational_) window_->focusComposer();
}

void AssistWindowController::presentBlockedSend(const QString& reason) {
    if (blockedSendPresenter) blockedSendPresenter(reason, window_->windowObject());
}

WorkPresence AssistWindowController::presence() const {
    return WorkPresence::current(window_->nativeWindow());
}

void AssistWindowController::alertBlockedSend(const QString& reason, QObject* window) {
    // Never a second sheet, never on a hidden window.
    if (!window || !window_->isShown() || window_->isShowingSheet()) return;
    dialogs_.beginAlertSheet(ui::Alert{reason, {}, {{QStringLiteral("OK")}}}, window, [](ui::AlertAnswer) {});
}

bool AssistWindowController::confirmDetach(const QStringList& names) {
    const ui::Alert alert{
        AssistFiles::detachQuestion(names),
        QStringLiteral(
            "Added files are read whole and asked about on their own, without a system or knowledge "
            "source. You can attach it again from + after removing the files."),
        {{QStringLiteral("Detach and Add Files")}, {QStringLiteral("Cancel")}}};
    return dialogs_.runAlert(alert) == 0;
}

// --- Lifecycle ----------------------------------------------------------------------------------------

AssistAccentPalette::Style AssistWindowController::resolvePalette() const {
    return AssistAccentPalette::resolve(window_->windowPalette(), defaults_);
}

void AssistWindowController::refreshAccent() {
    controls_.accent = resolvePalette();
    // Painting the round buttons afresh sets their opacity from their enabled state, which also lifts the
    // dimming of a blocked send until the composer is next enabled or disabled.
    controls_.sendAlpha = controls_.sendEnabled ? 1.0 : 0.4;
    configureWebToggle(controls_.webOn, controls_.webEnabled, controls_.webToolTip);
    styleLanguageButtons();
    refreshChips();
    push();
    window_->refreshAccent();
}

void AssistWindowController::composerAppearanceChanged() {
    refreshAccent();
}

void AssistWindowController::setComposerEnabled(bool enabled) {
    controls_.composerShown = conversational_;
    // Every mode passes here: the web-search button comes and goes with the conversation, whether or not
    // its state is told again afterwards.
    controls_.webShown = conversational_;
    controls_.sendShown = conversational_ && !controls_.stopShown;
    controls_.composerEnabled = enabled;
    controls_.sendEnabled = enabled;
    controls_.sendAlpha = sendBlockedReason_ ? 0.45 : 1.0;
    controls_.systemChipEnabled = enabled;
    controls_.chipRowShown = conversational_;
    refreshChips();
    push();
    if (!enabled || !conversational_) {
        window_->dismissSuggestions();
        return;
    }
    window_->focusComposer();
}

void AssistWindowController::focusQuestion() {
    if (conversational_ && controls_.composerEnabled) window_->focusComposer();
}

void AssistWindowController::present() {
    positionAtRightEdge();
    push();
    if (placement_) {
        const Placement place = std::exchange(placement_, nullptr);
        place(window_->windowObject());
        return;
    }
    window_->present();
}

void AssistWindowController::cancelIfNeeded() {
    if (!isProcessing_) return;
    isProcessing_ = false;
    if (sidebarChanged) sidebarChanged();
    const std::function<void()> cancel = std::exchange(cancelHandler_, nullptr);
    if (cancel) cancel();
}

void AssistWindowController::stopRunning() {
    if (!isProcessing_ || !cancelHandler_) return;
    const std::function<void()> cancel = cancelHandler_;
    cancel();
}

void AssistWindowController::closeButtonPressed() {
    // "Cancel" stops a running selection task without asking the owner.
    if (controls_.closeTitle != QLatin1String("Cancel") && closeWindowHandler && closeWindowHandler()) return;
    closeOrCancel();
}

void AssistWindowController::closeOrCancel() {
    ++modeGeneration_;
    leaveSession();
    if (tabbed_ || standalone) {
        window_->closeWindow();
    } else {
        window_->orderOut();
    }
    window_->releasePresence();
}

void AssistWindowController::leaveSession() {
    cancelIfNeeded();
    conversational_ = false;
    clearTranscript();
    hideContext();
    push();
    endSession();
}

void AssistWindowController::endSession() {
    if (sessionEnded_) return;
    sessionEnded_ = true;
    if (sessionEndedHandler) sessionEndedHandler();
}

void AssistWindowController::beginMode() {
    ++modeGeneration_;
    sessionEnded_ = false;
}

void AssistWindowController::push() {
    window_->apply(controls_);
}

}  // namespace quenmar
