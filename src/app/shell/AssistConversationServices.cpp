/*
 * Stands between the application and the Assist conversations: it owns the conversation collection
 * and the controller, wires them to each other and to the hooks in setup_, and lets callers refer
 * to conversations by int numbers. The constructor builds the collection; the controller comes
 * later, in setMainRunner(), and until then the actions that go through ready() do nothing. Work
 * on a selection first obtains a number, then passes it to the request and display methods, which
 * look the conversation up again and skip one that is gone. Names being typed in prompts are
 * tracked so that unsentQuestions() can report them.
 */
#include "app/shell/AssistConversationServices.h"

#include "app/assist/AssistSelection.h"
#include "app/assistwindow/AssistTabHost.h"
#include "app/engine/RewriteRunner.h"

#include <QTimer>

namespace quenmar {

AssistConversationServices::AssistConversationServices(AssistConstruction construction, Setup setup)
    : setup_(std::move(setup)) {
    AssistConversations::Construction made;
    made.tabsEnabled = std::move(construction.tabsEnabled);
    made.sidebarLayout = std::move(construction.sidebarLayout);
    made.parallelLimit = std::move(construction.parallelLimit);
    made.makeController = [this] { return makeWindow(); };
    // The controller does not exist yet when this is set up, so the lambda looks at controller_ at
    // the time a conversation is configured rather than capturing it. A conversation configured
    // before setMainRunner() is not wired here.
    made.configure = [this](const std::shared_ptr<AssistConversation>& conversation) {
        if (controller_) controller_->wireAssist(conversation);
    };
    conversations_ = std::make_unique<AssistConversations>(std::move(made), setup_.defaults);
    conversations_->tabHost = setup_.tabHost;
    conversations_->groupNamePrompt = namePromptTellingWhatIsTyped();
    // Without a prompt in setup_ the closeConfirmer is left as the collection made it. With one,
    // the controller's window is translated to its window object, or to null when there is no
    // window to attach to.
    if (setup_.closePrompt) {
        conversations_->closeConfirmer = [prompt = setup_.closePrompt](const AssistCloseRequest& request,
                                                                       AssistWindowController* window,
                                                                       std::function<void(bool)> done) {
            prompt(request, window ? window->window().windowObject() : nullptr, std::move(done));
        };
    }
}

AssistConversationServices::~AssistConversationServices() {
    // Windows' handlers hold the controller weakly; the conversations go first so that no window outlives
    // the collection it reports to.
    numbered_.clear();
    conversations_.reset();
    controller_.reset();
}

std::shared_ptr<AssistWindowController> AssistConversationServices::makeWindow() {
    std::shared_ptr<AssistWindowController> window = setup_.makeWindow();
    // A window made after setAvailableExtensions() gets the list from here; those already open got
    // it from that call.
    window->availableExtensions = extensions_;
    return window;
}

void AssistConversationServices::setMainRunner(std::shared_ptr<RewriteRunner> runner,
                                               std::shared_ptr<QuenmarAccessibilityService> accessibility) {
    AssistController::Dependencies dependencies;
    dependencies.host = setup_.host;
    // One runner fills all four slots, so the controller's uses of it share the same instance.
    // Conversations that need their own get siblings through runnerFactory below.
    dependencies.runner = {runner, runner, runner, runner};
    dependencies.defaults = setup_.defaults;
    dependencies.workspace = setup_.workspace;
    if (accessibility)
        dependencies.capture = std::make_shared<AccessibilitySelectionCapture>(std::move(accessibility));
    dependencies.schedule = setup_.schedule;
    if (!dependencies.schedule) {
        // The timer runs with the collection as its context, so a pending step is dropped when the
        // collection is destroyed. The QPointer covers the other case, a schedule call made after
        // that, which would otherwise use a dangling context.
        dependencies.schedule = [context = QPointer<AssistConversations>(conversations_.get())](
                                    int milliseconds, std::function<void()> step) {
            if (context) QTimer::singleShot(milliseconds, context, std::move(step));
        };
    }
    dependencies.ownProcessId = setup_.ownProcessId;
    dependencies.showHistory = setup_.showHistory;
    dependencies.history = setup_.history;
    dependencies.renamePrompt = namePromptTellingWhatIsTyped();
    dependencies.exportPanel = setup_.exportPanel;
    controller_ = std::make_unique<AssistController>(std::move(dependencies));
    controller_->setConversations(conversations_.get());
    // The weak reference keeps the factory from extending the main runner's life. Once that runner
    // is gone, the factory returns an empty ConversationRunner instead of a sibling.
    conversations_->runnerFactory = [weak = std::weak_ptr<RewriteRunner>(runner)]() -> ConversationRunner {
        const auto main = weak.lock();
        if (!main) return {};
        return ConversationRunner::of(main->makeSibling());
    };
}

AssistNamePrompt AssistConversationServices::namePromptTellingWhatIsTyped() {
    if (!setup_.namePrompt) return nullptr;
    // The wrapper captures no pointer to this object: the list of names is held weakly and the
    // prompt is copied. A prompt answered after this object is gone therefore still delivers its
    // answer and merely skips the bookkeeping.
    return [names = std::weak_ptr<NamesBeingTyped>(namesTyped_), prompt = setup_.namePrompt](
               const AssistNameQuestion& question, QObject* window,
               std::function<void(std::optional<QString>)> done) {
        // The current name is stored twice, as the starting point and as the text so far, so a
        // prompt nobody has typed in shows no difference and is not reported.
        auto typing = std::make_shared<NameBeingTyped>(
            NameBeingTyped{question.title, question.current, question.current});
        if (const auto open = names.lock()) {
            // Prompts that went away unanswered leave expired entries; they are cleared here, when
            // the next prompt opens, which keeps the list from growing.
            std::erase_if(*open, [](const auto& name) { return name.expired(); });
            open->push_back(typing);
        }
        AssistNameQuestion told = question;
        // Typing is recorded first and then passed to the question's own handler, if it has one.
        // The weak reference matters: a strong one would keep the name alive for as long as the
        // prompt holds the handler, even after the answer.
        told.edited = [held = std::weak_ptr<NameBeingTyped>(typing),
                       edited = question.edited](const QString& text) {
            if (const auto name = held.lock()) name->text = text;
            if (edited) edited(text);
        };
        // The answer holds the name: it goes with the answer, or unanswered with a prompt that asked nothing.
        prompt(told, window, [names, typing, done = std::move(done)](std::optional<QString> typed) {
            // The name leaves the list before done runs, so code reached from done no longer sees
            // it as untaken.
            if (const auto open = names.lock())
                std::erase_if(*open, [&](const auto& name) { return name.lock() == typing; });
            if (done) done(std::move(typed));
        });
    };
}

void AssistConversationServices::makeFirstConversation() {
    // Waits for the controller, because a conversation made earlier would miss its wiring, and
    // does nothing when the collection already has one.
    if (controller_ && conversations_->all.empty()) conversations_->makeConversation();
}

// Entry point for actions that need a controller: makes sure there is a conversation to act on,
// then returns the controller, or null before setMainRunner(). Callers have to check for null.
AssistController* AssistConversationServices::ready() {
    makeFirstConversation();
    return controller_.get();
}

void AssistConversationServices::setKeeper(std::shared_ptr<AssistKeeper> keeper) {
    conversations_->keeper = std::move(keeper);
}

// Gives null both for a number never handed out and for a conversation that has since been
// destroyed, so callers need a single check.
std::shared_ptr<AssistConversation> AssistConversationServices::conversation(int number) const {
    if (number < 0 || std::size_t(number) >= numbered_.size()) return nullptr;
    return numbered_[std::size_t(number)].lock();
}

// Returns the number a conversation already has, or appends it and returns the new index. Entries
// hold weak references and are not removed when a conversation goes, because removal would shift
// later numbers. With 0, 1 and 2 handed out and conversation 1 gone, the next new one gets 3, and
// 2 still means the same conversation.
int AssistConversationServices::numberOf(const std::shared_ptr<AssistConversation>& conversation) const {
    for (std::size_t i = 0; i < numbered_.size(); ++i) {
        if (numbered_[i].lock() == conversation) return int(i);
    }
    numbered_.push_back(conversation);
    return int(numbered_.size() - 1);
}

// Creates a conversation when none is active, so asking for the active one can change the
// collection.
std::shared_ptr<AssistConversation> AssistConversationServices::activeConversation() const {
    if (const auto current = conversations_->active()) return current;
    return conversations_->makeConversation();
}

// --- State ------------------------------------------------------------------------------------------------

bool AssistConversationServices::tabsEnabled() const {
    return conversations_->tabsEnabled && conversations_->tabsEnabled();
}

bool AssistConversationServices::sidebarInEffect() const {
    return conversations_->sidebarInEffect;
}

int AssistConversationServices::openCount() const {
    return int(conversations_->open().size());
}

bool AssistConversationServices::anythingRunning() const {
    return conversations_->anythingRunning();
}

// Builds one sentence about typed text that would be lost, or nullopt when there is none. One
// typed question and two open prompts with changed names give "A question typed in Ask, not sent
// yet, and names typed in 2 prompts, not taken yet".
std::optional<QString> AssistConversationServices::unsentQuestions() const {
    // Saved conversations keep what was asked, never the question box: a typed question dies with the run.
    int typed = 0;
    // Standalone windows are kept in a list of their own, so both lists have to be walked to find
    // every typed question.
    for (const auto* list : {&conversations_->all, &conversations_->standaloneWindows}) {
        for (const std::shared_ptr<AssistConversation>& conversation : *list) {
            if (conversation->isOpen && conversation->controller().holdsTypedQuestion()) ++typed;
        }
    }
    QString questions;
    if (typed == 1) questions = QStringLiteral("A question typed in Ask, not sent yet");
    if (typed > 1)
        questions = QStringLiteral("Questions typed in %1 Ask conversations, not sent yet").arg(typed);
    // A name differing from the one the prompt started with by more than blanks; blanks alone are none.
    QStringList prompts;
    for (const std::weak_ptr<NameBeingTyped>& held : *namesTyped_) {
        const auto name = held.lock();
        if (!name) continue;
        // With a current name "Plans", the text " Plans " trims to the same name and is skipped,
        // while "Plans 2" is counted.
        const QString text = name->text.trimmed();
        if (!text.isEmpty() && text != name->current.trimmed()) prompts << name->title;
    }
    QString names;
    if (prompts.size() == 1) names = QStringLiteral("a name typed in %1, not taken yet").arg(prompts.first());
    if (prompts.size() > 1)
        names = QStringLiteral("names typed in %1 prompts, not taken yet").arg(prompts.size());
    if (questions.isEmpty() && names.isEmpty()) return std::nullopt;
    // The names part is written in lower case to follow ", and "; standing alone it opens the
    // sentence, so its first letter is raised. It cannot be empty here, since the line above
    // returned when both parts were.
    if (questions.isEmpty()) return names.front().toUpper() + names.mid(1);
    if (names.isEmpty()) return questions;
    return questions + QStringLiteral(", and ") + names;
}

int AssistConversationServices::questionsLostWithoutTabs() const {
    return conversations_->questionsLostWithoutTabs();
}

bool AssistConversationServices::keepsConversations() const {
    // Without a keeper nothing is kept, so the answer is false rather than an error.
    return conversations_->keeper && conversations_->keeper->keepsConversations();
}

int AssistConversationServices::parallelLimit() const {
    return conversations_->limit();
}

void AssistConversationServices::outsideStarted() {
    conversations_->outsideStarted();
}

void AssistConversationServices::outsideEnded() {
    conversations_->outsideEnded();
}

AssistStartCheck AssistConversationServices::startCheck(int outside) const {
    return conversations_->startCheck(nullptr, outside);
}

void AssistConversationServices::settingsChanged() {
    conversations_->settingsChanged();
}

void AssistConversationServices::updateConfiguration(const AppConfiguration& configuration) {
    conversations_->updateConfiguration(configuration);
}

void AssistConversationServices::setAvailableExtensions(const QList<ExtensionDescription>& extensions) {
    // The list is stored as well as handed out, because makeWindow() reads it for windows created
    // later.
    extensions_ = extensions;
    for (const auto& conversation : conversations_->all)
        conversation->controller().availableExtensions = extensions;
    for (const auto& conversation : conversations_->standaloneWindows)
        conversation->controller().availableExtensions = extensions;
}

// --- Windows ----------------------------------------------------------------------------------------------

void AssistConversationServices::bringForward(const std::shared_ptr<AssistConversation>& conversation) {
    if (!conversation) return;
    // An open tab becomes the selected one before the window is revealed, so the window comes up
    // on it. A standalone window leaves the tab selection alone.
    if (conversation->isOpen && !conversation->isStandalone) conversations_->selected = conversation;
    conversations_->revealAskWindow(conversation);
    conversation->controller().present();
}

void AssistConversationServices::revealActive() {
    ready();
    bringForward(conversations_->active());
}

void AssistConversationServices::bringForwardLastNotified() {
    ready();
    const auto notified = conversations_->lastNotified.lock();
    // Falls back to the active conversation when the last notified one has been destroyed or there
    // never was one.
    bringForward(notified ? notified : conversations_->active());
}

// --- Work on a captured selection
// ---------------------------------------------------------------------------

std::optional<int> AssistConversationServices::conversationForSelectionWork() {
    ready();
    // An empty result means no conversation could take the work; startRedaction() answers it by
    // showing the tab limit. Otherwise the number is what the caller passes to the request and
    // display methods.
    const auto conversation = conversations_->conversationForSelectionWork();
    if (!conversation) return std::nullopt;
    return numberOf(conversation);
}

int AssistConversationServices::active() const {
    return numberOf(activeConversation());
}

void AssistConversationServices::requestStarted(int number) {
    if (const auto found = conversation(number)) conversations_->requestStarted(*found);
}

void AssistConversationServices::requestEnded(int number) {
    // Unlike its neighbours, this passes a null pointer on instead of returning early, so a
    // finished request is still reported when its conversation was destroyed while it ran.
    const auto found = conversation(number);
    // A conversation gone meanwhile: the ledger drops entries of conversations that are gone.
    conversations_->requestEnded(found.get());
}

void AssistConversationServices::opened(int number) {
    if (const auto found = conversation(number)) conversations_->opened(found);
}

std::shared_ptr<RewriteRunner> AssistConversationServices::runnerOf(int number) {
    const auto found = conversation(number);
    if (!found || !controller_) return nullptr;
    // The cast gives null when the conversation's runner is of another type, just as for an
    // unknown number or a missing controller. startRedaction() then uses the main runner.
    return std::dynamic_pointer_cast<RewriteRunner>(controller_->runnerOf(*found).runs);
}

void AssistConversationServices::setTranslationSelection(int number,
                                                         std::shared_ptr<AppSelectionSession> selection) {
    if (const auto found = conversation(number))
        found->translationSelection = librarySelection(std::move(selection));
}

void AssistConversationServices::startAssist(AssistTask task, std::shared_ptr<AppSelectionSession> selection,
                                             std::optional<TranslationLanguage> language,
                                             std::optional<int> number) {
    AssistController* controller = ready();
    if (!controller || !selection) return;
    // A missing number and a stale one are different cases: without a number the controller
    // receives a null conversation, while a number whose conversation is gone stops the task, so
    // its result cannot land in a different conversation.
    std::shared_ptr<AssistConversation> chosen = number ? conversation(*number) : nullptr;
    if (number && !chosen) return;
    controller->startAssist(task, librarySelection(std::move(selection)), language, std::move(chosen));
}

void AssistConversationServices::showRedacting(int number, std::function<void()> onCancel) {
    if (const auto found = conversation(number)) found->controller().showRedacting(std::move(onCancel));
}

void AssistConversationServices::showSanitized(int number, const QString& text,
                                               const QStringList& placeholders) {
    if (const auto found = conversation(number)) found->controller().showSanitized(text, placeholders);
}

void AssistConversationServices::showUnappliedRewrite(int number, const QString& text,
                                                      const QString& modeName, const QString& status,
                                                      bool inBackground) {
    const auto found = conversation(number);
    if (!found) return;
    AssistWindowController::Placement place;
    // The placement stays empty unless the work ran in the background and there is a tab host. In
    // that case the page is recorded as shown and then ordered front through the host, which the
    // lambda holds by its own copy.
    if (inBackground && setup_.tabHost) {
        place = [host = setup_.tabHost](QObject* page) {
            host->recordShown(page);
            host->orderFront(page);
        };
    }
    found->controller().showUnappliedRewrite(text, modeName, status, std::move(place));
}

void AssistConversationServices::showError(int number, const QString& message) {
    if (const auto found = conversation(number)) found->controller().showError(message);
}

// --- The delegate's Assist actions
// ----------------------------------------------------------------------------

void AssistConversationServices::tabsSettingMayHaveChanged() {
    // Nothing to bring back before the first conversation: it is made under the setting in force.
    if (controller_) controller_->tabsSettingMayHaveChanged();
}

void AssistConversationServices::startAskSession(bool fromDock, bool forceNewTab) {
    // This and the actions below go through ready(), so a first conversation exists before the
    // controller acts; before setMainRunner() they do nothing.
    if (AssistController* controller = ready()) controller->startAskSession(fromDock, forceNewTab);
}

void AssistConversationServices::runAssistTask(AssistTask task) {
    // The controller takes the task as its raw value, so the enum is converted here.
    if (AssistController* controller = ready()) controller->runAssistTask(rawValue(task));
}

void AssistConversationServices::showTabLimit() {
    if (AssistController* controller = ready()) controller->showTabLimit();
}

void AssistConversationServices::openNewAssistTab() {
    if (AssistController* controller = ready()) controller->openNewAssistTab();
}

void AssistConversationServices::showConversationHistory() {
    if (AssistController* controller = ready()) controller->showConversationHistory();
}

void AssistConversationServices::renameAssistTab() {
    if (AssistController* controller = ready()) controller->renameAssistTab();
}

void AssistConversationServices::showNextAssistTab() {
    if (AssistController* controller = ready()) controller->showNextAssistTab();
}

void AssistConversationServices::showPreviousAssistTab() {
    if (AssistController* controller = ready()) controller->showPreviousAssistTab();
}

}  // namespace quenmar
