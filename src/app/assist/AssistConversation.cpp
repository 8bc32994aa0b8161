#include "app/assist/AssistConversation.h"

#include "app/assist/AssistConversations.h"
#include "app/assist/AssistFileRecords.h"
#include "app/assist/core/AssistFiles.h"
#include "app/assist/core/AssistTabs.h"
#include "app/assist/core/LogSessionKey.h"
#include "app/assistwindow/core/AssistChips.h"
#include "app/config/DiagnosticLog.h"
#include "app/conversations/ConversationKeeper.h"
#include "app/ui/WorkNotifier.h"
#include "common/Utf8.h"

namespace quenmar {

namespace {

constexpr auto kCancelled = RewriteRunnerError::Case::cancelled;

}  // namespace

AssistConversation::AssistConversation(std::shared_ptr<AssistWindowController> controller)
    : controller_(std::move(controller)) {}

bool AssistConversation::isNewestRequest(const QString& requestID) const {
    return session && !session->requestHistory.isEmpty() && session->requestHistory.last().id == requestID;
}

void AssistConversation::receive(const AssistProgress& progress, const QString& requestID) {
    if (!isNewestRequest(requestID)) return;
    session->resolveRequest(progress);
    controller_->showStep(progress);
}

void AssistConversation::finishAsk(const Result<AssistAnswer, RewriteRunnerError>& result,
                                   const QString& requestID, const QString& question,
                                   const std::optional<QString>& askedOf, Resume resume) {
    if (!isNewestRequest(requestID)) {
        settle();
        return;
    }
    if (!result.has_value()) {
        const RewriteRunnerError& error = result.error();
        session->pendingWebItems.clear();
        session->pendingWebQuestion.reset();
        if (error.kind() == kCancelled) {
            session->finishRequest(requestID, QStringLiteral("cancelled"));
            controller_->showStopped();
            keep();
        } else {
            session->finishRequest(requestID, QStringLiteral("failed"));
            controller_->showError(error.message());
            notify(WorkEvent::answerFailed(askedOf, question));
            keep();
        }
        settle();
        return;
    }

    const AssistAnswer& answer = result.value();
    if (!answer.pendingApproval.isEmpty()) {
        session->finishRequest(requestID, QStringLiteral("incomplete"));
        session->agentState = answer.agentState;
        session->pendingWebItems = answer.pendingApproval;
        session->pendingWebQuestion = question;
        latestContext = answer.context;
        offerWebApproval(answer.pendingApproval, question, std::move(resume));
        settle();
        return;
    }

    session->finishRequest(requestID, answer.requestOutcome);
    session->agentState = answer.agentState;
    session->pendingWebItems.clear();
    session->pendingWebQuestion.reset();
    session->recordTurns(answer.turns, AssistSession::addedFilesApart());
    session->compactedBrief = answer.compactedBrief;
    session->compactedTurnCount = answer.compactedTurnCount;
    session->recordReports(answer.databaseReports, answer.sourceReports);
    for (const AssistSourceStatus& status : answer.sourceStatus) {
        const bool attached =
            std::any_of(session->sources.cbegin(), session->sources.cend(),
                        [&](const AssistSource& source) { return source.command == status.command; });
        if (attached) session->sourceStatuses.insert(status.command, status);
    }
    refreshChips();
    latestContext = answer.context;
    controller_->showDatabaseQueries(answer.databaseQueries, askedOf);
    controller_->appendAnswer(answer.text, answer.context, answer.note, answer.reasoning, answer.supporting);
    controller_->showClarificationOptions(answer.clarificationOptions);
    refreshWebToggle();
    refreshChips();
    notify(WorkEvent::answerReady(askedOf, question));
    keep();
    settle();
}

void AssistConversation::offerWebApproval(const QList<PendingWebApproval>& items, const QString& question,
                                          Resume resume) {
    controller_->showWebApproval(items, [weak = weak_from_this(), question, resume = std::move(resume)](
                                            const QList<WebApprovalDecision>& decisions) {
        const auto self = weak.lock();
        // A decision for a question that was superseded (or a session that ended) is dropped.
        if (!self || !self->session || self->session->pendingWebQuestion != question) return;
        self->session->webApprovals = decisions;
        if (resume) resume(question);
    });
}

bool AssistConversation::finishAssist(const Result<AssistResult, RewriteRunnerError>& result, AssistTask,
                                      const AssistRequest& request, const QString& selectedText) {
    // A window that was closed (its session ended, by Cancel among others) takes no result: showing one
    // would bring the closed window back.
    if (!isOpen) {
        settle();
        return false;
    }
    if (!result.has_value()) {
        const RewriteRunnerError& error = result.error();
        DiagnosticLog::failure(QStringLiteral("assist"), QStringLiteral("RewriteRunnerError"),
                               error.message());
        session.reset();
        controller_->showError(error.message());
        if (error.kind() != kCancelled) notify(WorkEvent::answerFailed());
        settle();
        return false;
    }
    const AssistResult& value = result.value();
    const bool explanation = value.task == AssistTask::explain;
    regenerable = explanation ? std::optional<Regenerable>(Regenerable{value.task, request}) : std::nullopt;
    session = explanation ? std::optional<AssistSession>(sessionFrom(value, selectedText)) : std::nullopt;
    controller_->showResult(value, keepingNow());
    if (session) {
        refreshWebToggle();
        refreshChips();
    }
    notify(WorkEvent::answerReady());
    if (explanation) keep();
    settle();
    return explanation;
}

bool AssistConversation::finishRegenerate(const Result<AssistResult, RewriteRunnerError>& result,
                                          const Regenerable& request) {
    if (!isOpen) {
        settle();
        return false;
    }
    if (!result.has_value()) {
        controller_->showError(result.error().message());
        settle();
        return false;
    }
    const AssistResult& value = result.value();
    session = sessionFrom(value, request.second.selectedText);
    controller_->showResult(value, keepingNow());
    const bool explanation = value.task == AssistTask::explain;
    if (explanation) keep();
    settle();
    return explanation;
}

AssistSession AssistConversation::sessionFrom(const AssistResult& result, const QString& selectedText) {
    AssistSession fresh;
    fresh.logSessionKey = makeLogSessionKey();
    fresh.selectedText = selectedText;
    fresh.openingAnswer = result.text;
    return fresh;
}

void AssistConversation::refreshChips() {
    if (!session) return;
    QStringList added;
    for (const AssistAddedFile& file : session->addedFiles) added << file.name;
    const QStringList files = AssistChipState::filesInSelection(session->selectedText) + added;
    controller_->setChips(session->sources, session->knowledge.value_or(QStringList{}), modelName(), files,
                          added, session->sourceStatuses);
    if (owner) owner->refreshBusy(true);
}

void AssistConversation::receiveSourceStatus(const std::optional<AssistSourceStatus>& status,
                                             const AssistSource& source) {
    if (!status || !session || !session->sources.contains(source)) return;
    session->sourceStatuses.insert(source.command, *status);
    refreshChips();
}

void AssistConversation::keep() {
    if (isStandalone) return;
    if (owner && owner->keeper) owner->keeper->save(*this);
}

bool AssistConversation::keeping() const {
    return !isStandalone && owner && owner->tabsEnabled && owner->tabsEnabled() && owner->keeper &&
           owner->keeper->keepsConversations();
}

AssistKeeping AssistConversation::keepingNow() const {
    if (keeping()) return AssistKeeping::kept;
    const bool keeperOn = !isStandalone && owner && owner->keeper && owner->keeper->keepsConversations();
    return keeperOn && saveState.savedID ? AssistKeeping::keptWithoutHistory : AssistKeeping::notKept;
}

void AssistConversation::reopen(const ReopenedConversation& reopened, const QString& id, const QString& model,
                                AssistWindowController::Placement place) {
    startedNew();
    saveState.savedID = id;
    regenerable.reset();
    translationSelection.reset();
    session = reopened.session;
    saveState.rememberedFiles = reopened.remembered;
    saveState.forgottenSystems = reopened.systems;
    latestContext = reopened.context;
    controller_->showChat(model, false, true, std::move(place));
    controller_->restoreTranscript(reopened.transcript);

    std::optional<QString> firstQuestion;
    for (const SavedTranscriptEntry& entry : reopened.transcript) {
        if (entry.kind == QLatin1String("message") && entry.role == QStringLiteral("you")) {
            firstQuestion = entry.text.value_or(QString());
            break;
        }
    }
    controller_->setFirstQuestion(firstQuestion);
    if (controller_->tabbed()) {
        if (firstQuestion) controller_->setAutomaticTitle(AssistTabs::title(*firstQuestion));
        if (reopened.name)
            controller_->setCustomTitle(AssistTabs::name(*reopened.name, AssistTabs::kTabNameLimit));
    }
    groupName =
        reopened.group ? AssistTabs::name(*reopened.group, AssistTabs::kGroupNameLimit) : std::nullopt;
    if (reopened.context) controller_->updateContext(*reopened.context);
    for (const QString& note : reopened.notes) controller_->appendBubble(MessageRole::note, note, true);
    refreshChips();
}

bool AssistConversation::isEmpty() const {
    if (!isOpen) return true;
    // A question box holding only blanks holds no question.
    if (controller_->isProcessing() || controller_->hasContent || controller_->holdsTypedQuestion())
        return false;
    // What would be saved would be lost.
    return !ConversationKeeper::hasSavableContent(kept_);
}

void AssistConversation::startedNew() {
    controller_->setCustomTitle(std::nullopt);
    groupName.reset();
    saveState.savedID.reset();
    saveState.firstSaveID.reset();
    ++saveState.saveGeneration;
    saveState.saveFailureShown = false;
    saveState.rememberedFiles.clear();
    saveState.forgottenSystems.clear();
}

AssistWebToggleModel* AssistConversation::webToggle() {
    if (!madeWebToggle && webToggleFactory) madeWebToggle = webToggleFactory();
    return madeWebToggle.get();
}

void AssistConversation::refreshWebToggle() {
    if (AssistWebToggleModel* toggle = webToggle()) toggle->refresh();
}

std::optional<AssistAddedFile> AssistConversation::receiveAddedFile(const AskFileOutcome& result) {
    if (!session) return std::nullopt;
    if (const auto* failure = std::get_if<AskFileFailure>(&result)) {
        controller_->appendBubble(MessageRole::note, failure->message());
        return std::nullopt;
    }
    const AskFileContent& content = std::get<AskFileContent>(result);
    QStringList taken = AssistFiles::engineNames(session->selectedText);
    for (const AssistAddedFile& file : session->addedFiles) taken << file.name;
    // A file's text may hold half a surrogate pair; the conversation keeps only whole ones.
    const AssistAddedFile file{AssistFiles::uniqueName(withPairedSurrogates(content.name), taken),
                               withPairedSurrogates(content.text)};
    session->addedFiles.append(file);
    session->agentState.reset();
    refreshChips();
    QMap<QString, SavedFile>& rememberedFiles = saveState.rememberedFiles;
    if (const auto remembered = rememberedFiles.find(file.name); remembered != rememberedFiles.end()) {
        const SavedFile entry = remembered.value();
        rememberedFiles.erase(remembered);
        controller_->appendBubble(MessageRole::note, SavedConversation::againNote(file.name, entry, file));
    }
    return file;
}

void AssistConversation::notify(const WorkEvent& event) {
    const WorkPresence presence = controller_->presence();
    if (owner) {
        owner->lastNotified = weak_from_this();
        if (owner->workNotifier) {
            owner->workNotifier(event, presence);
            return;
        }
    }
    WorkNotifier::shared()->notify(event, presence);
}

void AssistConversation::settle() {
    if (owner) owner->settleLeftOver(*this);
}

}  // namespace quenmar
