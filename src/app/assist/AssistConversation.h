#pragma once

// One Assist conversation: its window, at most one chat session, the bookkeeping that ties the two
// together, and what a finished request of this conversation means for the session and the window. The
// collection (AssistConversations) makes and owns every conversation; the Assist controller starts the
// requests and hands their progress lines and results to the operations here. Main thread only.

#include "app/assist/AssistKeptConversation.h"
#include "app/assist/AssistSelection.h"
#include "app/assist/ConversationRunner.h"
#include "app/assist/core/AskFileResult.h"
#include "app/assistwindow/AssistWindowController.h"
#include "app/assistwindow/core/AssistWebToggleModel.h"
#include "app/conversations/KeptConversation.h"
#include "app/conversations/ReopenedConversation.h"
#include "app/conversations/SavedConversation.h"
#include "app/conversations/core/AssistRequest.h"
#include "app/engine/AssistAnswer.h"
#include "app/engine/AssistResult.h"
#include "app/engine/AssistSession.h"
#include "app/engine/RewriteRunnerError.h"
#include "app/ui/WorkEvent.h"
#include "common/Result.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quenmar {

class AssistConversations;

class AssistConversation : public std::enable_shared_from_this<AssistConversation> {
public:
    using Regenerable = std::pair<AssistTask, AssistRequest>;
    // Sends a question again once the user decided on its web-search approvals.
    using Resume = std::function<void(const QString& question)>;

    explicit AssistConversation(std::shared_ptr<AssistWindowController> controller);
    AssistConversation(const AssistConversation&) = delete;
    AssistConversation& operator=(const AssistConversation&) = delete;

    // The conversation's window; never replaced.
    AssistWindowController& controller() const { return *controller_; }
    const std::shared_ptr<AssistWindowController>& sharedController() const { return controller_; }

    std::optional<AssistSession> session;  // none: the conversation accepts no question
    std::optional<Regenerable> regenerable;
    std::shared_ptr<AssistSelection> translationSelection;
    std::optional<AssistContext> latestContext;
    std::function<std::unique_ptr<AssistWebToggleModel>()> webToggleFactory;
    std::unique_ptr<AssistWebToggleModel> madeWebToggle;
    bool isOpen = false;
    bool isStandalone = false;
    bool holdsSourcesRefresher = false;
    std::function<QString()> modelName = [] { return QString(); };
    QPointer<AssistConversations> owner;
    ConversationRunner ownRunner;
    // Its saved copy: identifier, generation, the failure shown, what it remembered when reopened.
    ConversationSaveState saveState;
    std::optional<QString> groupName;

    // A progress line of the request with this id; applied only while it is the newest request.
    void receive(const AssistProgress& progress, const QString& requestID);
    // The end of a chat question.
    void finishAsk(const Result<AssistAnswer, RewriteRunnerError>& result, const QString& requestID,
                   const QString& question, const std::optional<QString>& askedOf, Resume resume);
    // The end of a selection task; true for a successful explanation.
    bool finishAssist(const Result<AssistResult, RewriteRunnerError>& result, AssistTask task,
                      const AssistRequest& request, const QString& selectedText);
    // The end of a regeneration; true for a successful explanation.
    bool finishRegenerate(const Result<AssistResult, RewriteRunnerError>& result, const Regenerable& request);
    void refreshChips();
    void receiveSourceStatus(const std::optional<AssistSourceStatus>& status, const AssistSource& source);
    // Asks the keeper to save, unless the conversation is standalone or nobody keeps conversations.
    void keep();
    void reopen(const ReopenedConversation& reopened, const QString& id, const QString& model,
                AssistWindowController::Placement place);
    // True when the conversation can be reused for new work without losing anything.
    bool isEmpty() const;
    // Forgets the saved identity, for a fresh start or reuse.
    void startedNew();
    // The web-search toggle model, made on first use; none without a factory.
    AssistWebToggleModel* webToggle();
    // One file read for the conversation: kept in the session under a name of its own, or its failure
    // shown. Returns the file kept.
    std::optional<AssistAddedFile> receiveAddedFile(const AskFileOutcome& result);

    // Shows the approval panel for these web steps; the user's decision resumes `question` only while the
    // session still waits on it.
    void offerWebApproval(const QList<PendingWebApproval>& items, const QString& question, Resume resume);
    // The conversation is saved by a keeper that is on (the note of the window says so).
    bool keeping() const;
    // What the window's notes say of it: `keeping()`, or with Tabs in Ask off, kept all the same when it
    // was saved before (the keeper goes on saving it) though History is out of reach.
    AssistKeeping keepingNow() const;
    // Pushes the web toggle's state and asks the engine again.
    void refreshWebToggle();

    // The conversation as the conversation keeper and the History window see it; always the same object
    // (see keptPointer for a pointer to it).
    KeptAssistConversation& kept() { return kept_; }
    const KeptAssistConversation& kept() const { return kept_; }

private:
    void notify(const WorkEvent& event);
    void settle();
    bool isNewestRequest(const QString& requestID) const;
    // An explanation's result becomes a new chat session on it.
    static AssistSession sessionFrom(const AssistResult& result, const QString& selectedText);

    const std::shared_ptr<AssistWindowController> controller_;
    KeptAssistConversation kept_{*this};
};

}  // namespace quenmar
