// The show operations that put the window into a mode (a chat, a running selection task, a result, a
// redaction, an error) and the steps they share.

#include "app/assistwindow/AssistWindowController.h"

#include "app/assistwindow/AssistWindowTexts.h"

#include <algorithm>

namespace quenmar {

namespace texts = AssistWindowTexts;

namespace {

constexpr std::chrono::milliseconds kReplacementFollowUp{600};

}  // namespace

// --- Shared steps -------------------------------------------------------------------------------------

void AssistWindowController::beginBusy(std::function<void()> onCancel) {
    const bool was = std::exchange(isProcessing_, true);
    if (!was && sidebarChanged) sidebarChanged();
    cancelHandler_ = std::move(onCancel);
}

void AssistWindowController::endBusy() {
    const bool was = std::exchange(isProcessing_, false);
    if (was && sidebarChanged) sidebarChanged();
    cancelHandler_ = nullptr;
}

void AssistWindowController::busyControls() {
    controls_.busy = true;
    controls_.stopShown = true;
    controls_.stopEnabled = true;
    controls_.sendShown = false;
}

void AssistWindowController::idleControls() {
    controls_.busy = false;
    controls_.stopShown = false;
    controls_.stopEnabled = false;
    controls_.sendShown = conversational_;
}

void AssistWindowController::setStatus(const QString& text, ui::Tone tone) {
    controls_.status = text;
    controls_.statusTone = tone;
}

bool AssistWindowController::coverStatus(const QString& text, ui::Tone tone) {
    const bool saidBefore = controls_.status == text;
    // A cover the line has moved on from since covers nothing any more.
    if (!covered_ || controls_.status != covered_->cover)
        covered_ = CoveredStatus{controls_.status, controls_.statusTone, text};
    covered_->cover = text;
    setStatus(text, tone);
    return saidBefore;
}

bool AssistWindowController::uncoverStatus(const QString& text) {
    if (!covered_ || covered_->cover != text) return false;
    const CoveredStatus before = *std::exchange(covered_, std::nullopt);
    if (controls_.status != text) return false;
    setStatus(before.text, before.tone);
    return true;
}

void AssistWindowController::hideContext() {
    controls_.contextShown = false;
}

void AssistWindowController::hideTranslationControls() {
    controls_.languageRowShown = false;
    controls_.replaceShown = false;
    controls_.replaceEnabled = false;
}

void AssistWindowController::footerButtons(bool copy, bool save, bool clear, const QString& closeTitle) {
    controls_.copyEnabled = copy;
    controls_.exportEnabled = save;
    controls_.clearEnabled = clear;
    controls_.closeTitle = closeTitle;
}

// --- Modes --------------------------------------------------------------------------------------------

void AssistWindowController::showChat(const QString& model, bool fromDock, bool keeping, Placement place) {
    beginMode();
    placement_ = std::move(place);
    openedFromDock = fromDock;
    endBusy();
    conversational_ = true;
    translating_ = false;
    latestAnswer_.clear();
    firstQuestion_.reset();
    setAutomaticTitle(tabbed_ ? QStringLiteral("New conversation") : QStringLiteral("Ask Quenmar"));
    controls_.heading = QStringLiteral("Ask Quenmar");
    clearTranscript();
    showEmptyStateLogo();
    appendBubble(MessageRole::note, texts::chatIntroduction(keeping));
    // The introduction is no content of the conversation.
    hasContent = false;
    setStatus(texts::chatStatus(model));
    hideTranslationControls();
    setComposerEnabled(true);
    footerButtons(false, true, true, QStringLiteral("Close"));
    idleControls();
    hideContext();
    chipState_.contextFraction.reset();
    refreshChips();
    present();
}

void AssistWindowController::showRedacting(std::function<void()> onCancel) {
    beginMode();
    beginBusy(std::move(onCancel));
    conversational_ = false;
    translating_ = false;
    hideTranslationControls();
    setAutomaticTitle(QStringLiteral("Redacted copy"));
    controls_.heading = QStringLiteral("Redacted copy");
    clearTranscript();
    setStatus(QStringLiteral("Redacting the selection…"));
    setComposerEnabled(false);
    footerButtons(false, false, false, QStringLiteral("Cancel"));
    busyControls();
    hideContext();
    present();
}

void AssistWindowController::showSanitized(const QString& text, const QStringList& placeholders) {
    beginMode();
    endBusy();
    conversational_ = false;
    translating_ = false;
    latestAnswer_ = text;
    setAutomaticTitle(QStringLiteral("Redacted copy"));
    controls_.heading = QStringLiteral("Redacted copy");
    clearTranscript();
    appendBubble(MessageRole::quenmar, text);
    setStatus(texts::sanitizedStatus(placeholders));
    controls_.languageRowShown = false;
    controls_.replaceShown = true;
    controls_.replaceEnabled = true;
    setComposerEnabled(false);
    footerButtons(true, false, false, QStringLiteral("Close"));
    // The stop and send buttons sit in the hidden composer and are left as they are.
    controls_.busy = false;
    present();
}

void AssistWindowController::showRunning(AssistTask task, std::function<void()> onCancel) {
    beginMode();
    beginBusy(std::move(onCancel));
    conversational_ = false;
    translating_ = false;
    hideTranslationControls();
    firstQuestion_.reset();
    setAutomaticTitle(texts::taskTitle(task));
    controls_.heading = texts::taskTitle(task);
    clearTranscript();
    setStatus(texts::runningStatus(task));
    setComposerEnabled(false);
    footerButtons(false, false, false, QStringLiteral("Cancel"));
    busyControls();
    hideContext();
    present();
}

void AssistWindowController::showResult(const AssistResult& result, AssistKeeping keeping) {
    beginMode();
    const bool wasConversational = conversational_;
    endBusy();
    controls_.stopShown = false;
    controls_.stopEnabled = false;
    if (!wasConversational) controls_.sendShown = false;
    setAutomaticTitle(texts::taskTitle(result.task));
    controls_.heading = texts::taskTitle(result.task);
    clearTranscript();
    showReasoning(result.reasoning);
    appendBubble(MessageRole::quenmar, result.text);
    const ui::StatusText status = texts::resultStatus(result);
    setStatus(status.text, status.tone);
    latestAnswer_ = result.text;
    conversational_ = result.task == AssistTask::explain;
    translating_ = result.task == AssistTask::translate;
    controls_.languageRowShown = translating_;
    controls_.replaceShown = translating_;
    controls_.replaceEnabled = translating_;
    if (translating_ && result.targetLanguageName) selectLanguageButton(*result.targetLanguageName);
    setComposerEnabled(conversational_);
    // One note under the answer: what can follow, and whether the conversation is kept.
    if (conversational_) appendBubble(MessageRole::note, texts::followUpNote(keeping));
    controls_.clearShown = conversational_;
    footerButtons(true, conversational_, conversational_, QStringLiteral("Close"));
    controls_.busy = false;
    present();
}

void AssistWindowController::showUnappliedRewrite(const QString& text, const QString& modeName) {
    showUnappliedRewrite(text, modeName, texts::unappliedStatus);
}

void AssistWindowController::showUnappliedRewrite(const QString& text, const QString& modeName,
                                                  const QString& status, Placement place) {
    beginMode();
    placement_ = std::move(place);
    endBusy();
    conversational_ = false;
    translating_ = false;
    latestAnswer_ = text;
    setAutomaticTitle(QStringLiteral("Rewrite ready"));
    controls_.heading = modeName + QStringLiteral(" rewrite ready");
    clearTranscript();
    appendBubble(MessageRole::quenmar, text);
    setStatus(status, ui::Tone::orange);
    hideTranslationControls();
    setComposerEnabled(false);
    footerButtons(true, false, false, QStringLiteral("Close"));
    idleControls();
    hideContext();
    present();
}

void AssistWindowController::showReplacementSucceeded() {
    setStatus(texts::replacedStatus);
    controls_.replaceEnabled = false;
    push();
    // The window closes itself shortly after, unless it has moved on by then: closed, its session ended,
    // another mode shown (a new language chosen), or Replace usable again.
    const quint64 generation = modeGeneration_;
    delay_(kReplacementFollowUp, this, [this, generation] {
        if (generation != modeGeneration_ || sessionEnded_ || controls_.replaceEnabled) return;
        closeOrCancel();
    });
}

void AssistWindowController::showError(const QString& message) {
    showFailure(message, false);
}

void AssistWindowController::showReplaceRefused(const QString& message, bool retry, bool bringForward) {
    // Only a window that offers Replace keeps it.
    showFailure(message, retry && controls_.replaceShown, bringForward);
}

quint64 AssistWindowController::showReplaceUnverified(const QString& status) {
    // As the rewrite panel tells the same write: a notice, not a failure.
    setStatus(status, ui::Tone::secondary);
    controls_.replaceEnabled = false;
    present();
    // Replace stays withdrawn until the window shows something else, which begins another generation.
    return modeGeneration_;
}

bool AssistWindowController::showLateReplaceOutcome(quint64 notice, const QString& status, bool retry) {
    if (notice != modeGeneration_ || sessionEnded_) return false;
    if (retry) {
        showFailure(status, controls_.replaceShown, false);
    } else {
        setStatus(status, ui::Tone::secondary);
        push();
    }
    return true;
}

void AssistWindowController::showFailure(const QString& message, bool keepReplace, bool bringForward) {
    ++modeGeneration_;
    removeDraft();
    finishActivity(QStringLiteral("Failed"));
    currentActivity_.reset();
    endBusy();
    controls_.stopShown = false;
    controls_.stopEnabled = false;
    controls_.sendShown = conversational_;
    controls_.busy = false;
    const bool headed = transcript_.isEmpty();
    if (headed) controls_.heading = texts::errorHeading;
    // Said once: the status line carries a message it holds whole. One it would cut stays readable whole in
    // the transcript, as does a failure in a conversation, which joins its record; the status line then
    // says where to read it (and is announced as it changes).
    const bool endsAQuestion =
        std::any_of(transcript_.cbegin(), transcript_.cend(), [](const TranscriptEntry& entry) {
            return entry.kind == TranscriptEntry::Kind::bubble && entry.role == MessageRole::you;
        });
    const bool inBubble = endsAQuestion || !texts::statusHoldsWhole(message);
    if (inBubble) appendBubble(MessageRole::quenmar, message);
    const QString pointer = headed ? texts::reasonBelowStatus : texts::failedReasonBelowStatus;
    setStatus(inBubble ? pointer : texts::errorStatus(message), ui::Tone::red);
    // There is no answer to write back after a failure, unless it was a refused write of one, which a new
    // selection lets through.
    controls_.replaceShown = keepReplace;
    controls_.replaceEnabled = keepReplace;
    setComposerEnabled(conversational_);
    controls_.closeTitle = QStringLiteral("Close");
    if (bringForward) {
        present();
    } else {
        push();
    }
}

void AssistWindowController::showRefusal(AssistTask task, const QString& message) {
    beginMode();
    endBusy();
    conversational_ = false;
    translating_ = false;
    latestAnswer_.clear();
    firstQuestion_.reset();
    hideTranslationControls();
    setAutomaticTitle(texts::taskTitle(task));
    clearTranscript();
    hasContent = false;
    footerButtons(false, false, false, QStringLiteral("Close"));
    idleControls();
    hideContext();
    showError(message);
}

void AssistWindowController::showUnreadSelection(const QString& reason) {
    setStatus(texts::errorStatus(reason), ui::Tone::red);
    push();
}

void AssistWindowController::showRefusalNote(const QString& reason) {
    // One note at most, at the end, where the person looks; it is no content of the conversation.
    if (refusalNote_) removeEntry(*std::exchange(refusalNote_, std::nullopt));
    const AssistTranscriptItem item = append({.kind = TranscriptEntry::Kind::bubble,
                                              .role = MessageRole::note,
                                              .text = reason,
                                              .refusalNote = true});
    window_->appendBubble(item, MessageRole::note, reason);
    window_->reveal(item);
    refusalNote_ = item;
    const bool again = coverStatus(reason, ui::Tone::orange);
    present();
    if (again) window_->announceStatus();
}

void AssistWindowController::withdrawRefusalNote() {
    if (!refusalNote_) return;
    const QString reason = entry(*refusalNote_)->text;
    removeEntry(*std::exchange(refusalNote_, std::nullopt));
    uncoverStatus(reason);
    push();
}

void AssistWindowController::configureWebToggle(bool on, bool enabled, const QString& tooltip) {
    controls_.webOn = on;
    controls_.webEnabled = enabled;
    controls_.webToolTip = tooltip;
    // The globe is drawn in the accent's graphic colour while on.
    controls_.accent = resolvePalette();
    controls_.webShown = conversational_;
    push();
}

AnswerDetail AssistWindowController::selectedDetail() const {
    const std::optional<QString> word = window_->selectedDetailWord();
    if (word == QLatin1String("brief")) return AnswerDetail::brief;
    if (word == QLatin1String("normal")) return AnswerDetail::normal;
    return AnswerDetail::detailed;
}

}  // namespace quenmar
