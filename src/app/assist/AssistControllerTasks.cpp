// The selection tasks (explain, draft a reply, translate), regenerating an explanation, and Replace, which
// writes a translation back over the selection it came from only while that selection is unchanged.

#include "app/assist/AssistController.h"
#include "app/assist/WriteBackTexts.h"

#include "common/DeliverOn.h"
#include "common/Utf8.h"
#include "selection/ReplacementGuardTrace.h"

namespace quenmar {

void AssistController::runAssistTask(const QString& word) {
    const std::optional<AssistTask> task = fromRawValue<AssistTask>(word);
    if (!task) return;
    AssistHost& host = *dependencies_.host;
    if (!host.ensureEndpointConsent() || !mayStartInTab(nullptr)) return;

    if (dependencies_.workspace) {
        const auto front = dependencies_.workspace->frontmostApplication();
        if (front && front->processIdentifier != dependencies_.ownProcessId)
            host.setRewriteTargetApplication(front);
    }
    const bool allowFallback = dependencies_.runner.settings
                                   ? dependencies_.runner.settings->configuration().allowClipboardFallback
                                   : false;
    auto captured = dependencies_.capture->capture(*task == AssistTask::explain, kContextLimit, kContextLimit,
                                                   allowFallback);
    if (!captured.has_value()) {
        refuseTask(*task, captured.error());
        return;
    }
    startAssist(*task, captured.value(), std::nullopt, nullptr);
}

void AssistController::refuseTask(AssistTask task, const BridgeError& error) {
    // Nothing selected, or nothing focused at all (an empty desktop).
    const bool nothingSelected = error.kind() == BridgeError::Case::noTextSelected ||
                                 error.kind() == BridgeError::Case::focusedApplicationUnavailable ||
                                 error.isCopyNotAnswered();
    if (task == AssistTask::explain) {
        // The chat waits while a close prompt is open (see startAskSession), and what it says with it.
        if (conversations_ && conversations_->closePromptOpen()) {
            const QPointer<AssistController> self(this);
            conversations_->afterClosePrompt([self, task, error] {
                if (self) self->refuseTask(task, error);
            });
            return;
        }
        // Explain / Ask without a selection to explain is Ask: the chat opens, and says why no text came
        // with it when some may have been selected.
        startAskSession(false, false);
        if (!nothingSelected && conversations_) {
            if (const auto active = conversations_->active(); active && active->isOpen)
                active->controller().showUnreadSelection(error.message());
        }
        return;
    }
    // The other tasks say so in the task's own window, never in another conversation's (where a
    // translation's Replace would stand beside the refusal).
    if (!conversations_) return;
    const std::shared_ptr<AssistConversation> conversation = conversations_->conversationForSelectionWork();
    if (!conversation) {
        showTabLimit();
        return;
    }
    AssistWindowController& window = conversation->controller();
    if (conversation->isStandalone || !window.hasContent) {
        conversation->translationSelection.reset();
        window.showRefusal(task, error.message());
    } else {
        // Without tabs the one conversation holds a chat: the refusal joins it rather than wiping it.
        window.showError(error.message());
    }
    conversations_->opened(conversation);
}

void AssistController::startAssist(AssistTask task, const std::shared_ptr<AssistSelection>& selection,
                                   std::optional<TranslationLanguage> language,
                                   std::shared_ptr<AssistConversation> conversation) {
    if (!mayStartInTab(conversation.get())) return;
    const bool chosenHere = !conversation;
    if (chosenHere) {
        conversation = conversations_ ? conversations_->conversationForSelectionWork() : nullptr;
        if (!conversation) {
            showTabLimit();
            return;
        }
    }
    if (conversations_) conversations_->requestStarted(*conversation);
    dependencies_.host->updateBusyIndicator();
    if (chosenHere) conversation->startedNew();
    conversation->translationSelection = task == AssistTask::translate ? selection : nullptr;
    const ConversationRunner runner = runnerOf(*conversation);
    AssistWindowController& window = conversation->controller();
    window.showRunning(task, stopHandler(runner));
    if (conversations_) conversations_->opened(conversation);

    const AppSelectionDetails& details = selection->details();
    const bool surrounding =
        dependencies_.runner.settings && dependencies_.runner.settings->configuration().sendsSurroundingText;
    // Another application's text may hold half a surrogate pair; the conversation keeps only whole ones, or
    // it could never be saved.
    const AssistRequest request{withPairedSurrogates(details.selectedText),
                                surrounding ? withPairedSurrogates(details.contextBefore) : QString(),
                                surrounding ? withPairedSurrogates(details.contextAfter) : QString()};
    dependencies_.diagnostic(
        QStringLiteral("assist.start"),
        {{QStringLiteral("chars"), details.selectedText.size()},
         {QStringLiteral("context"), request.contextBefore.size() + request.contextAfter.size()}});
    const AnswerDetail detail = window.selectedDetail();
    const QString selectedText = request.selectedText;

    // A busy runner refuses at once, on this thread; the completion still waits for the main loop.
    runner.runs->runAssist(task, request, language, detail,
                           deliverOn(this, [this, conversation, task, request,
                                            selectedText](Result<AssistResult, RewriteRunnerError> result) {
                               if (conversations_) conversations_->requestEnded(conversation.get());
                               dependencies_.host->updateBusyIndicator();
                               if (conversation->finishAssist(result, task, request, selectedText))
                                   dependencies_.host->reloadExtensionCatalog({});
                           }));
}

void AssistController::regenerateAssist(AnswerDetail detail,
                                        const std::shared_ptr<AssistConversation>& conversation) {
    if (!conversation->regenerable) return;
    if (conversation->session && !conversation->session->turns.isEmpty()) return;
    const bool tabs = conversations_ && conversations_->tabsEnabled();
    if (tabs) {
        if (!mayStartInTab(conversation.get())) return;
    } else if (conversations_ && conversations_->isRunning(*conversation)) {
        // The conversation's own question is still running: starting here would wipe its transcript and
        // Stop, and the refusal of the busy runner would end the question's entry in the ledger.
        dependencies_.host->showRequestInProgressNotice();
        return;
    }
    const AssistConversation::Regenerable regenerable = *conversation->regenerable;
    if (conversations_) conversations_->requestStarted(*conversation);
    dependencies_.host->updateBusyIndicator();
    const ConversationRunner runner = runnerOf(*conversation);
    conversation->controller().showRunning(regenerable.first, stopHandler(runner));
    runner.runs->runAssist(
        regenerable.first, regenerable.second, std::nullopt, detail,
        deliverOn(this, [this, conversation, regenerable](Result<AssistResult, RewriteRunnerError> result) {
            if (conversations_) conversations_->requestEnded(conversation.get());
            dependencies_.host->updateBusyIndicator();
            if (conversation->finishRegenerate(result, regenerable))
                dependencies_.host->reloadExtensionCatalog({});
        }));
}

void AssistController::replaceSelection(const QString& text,
                                        const std::shared_ptr<AssistConversation>& conversation) {
    const std::shared_ptr<AssistSelection> selection = conversation->translationSelection;
    if (!selection) return;
    const auto target = dependencies_.host->rewriteTargetApplication();
    if (!target) {
        conversation->controller().showError(
            QStringLiteral("Quenmar no longer knows which application this text came from."));
        return;
    }
    selection->markSubmitted();
    if (dependencies_.workspace) dependencies_.workspace->activate(target->processIdentifier);
    if (targetIsFrontmost(*target)) {
        replaceNow(text, *selection, *conversation);
        return;
    }
    const QPointer<AssistController> self(this);
    dependencies_.schedule(kReplacePollMilliseconds, [self, text, selection, target = *target, conversation] {
        if (self) self->replaceAfterFocusRestoration(text, selection, target, 0, conversation);
    });
}

bool AssistController::targetIsFrontmost(const platform::RunningApplication& target) const {
    if (!dependencies_.workspace) return false;
    const auto front = dependencies_.workspace->frontmostApplication();
    return front && front->processIdentifier == target.processIdentifier;
}

void AssistController::replaceAfterFocusRestoration(const QString& text,
                                                    std::shared_ptr<AssistSelection> selection,
                                                    platform::RunningApplication target, int attempt,
                                                    std::shared_ptr<AssistConversation> conversation) {
    ++attempt;
    if (targetIsFrontmost(target) || attempt >= kReplacePolls) {
        // The guarded replacement decides whether the text may be written, whatever is in front now.
        replaceNow(text, *selection, *conversation);
        return;
    }
    const QPointer<AssistController> self(this);
    dependencies_.schedule(kReplacePollMilliseconds, [self, text, selection, target, attempt, conversation] {
        if (self) self->replaceAfterFocusRestoration(text, selection, target, attempt, conversation);
    });
}

void AssistController::replaceNow(const QString& text, AssistSelection& selection,
                                  AssistConversation& conversation) {
    const BridgeResult<void> written = selection.replaceIfCurrent(text);
    const ReplacementWrite write = selection.lastWrite();
    // Written and seen in place (or with nothing to check it by): done, and the window closes.
    if (written.has_value() && !isUnverified(write.check)) {
        conversation.controller().showReplacementSucceeded();
        return;
    }
    if (!written.has_value() && written.error().kind() == BridgeError::Case::selectionChanged) {
        DiagnosticLog::Fields fields;
        for (const auto& [key, value] : ReplacementGuardTrace::shared().snapshot())
            fields.append({key, value});
        dependencies_.diagnostic(QStringLiteral("replace.unapplied"), fields);
    }
    // Not seen in place: a notice, as the rewrite panel tells it; refused: why, and Replace again once the
    // text is selected. The translation stays in the window to copy either way.
    const WriteBackTexts::ReplaceReport report = WriteBackTexts::replaceReport(
        write, written.has_value() ? std::nullopt : std::optional<BridgeError>(written.error()));
    if (report.kind == WriteBackTexts::ReplaceReport::Kind::notice) {
        const quint64 notice = conversation.controller().showReplaceUnverified(report.text);
        // A paste not seen yet may still land while the clipboard keeps it: what became of it is told in
        // place of the notice while the window still shows it, and nowhere once the conversation is gone.
        selection.whenLatePasteOutcome(deliverOn(
            &conversation.controller(), [owner = conversation.weak_from_this(), notice](LatePaste outcome) {
                const std::shared_ptr<AssistConversation> conversation = owner.lock();
                if (!conversation) return;
                const WriteBackTexts::ReplaceReport late = WriteBackTexts::lateReplaceReport(outcome);
                conversation->controller().showLateReplaceOutcome(
                    notice, late.text, late.kind == WriteBackTexts::ReplaceReport::Kind::retry);
            }));
    } else if (!written.has_value() && written.error().kind() == BridgeError::Case::movedOn) {
        // The person went to another program before the text could go in: nothing was written, Replace
        // waits for them to come back, and the window stays behind the program they work in.
        conversation.controller().showReplaceRefused(report.text, true, false);
    } else {
        conversation.controller().showReplaceRefused(
            report.text, report.kind == WriteBackTexts::ReplaceReport::Kind::retry);
    }
}

}  // namespace quenmar
