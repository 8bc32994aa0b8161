// A chat question from its bubble to its answer: asking and resuming, progress steps, database queries,
// the answer with its evidence and note, web-search approval, clarification choices, stopping, clearing,
// restoring a saved transcript, and the chips of what the conversation reads.

#include "app/assistwindow/AssistWindowController.h"

#include "app/assist/core/AssistTabs.h"
#include "app/assistwindow/AssistWindowTexts.h"
#include "app/ui/Dialogs.h"

#include <QPointer>

namespace quenmar {

namespace texts = AssistWindowTexts;

namespace {

MessageRole savedRole(const std::optional<QString>& role) {
    if (role == QLatin1String("you")) return MessageRole::you;
    if (role == QLatin1String("quenmar")) return MessageRole::quenmar;
    if (role == QLatin1String("output")) return MessageRole::output;
    return MessageRole::note;
}

const QString kWhichOne = QStringLiteral("Which one?");
const QString kWhyAsk = QStringLiteral(
    "Quenmar did not guess. Nothing is read until you choose — searching the wrong place returns no results "
    "and "
    "no error, which reads as nothing being wrong.");
// From this many choices on, they are offered in a pop-up list instead of one button each.
constexpr qsizetype kChoicesInList = 4;

}  // namespace

void AssistWindowController::showAsking(const QString& question, const std::optional<QString>& source,
                                        std::function<void()> onCancel) {
    removeDraft();
    beginBusy(std::move(onCancel));
    if (emptyStateLogo_) removeEntry(*std::exchange(emptyStateLogo_, std::nullopt));
    if (!firstQuestion_ && conversational_) {
        firstQuestion_ = question;
        if (tabbed_) setAutomaticTitle(AssistTabs::title(question));
    }
    appendBubble(MessageRole::you, question);
    currentActivity_.reset();
    window_->reveal(activityForQuestion(source));
    window_->setComposerText(QString(), 0);
    setComposerEnabled(false);
    setStatus(texts::thinking);
    busyControls();
    push();
}

void AssistWindowController::showResuming(std::function<void()> onCancel) {
    beginBusy(std::move(onCancel));
    currentActivity_.reset();
    window_->reveal(activityForQuestion(std::nullopt));
    setComposerEnabled(false);
    setStatus(texts::thinking);
    busyControls();
    push();
}

void AssistWindowController::showStep(const AssistProgress& progress) {
    // Late lines of a finished question change nothing.
    if (!isProcessing_) return;
    const QString status = progress.status.value_or(QString());
    if (status == QLatin1String("answer-draft")) {
        showDraft(progress.text.value_or(QString()));
    } else if (status == QLatin1String("compacting")) {
        setStatus(texts::compacting);
        push();
    } else if (status == QLatin1String("answering")) {
        setStatus(texts::thinking);
        push();
    } else {
        const AssistTranscriptItem item = activityForQuestion(std::nullopt);
        TranscriptEntry& activity = *entry(item);
        activity.showingReasoning = showsReasoning;
        activity.activity.receive(progress, showsReasoning);
        refreshActivity(item);
    }
}

void AssistWindowController::showDatabaseQueries(const QList<AssistDatabaseQuery>& queries,
                                                 const std::optional<QString>& source) {
    if (queries.isEmpty() || databaseQueryLines(queries, showsReasoning).isEmpty()) return;
    const AssistTranscriptItem item = activityForQuestion(source);
    TranscriptEntry& activity = *entry(item);
    activity.showingReasoning = showsReasoning;
    activity.activity.queries = queries;
    if (source) activity.activity.source = source;
    refreshActivity(item);
    if (!isProcessing_) {
        activity.activity.finish(QStringLiteral("Complete"));
        refreshActivity(item);
        currentActivity_.reset();
    }
}

void AssistWindowController::appendAnswer(const QString& text, const AssistContext& context,
                                          const std::optional<QString>& note, const QString& reasoning,
                                          const QString& supporting) {
    removeDraft();
    endBusy();
    idleControls();
    showReasoning(reasoning);
    finishActivity(QStringLiteral("Complete"));
    appendBubble(MessageRole::quenmar, text);
    appendSupporting(supporting);
    currentActivity_.reset();
    if (note && !note->isEmpty()) appendBubble(MessageRole::note, *note);
    setStatus(QString());
    setComposerEnabled(true);
    updateContext(context);
}

void AssistWindowController::showWebApproval(
    const QList<PendingWebApproval>& items,
    std::function<void(const QList<WebApprovalDecision>&)> onDecided) {
    removeDraft();
    finishActivity(QStringLiteral("Waiting for your decision"));
    currentActivity_.reset();
    endBusy();
    idleControls();
    const AssistTranscriptItem item = append({.kind = TranscriptEntry::Kind::webApproval});
    window_->appendWebApproval(item, items, std::move(onDecided));
    window_->reveal(item);
    webApprovalView_ = item;
    setStatus(texts::waitingForDecision);
    setComposerEnabled(false);
}

void AssistWindowController::showClarificationOptions(const QList<AssistClarificationOption>& options) {
    clarificationChoices_ = options;
    if (options.isEmpty()) return;
    ui::Alert alert{kWhichOne, kWhyAsk, {}};
    const QPointer<AssistWindowController> self(this);
    if (options.size() < kChoicesInList) {
        for (const AssistClarificationOption& option : options) alert.buttons.append({option.label});
        alert.buttons.append({QStringLiteral("Cancel")});
        dialogs_.beginAlertSheet(alert, window_->windowObject(), [self, options](ui::AlertAnswer answer) {
            if (!self) return;
            self->clarificationChosen(
                options, answer >= 0 && answer < options.size() ? std::optional<int>(answer) : std::nullopt);
        });
        return;
    }
    alert.buttons = {{QStringLiteral("Search this")}, {QStringLiteral("Cancel")}};
    QStringList labels;
    for (const AssistClarificationOption& option : options) labels.append(option.label);
    window_->beginChoiceSheet(alert, labels, [self, options](ui::AlertAnswer answer, int chosen) {
        if (!self) return;
        self->clarificationChosen(options, answer == 0 && chosen >= 0 && chosen < options.size()
                                               ? std::optional<int>(chosen)
                                               : std::nullopt);
    });
}

void AssistWindowController::clarificationChosen(const QList<AssistClarificationOption>& options,
                                                 std::optional<int> index) {
    if (!index) {
        window_->focusComposer();
        return;
    }
    // The value comes from the engine: it is asked as a question, never run as a "/" command the user did
    // not see.
    if (const std::optional<QString> question = acceptedInput(options.at(*index).value))
        submitQuestion(*question);
}

void AssistWindowController::showStopped() {
    removeDraft();
    finishActivity(QStringLiteral("Stopped"));
    currentActivity_.reset();
    endBusy();
    idleControls();
    appendBubble(MessageRole::note, texts::stoppedNote);
    setStatus(QString());
    setComposerEnabled(true);
    window_->focusComposer();
}

void AssistWindowController::conversationCleared(const QString& showing) {
    setCustomTitle(std::nullopt);
    latestContext_.reset();
    clearTranscript();
    if (!showing.isEmpty()) appendBubble(MessageRole::quenmar, showing);
    appendBubble(MessageRole::note, texts::clearedNote);
    setStatus(QString());
    hideContext();
    setComposerEnabled(true);
}

void AssistWindowController::restoreTranscript(const QList<SavedTranscriptEntry>& entries) {
    clearTranscript();
    for (const SavedTranscriptEntry& saved : entries) {
        if (saved.kind == QLatin1String("message")) {
            const QString text = saved.text.value_or(QString());
            // Reopening writes these notes afresh.
            if (saved.role == QLatin1String("note") && texts::isReopenNote(text)) continue;
            appendBubble(savedRole(saved.role), text);
        } else if (saved.kind == QLatin1String("activity")) {
            if (!saved.activity) continue;
            const AssistTranscriptItem item = append({.kind = TranscriptEntry::Kind::activity,
                                                      .activity = saved.activity->activity(),
                                                      .showingReasoning = saved.activity->showsReasoning});
            window_->appendActivity(item, saved.activity->source);
            refreshActivity(item);
        } else if (saved.kind == QLatin1String("evidence")) {
            appendSupporting(saved.text.value_or(QString()));
        }
    }
}

void AssistWindowController::setKeeping(AssistKeeping keeping) {
    for (TranscriptEntry& entry : transcript_) {
        if (entry.kind != TranscriptEntry::Kind::bubble || entry.role != MessageRole::note) continue;
        const std::optional<QString> said = texts::keepingNote(entry.text, keeping);
        if (!said || *said == entry.text) continue;
        entry.text = *said;
        window_->replaceBubble(entry.item, entry.role, entry.text);
    }
}

void AssistWindowController::setChips(const QList<AssistSource>& attached, const QStringList& knowledge,
                                      const QString& model, const QStringList& files,
                                      const QStringList& addedFiles,
                                      const QMap<QString, AssistSourceStatus>& statuses) {
    attachedSources_ = attached;
    chipState_.attached.clear();
    chipState_.titles.clear();
    chipState_.tooltips.clear();
    for (const AssistSource& source : attached) {
        chipState_.attached.append(source.name);
        const auto status = statuses.constFind(source.command);
        // Two sources of one name: the first one's status speaks for the name.
        if (status == statuses.constEnd() || chipState_.titles.contains(source.name)) continue;
        chipState_.titles.insert(source.name, status->title);
        chipState_.tooltips.insert(source.name, status->tooltip);
    }
    chipState_.attached.append(knowledge);
    if (!attached.isEmpty()) {
        chipState_.systemCommand = attached.first().command;
    } else if (!knowledge.isEmpty()) {
        chipState_.systemCommand = QStringLiteral("knowledge");
    } else {
        chipState_.systemCommand.reset();
    }
    chipState_.model = model;
    chipState_.files = files;
    chipState_.addedFiles = addedFiles;
    refreshChips();
    push();
}

}  // namespace quenmar
