// The transcript: bubbles, the running question's activity and draft, evidence, the empty-state logo,
// and the reasoning shown with an answer. The controller keeps the order and content of every view; the
// window shows them and scrolls.

#include "app/assistwindow/AssistWindowController.h"

#include "app/assistwindow/AssistWindowTexts.h"

#include <algorithm>

namespace quenmar {

namespace {

// The state of an activity while its question runs.
const QString kWorking = QStringLiteral("Working…");

}  // namespace

AssistTranscriptItem AssistWindowController::append(TranscriptEntry entry) {
    entry.item = nextItem_++;
    transcript_.append(std::move(entry));
    return transcript_.last().item;
}

AssistWindowController::TranscriptEntry* AssistWindowController::entry(AssistTranscriptItem item) {
    const auto found = std::find_if(transcript_.begin(), transcript_.end(),
                                    [item](const TranscriptEntry& entry) { return entry.item == item; });
    return found == transcript_.end() ? nullptr : &*found;
}

void AssistWindowController::removeEntry(AssistTranscriptItem item) {
    transcript_.removeIf([item](const TranscriptEntry& entry) { return entry.item == item; });
    window_->removeItem(item);
}

void AssistWindowController::appendBubble(MessageRole role, const QString& text, bool reopenNote) {
    const AssistTranscriptItem item =
        append({.kind = TranscriptEntry::Kind::bubble, .role = role, .text = text, .reopenNote = reopenNote});
    window_->appendBubble(item, role, text);
    hasContent = true;
    window_->reveal(item);
}

void AssistWindowController::clearTranscript() {
    hasContent = false;
    emptyStateLogo_.reset();
    refusalNote_.reset();
    draftView_.reset();
    currentActivity_.reset();
    transcript_.clear();
    window_->clearTranscript();
}

void AssistWindowController::showEmptyStateLogo() {
    if (emptyStateLogo_) removeEntry(*emptyStateLogo_);
    const AssistTranscriptItem item = append({.kind = TranscriptEntry::Kind::logo});
    window_->appendEmptyStateLogo(item);
    emptyStateLogo_ = item;
}

void AssistWindowController::removeDraft() {
    if (draftView_) removeEntry(*std::exchange(draftView_, std::nullopt));
}

void AssistWindowController::finishActivity(const QString& state) {
    if (!currentActivity_) return;
    entry(*currentActivity_)->activity.finish(state);
    refreshActivity(*currentActivity_);
}

void AssistWindowController::refreshActivity(AssistTranscriptItem item) {
    const TranscriptEntry& activity = *entry(item);
    window_->refreshActivity(item, activity.activity, activity.showingReasoning);
}

AssistTranscriptItem AssistWindowController::activityForQuestion(const std::optional<QString>& source) {
    if (currentActivity_) return *currentActivity_;
    AssistActivity working;
    working.source = source;
    working.state = kWorking;
    const AssistTranscriptItem item = append({.kind = TranscriptEntry::Kind::activity, .activity = working});
    window_->appendActivity(item, source);
    currentActivity_ = item;
    return item;
}

void AssistWindowController::showDraft(const QString& text) {
    if (!isProcessing_ || text.isEmpty()) return;
    if (!draftView_) {
        draftView_ = append({.kind = TranscriptEntry::Kind::draft});
        window_->appendDraft(*draftView_);
    }
    TranscriptEntry& draft = *entry(*draftView_);
    if (draft.text != text) {
        draft.text = text;
        window_->showDraft(draft.item, text);
    }
    window_->followTranscriptEnd();
}

void AssistWindowController::appendSupporting(const QString& text) {
    const QString supporting = text.trimmed();
    if (supporting.isEmpty()) return;
    const AssistTranscriptItem item = append({.kind = TranscriptEntry::Kind::evidence, .text = supporting});
    window_->appendEvidence(item, supporting);
}

void AssistWindowController::showReasoning(const QString& reasoning) {
    if (!showsReasoning || reasoning.isEmpty()) return;
    const AssistTranscriptItem item = activityForQuestion(std::nullopt);
    TranscriptEntry& activity = *entry(item);
    activity.activity.reasoning = AssistWindowTexts::reasoningLines(reasoning);
    // Reasoning is put in only to be shown: the block must show it, also when no step said so before.
    activity.showingReasoning = true;
    refreshActivity(item);
    if (!isProcessing_ && currentActivity_) finishActivity(QStringLiteral("Complete"));
}

}  // namespace quenmar
