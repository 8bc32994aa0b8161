// The question road: wiring a conversation, the admission check, the runner of a conversation, one chat
// question there and back, clearing, and the small handlers of the window.

#include "app/assist/AssistController.h"

#include "app/assist/core/LogSessionKey.h"
#include "common/DeliverOn.h"
#include "platform/Preferences.h"

#include <QTimer>

namespace quenmar {

// Only the two function dependencies get fallbacks here. The host, defaults and runner are taken
// as given, and other methods dereference the host and defaults without a check, so the caller
// must supply both.
AssistController::AssistController(Dependencies dependencies, QObject* parent)
    : QObject(parent), dependencies_(std::move(dependencies)) {
    tabsWereOn_ = tabsSwitch();
    // A supplied schedule is kept. The fallback passes this as the timer's context object, so a
    // step still waiting when the controller is destroyed is dropped instead of running on a dead
    // object.
    if (!dependencies_.schedule) {
        dependencies_.schedule = [this](int milliseconds, std::function<void()> step) {
            QTimer::singleShot(milliseconds, this, std::move(step));
        };
    }
    if (!dependencies_.diagnostic) {
        dependencies_.diagnostic = [](const QString& event, const DiagnosticLog::Fields& fields) {
            DiagnosticLog::record(event, fields);
        };
    }
}

AssistController::~AssistController() = default;

// --- Wiring
// -------------------------------------------------------------------------------------------------

void AssistController::wireAssist(const std::shared_ptr<AssistConversation>& conversation) {
    // These handlers are stored inside the conversation and its window controller. Capturing the
    // shared pointer itself would make the conversation own itself and never be freed, so only
    // weak references go in.
    const QPointer<AssistController> self(this);
    const std::weak_ptr<AssistConversation> weak = conversation;
    // Each handler does nothing once the controller or the conversation it needs is gone.
    const auto withBoth = [self, weak](auto action) {
        // The returned lambda takes any arguments, so one wrapper fits handlers with different
        // signatures. The locked pointer lives until the action returns, which keeps the
        // conversation alive even if the action drops it from the list of tabs.
        return [self, weak, action](auto&&... arguments) {
            const auto held = weak.lock();
            if (self && held) action(*self, held, std::forward<decltype(arguments)>(arguments)...);
        };
    };

    // The model is read from the host on each call, so a changed configuration shows without
    // wiring again. An empty string stands in once the controller is gone.
    conversation->modelName = [self] {
        return self ? self->dependencies_.host->configuration().model : QString();
    };
    // This one must return a value, which withBoth cannot supply, so it does its own checks.
    // Callers of webToggle() in this class test for null.
    conversation->webToggleFactory = [self, weak]() -> std::unique_ptr<AssistWebToggleModel> {
        const auto held = weak.lock();
        if (!self || !held) return nullptr;
        return self->makeWebToggle(held);
    };

    AssistWindowController& handlers = conversation->controller();
    handlers.regenerateHandler =
        withBoth([](AssistController& controller, const auto& held, AnswerDetail detail) {
            controller.regenerateAssist(detail, held);
        });
    // The false marks a fresh question, which makes askFollowUp discard approvals left from an
    // earlier one. Only the resume callback built there passes true.
    handlers.askHandler =
        withBoth([](AssistController& controller, const auto& held, const QString& question) {
            controller.askFollowUp(question, false, held);
        });
    handlers.exportHandler = withBoth([](AssistController& controller, const auto& held,
                                         const QString& text) { controller.saveTranscript(text, held); });
    handlers.sessionEndedHandler =
        withBoth([](AssistController& controller, const auto& held) { controller.sessionEnded(held); });
    handlers.clearTranscriptHandler = withBoth(
        [](AssistController& controller, const auto& held) { controller.clearAssistConversation(*held); });
    handlers.webToggleHandler = [self, weak](bool on) {
        if (const auto held = weak.lock(); held && self) self->applyWebToggle(on, *held);
    };
    handlers.commandHandler = withBoth([](AssistController& controller, const auto& held,
                                          const QString& text) { controller.runAssistCommand(text, held); });
    handlers.addFilesHandler =
        withBoth([](AssistController& controller, const auto& held, const QList<QUrl>& files) {
            QStringList paths;
            for (const QUrl& file : files) paths.append(file.toLocalFile());
            controller.addAssistFiles(paths, held);
        });
    handlers.detachAllHandler =
        withBoth([](AssistController& controller, const auto& held) { controller.detachAllForFiles(*held); });
    handlers.removeFileHandler = [self, weak](const QString& name) {
        if (const auto held = weak.lock(); held && self) self->removeFile(name, *held);
    };
    // Choosing a language translates the remembered selection again. Once sessionEnded has reset
    // that selection, the choice does nothing.
    handlers.languageHandler =
        withBoth([](AssistController& controller, const auto& held, TranslationLanguage language) {
            if (held->translationSelection)
                controller.startAssist(AssistTask::translate, held->translationSelection, language, held);
        });
    handlers.replaceHandler = withBoth([](AssistController& controller, const auto& held,
                                          const QString& text) { controller.replaceSelection(text, held); });
    handlers.becameKeyHandler =
        withBoth([](AssistController& controller, const auto& held) { controller.becameKey(held); });
    handlers.newTabHandler = [self] {
        if (self) self->openNewAssistTab();
    };
    handlers.historyAvailable = [self] { return self && self->historyAvailable(); };
    handlers.historyHandler = [self] {
        if (self) self->showConversationHistory();
    };
}

// History needs tabs switched on and a keeper that really stores conversations. The order matters,
// as each pointer is tested before it is used.
bool AssistController::historyAvailable() const {
    return conversations_ && conversations_->tabsEnabled() && conversations_->keeper &&
           conversations_->keeper->keepsConversations();
}

// --- Admission and runners -----------------------------------------------------------------------------

bool AssistController::mayStartInTab(AssistConversation* conversation) {
    // This is more than a query: a refusal also tells the user, through the host's notice or in
    // the tab itself. Callers should simply return on false and not report it again. A null
    // conversation is accepted.
    AssistHost& host = *dependencies_.host;
    if (conversation && conversations_ && conversations_->isRunning(*conversation)) {
        host.showRequestInProgressNotice();
        return false;
    }
    // Work outside the tabs counts as 0 or 1, never more: with the host idle and the main runner
    // busy it is 1, and with both busy it is still 1.
    const int outside =
        host.requestInProgress() || (dependencies_.runner.runs && dependencies_.runner.runs->isRunning()) ? 1
                                                                                                          : 0;
    // With a conversation list, the list decides how outside work weighs against running tabs.
    // Without one, a single outside request is enough to refuse.
    const AssistStartCheck check = conversations_ ? conversations_->startCheck(conversation, outside)
                                   : outside > 0  ? AssistStartCheck::busy()
                                                  : AssistStartCheck::mayStart();
    switch (check.kind) {
        case AssistStartCheck::Kind::mayStart:
            return true;
        case AssistStartCheck::Kind::busy:
            host.showRequestInProgressNotice();
            return false;
        // A blocked send carries its own message, which belongs in the tab that tried to send.
        // With no tab to show it, the general notice is used instead.
        case AssistStartCheck::Kind::blocked:
            if (conversation) {
                conversation->controller().presentBlockedSend(check.message);
            } else {
                host.showRequestInProgressNotice();
            }
            return false;
    }
    return false;
}

// A runner made by the factory is stored on the conversation, so later requests in that tab use
// the same one.
ConversationRunner AssistController::runnerOf(AssistConversation& conversation) {
    if (conversation.ownRunner) return conversation.ownRunner;
    if (conversations_ && conversations_->runnerFactory) {
        if (ConversationRunner made = conversations_->runnerFactory()) {
            conversation.ownRunner = made;
            return made;
        }
    }
    // Without a sibling the main runner carries this request; the factory is tried again next time.
    return {dependencies_.runner.runs, dependencies_.runner.settings};
}

// The handler captures only the runs object and not the controller, so pressing stop does not
// depend on the controller still existing.
std::function<void()> AssistController::stopHandler(const ConversationRunner& runner) {
    return [runs = runner.runs] {
        if (runs) runs->cancel();
    };
}

// --- The question road ------------------------------------------------------------------------------------

void AssistController::askFollowUp(const QString& question, bool resuming,
                                   const std::shared_ptr<AssistConversation>& conversation) {
    // A conversation whose session has ended takes no more questions. Everything below
    // dereferences the session and relies on this check.
    if (!conversation->session) return;
    const QPointer<AssistController> self(this);
    const std::weak_ptr<AssistConversation> weak = conversation;
    AssistConversation::Resume resume = [self, weak](const QString& again) {
        const auto held = weak.lock();
        if (self && held) self->askFollowUp(again, true, held);
    };
    // Admission is checked before the request is registered or the session touched, so a refused
    // question leaves the conversation as it was.
    if (!mayStartInTab(conversation.get())) {
        // A refused resume would leave the window waiting with the approval panel spent: offer the panel
        // again, so the user can decide once the other work is done.
        const AssistSession& session = *conversation->session;
        if (resuming && session.pendingWebQuestion && !session.pendingWebItems.isEmpty())
            conversation->offerWebApproval(session.pendingWebItems, *session.pendingWebQuestion, resume);
        return;
    }
    // This is paired with requestEnded in the completion callback below. A new early return
    // between here and runAssistChat would leave the tab registered as running, and mayStartInTab
    // would then refuse its next question.
    if (conversations_) conversations_->requestStarted(*conversation);
    dependencies_.host->updateBusyIndicator();
    const ConversationRunner runner = runnerOf(*conversation);

    // Changes are made on a copy, which is stored back once the request has begun. The runner
    // therefore receives the same state that the conversation holds.
    AssistSession copy = *conversation->session;
    // Stays empty when there are no sources, so the window can tell that from a list of names. Two
    // sources named a.log and b.log give "a.log, b.log".
    std::optional<QString> sourceNames;
    if (!copy.sources.isEmpty()) {
        QStringList names;
        for (const AssistSource& source : copy.sources) names << source.name;
        sourceNames = names.join(QStringLiteral(", "));
    }
    AssistWindowController& window = conversation->controller();
    // A fresh question must not inherit web items, approvals or a pending question from the
    // previous one. A resumed question keeps them, because it continues from the decision just
    // made on them.
    if (!resuming) {
        copy.pendingWebItems.clear();
        copy.webApprovals.clear();
        copy.pendingWebQuestion.reset();
        window.showAsking(question, sourceNames, stopHandler(runner));
    } else {
        window.showResuming(stopHandler(runner));
    }
    copy.showsReasoning = window.showsReasoning;
    // beginRequest changes the copy, so it has to run before the copy is stored. The ID goes with
    // all progress and the result, tying them to this request.
    const QString requestID = copy.beginRequest(question, AssistSession::addedFilesApart());
    conversation->session = copy;
    const AnswerDetail detail = window.selectedDetail();

    // The callbacks hold the conversation by shared pointer, so it outlives its tab if need be
    // until the runner lets go of them.
    runner.runs->runAssistChat(
        copy, question, detail,
        deliverOn(this, [conversation, requestID](
                            const AssistProgress& progress) { conversation->receive(progress, requestID); }),
        deliverOn(this, [this, conversation, requestID, question, sourceNames,
                         resume](Result<AssistAnswer, RewriteRunnerError> result) {
            // The request is ended before finishAsk gets the resume callback. A resumed question
            // passes through mayStartInTab again, which refuses a conversation still listed as
            // running.
            if (conversations_) conversations_->requestEnded(conversation.get());
            dependencies_.host->updateBusyIndicator();
            conversation->finishAsk(result, requestID, question, sourceNames, resume);
        }));
}

void AssistController::clearAssistConversation(AssistConversation& conversation) {
    if (!conversation.session) return;
    // The session is replaced by a cleared copy under a new log session key, and the steps below
    // then show that new session. The window is reset with the copy's opening answer.
    conversation.session = conversation.session->clearedCopy(makeLogSessionKey());

    conversation.controller().conversationCleared(conversation.session->openingAnswer);
    // The toggle's callback reads webSearchOff from the session, so its state is taken only after
    // the replacement. The window gets the current state at once, and then a refresh is requested.
    if (AssistWebToggleModel* toggle = conversation.webToggle()) {
        const AssistWebToggleState state = toggle->state();
        conversation.controller().configureWebToggle(state.on, state.enabled, state.tooltip);
        toggle->refresh();
    }
    conversation.refreshChips();
    if (conversations_ && conversations_->keeper) conversations_->keeper->cleared(conversation);
}

// --- Small handlers ---------------------------------------------------------------------------------------

void AssistController::sessionEnded(const std::shared_ptr<AssistConversation>& conversation) {
    conversation->session.reset();
    conversation->translationSelection.reset();
    // The flag is dropped before the remaining conversations are searched, so this one can't keep
    // the refresher open. If two tabs hold it, ending the first leaves it open and ending the
    // second closes it.
    conversation->holdsSourcesRefresher = false;
    if (!conversations_) return;
    conversations_->closed(conversation);
    const bool held = std::any_of(conversations_->all.cbegin(), conversations_->all.cend(),
                                  [](const auto& each) { return each->holdsSourcesRefresher; });
    if (!held) sourcesRefresher().close();
}

std::unique_ptr<AssistWebToggleModel> AssistController::makeWebToggle(
    const std::shared_ptr<AssistConversation>& conversation) {
    const QPointer<AssistController> self(this);
    const std::weak_ptr<AssistConversation> weak = conversation;
    // The toggle holds the window controller by shared pointer but the conversation only weakly,
    // so the toggle does not keep the conversation alive.
    return std::make_unique<AssistWebToggleModel>(
        *dependencies_.defaults,
        [window = conversation->sharedController()](const AssistWebToggleState& state) {
            window->configureWebToggle(state.on, state.enabled, state.tooltip);
        },
        [weak] {
            // A missing conversation or session counts as web search not being switched off.
            const auto held = weak.lock();
            return held && held->session && held->session->webSearchOff;
        },
        [self, weak](std::function<void(std::optional<PlainWebStatus>)> completion) {
            // The completion is called on this path too, with no status, so whoever asked is not
            // left waiting.
            const auto held = weak.lock();
            if (!self || !held || !self->dependencies_.runner.queries) {
                completion(std::nullopt);
                return;
            }
            const AssistSession* session = held->session ? &*held->session : nullptr;
            // Past use counts as well as present: a session whose sources are now empty still
            // reports true if sourceEverUsed is set. Missing knowledge is treated as an empty
            // list.
            const bool sourceUsed = session && (session->sourceEverUsed || !session->sources.isEmpty() ||
                                                !session->knowledge.value_or(QStringList{}).isEmpty());
            self->dependencies_.runner.queries->plainWebStatus(sourceUsed, std::move(completion));
        });
}

void AssistController::applyWebToggle(bool on, AssistConversation& conversation) {
    AssistWebToggleModel* toggle = conversation.webToggle();
    // A disabled toggle ignores the click, leaving the session's choice unchanged.
    if (!toggle || !toggle->state().enabled) return;
    // The session stores the opposite sense: on = true gives webSearchOff = false. It is written
    // before the state is read back, so the window shows the outcome and not just the click.
    if (conversation.session) conversation.session->webSearchOff = !on;
    const AssistWebToggleState state = toggle->state();
    conversation.controller().configureWebToggle(state.on, state.enabled, state.tooltip);
}

void AssistController::removeFile(const QString& name, AssistConversation& conversation) {
    if (conversation.session) {
        // Every added file with this name goes, not just the first. The agent state is reset only
        // if something was removed, so an unknown name leaves it intact.
        const qsizetype removed = conversation.session->addedFiles.removeIf(
            [&](const AssistAddedFile& file) { return file.name == name; });
        if (removed > 0) conversation.session->agentState.reset();
    }
    conversation.refreshChips();
    conversation.keep();
}

void AssistController::becameKey(const std::shared_ptr<AssistConversation>& conversation) {
    if (!conversation->isOpen || !conversations_) return;
    // The selection is set first because the keeper and the sidebars work from the conversation
    // list and would otherwise see the previously selected tab.
    conversations_->selected = conversation;
    if (conversations_->keeper) conversations_->keeper->rememberOpenTabs(*conversations_);
    conversations_->refreshSidebars();
}

}  // namespace quenmar
