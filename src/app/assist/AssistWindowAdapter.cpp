/*
 * Connects the application's owners with one window controller, in both directions. Calls from the
 * owners go straight to the controller or its window, and the adapter keeps no copy of their
 * state. Actions in the window come back through the controller's handler slots, which the
 * constructor fills once with lambdas that look up the matching slot in `handlers`. The controller
 * is dereferenced without a check throughout, so it must not be null.
 */
#include "app/assist/AssistWindowAdapter.h"

namespace quenmar {

AssistWindowAdapter::AssistWindowAdapter(std::unique_ptr<AssistWindowController> controller)
    : controller_(std::move(controller)) {
    // Needs `controller_` in place, since it writes into the controller's slots.
    routeHandlers();
}

// Copying the slots here instead would freeze them as they are at construction, when the owners
// have not filled them yet. A new controller handler needs its own forwarding lambda here, or the
// action never reaches `handlers`.
void AssistWindowAdapter::routeHandlers() {
    // The owners fill `handlers` after the adapter is made and may change them at any time: each action
    // reads its slot when it happens. The controller is the adapter's, so `this` outlives its handlers.
    AssistWindowController& c = *controller_;
    // The test matters because calling an empty std::function throws; with it, an action nobody
    // listens to does nothing. The handlers below follow the same pattern.
    c.regenerateHandler = [this](AnswerDetail detail) {
        if (handlers.regenerateHandler) handlers.regenerateHandler(detail);
    };
    c.askHandler = [this](const QString& question) {
        if (handlers.askHandler) handlers.askHandler(question);
    };
    c.exportHandler = [this](const QString& transcript) {
        if (handlers.exportHandler) handlers.exportHandler(transcript);
    };
    c.sessionEndedHandler = [this] {
        if (handlers.sessionEndedHandler) handlers.sessionEndedHandler();
    };
    c.clearTranscriptHandler = [this] {
        if (handlers.clearTranscriptHandler) handlers.clearTranscriptHandler();
    };
    c.webToggleHandler = [this](bool on) {
        if (handlers.webToggleHandler) handlers.webToggleHandler(on);
    };
    c.commandHandler = [this](const QString& command) {
        if (handlers.commandHandler) handlers.commandHandler(command);
    };
    c.addFilesHandler = [this](const QList<QUrl>& files) {
        // Leaves before the conversion when nobody takes the files.
        if (!handlers.addFilesHandler) return;
        QStringList paths;
        // The window hands over URLs while the owners' slot takes local paths, so this is the one
        // handler that changes its argument. Order is kept, one path for each URL.
        for (const QUrl& file : files) paths.append(file.toLocalFile());
        handlers.addFilesHandler(paths);
    };
    c.detachAllHandler = [this] {
        if (handlers.detachAllHandler) handlers.detachAllHandler();
    };
    c.removeFileHandler = [this](const QString& name) {
        if (handlers.removeFileHandler) handlers.removeFileHandler(name);
    };
    c.languageHandler = [this](TranslationLanguage language) {
        if (handlers.languageHandler) handlers.languageHandler(language);
    };
    c.replaceHandler = [this](const QString& answer) {
        if (handlers.replaceHandler) handlers.replaceHandler(answer);
    };
    c.becameKeyHandler = [this] {
        if (handlers.becameKeyHandler) handlers.becameKeyHandler();
    };
    c.newTabHandler = [this] {
        if (handlers.newTabHandler) handlers.newTabHandler();
    };
    // An unset slot answers false, so history counts as unavailable until an owner says otherwise.
    c.historyAvailable = [this] { return handlers.historyAvailable && handlers.historyAvailable(); };
    c.historyHandler = [this] {
        if (handlers.historyHandler) handlers.historyHandler();
    };
    c.sidebarChanged = [this] {
        if (handlers.sidebarChanged) handlers.sidebarChanged();
    };
    // An empty slot takes nothing over, as no handler at all.
    c.closeWindowHandler = [this] { return handlers.closeWindowHandler && handlers.closeWindowHandler(); };
    c.closeTabHandler = [this] { return handlers.closeTabHandler && handlers.closeTabHandler(); };
    // Without a provider the answer is "no frame" instead of an empty rectangle, which a caller
    // could take for a real position.
    c.sidebarFrameProvider = [this]() -> std::optional<QRect> {
        return handlers.sidebarFrameProvider ? handlers.sidebarFrameProvider() : std::nullopt;
    };
}

// The two flags have the same type and go on by position: swapping them would still compile.
void AssistWindowAdapter::showChat(const QString& model, bool fromDock, bool keeping, AssistPlacement place) {
    controller_->showChat(model, fromDock, keeping, std::move(place));
}

// The cancel action belongs to this one run, so it travels with the call and not through
// `handlers`. It is taken by value and moved on, which spares a copy.
void AssistWindowAdapter::showRunning(AssistTask task, std::function<void()> onCancel) {
    controller_->showRunning(task, std::move(onCancel));
}

void AssistWindowAdapter::showResult(const AssistResult& result, bool keeping) {
    controller_->showResult(result, keeping);
}

void AssistWindowAdapter::showReplacementSucceeded() {
    controller_->showReplacementSucceeded();
}

void AssistWindowAdapter::showError(const QString& message) {
    controller_->showError(message);
}

void AssistWindowAdapter::closeOrCancel() {
    controller_->closeOrCancel();
}

void AssistWindowAdapter::present() {
    controller_->present();
}

// `on` and `enabled` are separate: the toggle can be on and still not changeable. Both are plain
// flags, so their order counts.
void AssistWindowAdapter::configureWebToggle(bool on, bool enabled, const QString& tooltip) {
    controller_->configureWebToggle(on, enabled, tooltip);
}

AnswerDetail AssistWindowAdapter::selectedDetail() const {
    return controller_->selectedDetail();
}

void AssistWindowAdapter::showAsking(const QString& question, const std::optional<QString>& source,
                                     std::function<void()> onCancel) {
    controller_->showAsking(question, source, std::move(onCancel));
}

void AssistWindowAdapter::showResuming(std::function<void()> onCancel) {
    controller_->showResuming(std::move(onCancel));
}

void AssistWindowAdapter::showStep(const AssistProgress& progress) {
    controller_->showStep(progress);
}

// The source is optional and passed on as it is; none is not replaced by an empty name here.
void AssistWindowAdapter::showDatabaseQueries(const QList<AssistDatabaseQuery>& queries,
                                              const std::optional<QString>& source) {
    controller_->showDatabaseQueries(queries, source);
}

// Note, reasoning and supporting text stay separate up to the controller. The last two are both
// plain strings, so a swap would go unnoticed by the compiler.
void AssistWindowAdapter::appendAnswer(const QString& text, const AssistContext& context,
                                       const std::optional<QString>& note, const QString& reasoning,
                                       const QString& supporting) {
    controller_->appendAnswer(text, context, note, reasoning, supporting);
}

// The decisions return through the callback given with this call, not through a slot in
// `handlers`, so each request carries its own receiver.
void AssistWindowAdapter::showWebApproval(const QList<PendingWebApproval>& items,
                                          std::function<void(const QList<WebApprovalDecision>&)> onDecided) {
    controller_->showWebApproval(items, std::move(onDecided));
}

void AssistWindowAdapter::showClarificationOptions(const QList<AssistClarificationOption>& options) {
    controller_->showClarificationOptions(options);
}

void AssistWindowAdapter::showStopped() {
    controller_->showStopped();
}

void AssistWindowAdapter::conversationCleared(const QString& showing) {
    controller_->conversationCleared(showing);
}

void AssistWindowAdapter::restoreTranscript(const QList<SavedTranscriptEntry>& entries) {
    controller_->restoreTranscript(entries);
}

// Knowledge, files and added files are three lists of the same type; keep their order in step with
// the controller's when either signature changes.
void AssistWindowAdapter::setChips(const QList<AssistSource>& attached, const QStringList& knowledge,
                                   const QString& model, const QStringList& files,
                                   const QStringList& addedFiles,
                                   const QMap<QString, AssistSourceStatus>& statuses) {
    controller_->setChips(attached, knowledge, model, files, addedFiles, statuses);
}

void AssistWindowAdapter::appendBubble(MessageRole role, const QString& text, bool reopenNote) {
    controller_->appendBubble(role, text, reopenNote);
}

QList<SavedTranscriptEntry> AssistWindowAdapter::transcriptRecord() const {
    return controller_->transcriptRecord();
}

void AssistWindowAdapter::updateContext(const AssistContext& context) {
    controller_->updateContext(context);
}

void AssistWindowAdapter::setAutomaticTitle(const QString& title) {
    controller_->setAutomaticTitle(title);
}

// Uses a presenter set on the controller itself, which routeHandlers does not fill. Without one
// the message is dropped. The window object goes along so that the presenter knows which window
// the message concerns.
void AssistWindowAdapter::presentBlockedSend(const QString& message) {
    if (controller_->blockedSendPresenter)
        controller_->blockedSendPresenter(message, controller_->window().windowObject());
}

// Worked out from the native window at each call and not stored, so the answer fits the moment of
// asking.
WorkPresence AssistWindowAdapter::presence() const {
    return WorkPresence::current(controller_->window().nativeWindow());
}

void AssistWindowAdapter::showRedacting(std::function<void()> onCancel) {
    controller_->showRedacting(std::move(onCancel));
}

void AssistWindowAdapter::showSanitized(const QString& text, const QStringList& placeholders) {
    controller_->showSanitized(text, placeholders);
}

void AssistWindowAdapter::showUnappliedRewrite(const QString& text, const QString& modeName) {
    controller_->showUnappliedRewrite(text, modeName);
}

// Replaces the whole list by plain assignment; nothing is merged with the extensions set before.
void AssistWindowAdapter::setAvailableExtensions(const QList<ExtensionDescription>& extensions) {
    controller_->availableExtensions = extensions;
}

bool AssistWindowAdapter::isProcessing() const {
    return controller_->isProcessing();
}

// Reads a public field of the controller, whereas isProcessing above asks a method.
bool AssistWindowAdapter::hasContent() const {
    return controller_->hasContent;
}

// Text still in the composer belongs to the window, so it is read there and not from the
// controller.
QString AssistWindowAdapter::composerText() const {
    return controller_->window().composerText();
}

bool AssistWindowAdapter::showsReasoning() const {
    return controller_->showsReasoning;
}

// A plain field write: no controller method runs here, unlike with setTabbed and setUsesSidebar.
void AssistWindowAdapter::setShowsReasoning(bool shows) {
    controller_->showsReasoning = shows;
}

bool AssistWindowAdapter::tabbed() const {
    return controller_->tabbed();
}

void AssistWindowAdapter::setTabbed(bool tabbed) {
    controller_->setTabbed(tabbed);
}

bool AssistWindowAdapter::usesSidebar() const {
    return controller_->usesSidebar();
}

void AssistWindowAdapter::setUsesSidebar(bool usesSidebar) {
    controller_->setUsesSidebar(usesSidebar);
}

bool AssistWindowAdapter::standalone() const {
    return controller_->standalone;
}

// Also a plain field write, so anything that depends on the value has to read the field itself.
void AssistWindowAdapter::setStandalone(bool standalone) {
    controller_->standalone = standalone;
}

QObject* AssistWindowAdapter::windowObject() const {
    return controller_->window().windowObject();
}

QString AssistWindowAdapter::windowTitle() const {
    return controller_->window().title();
}

// Goes to the window directly, past the controller, so the controller does not learn the entries
// from this call.
void AssistWindowAdapter::updateSidebar(const QList<AssistSidebarEntry>& entries, bool newTabEnabled,
                                        const std::optional<QString>& newTabToolTip) {
    controller_->window().updateSidebar(entries, newTabEnabled, newTabToolTip);
}

std::optional<QString> AssistWindowAdapter::customTitle() const {
    return controller_->customTitle();
}

// None is passed on as none, which keeps "no custom title" distinct from an empty one.
void AssistWindowAdapter::setCustomTitle(const std::optional<QString>& title) {
    controller_->setCustomTitle(title);
}

std::optional<QString> AssistWindowAdapter::firstQuestion() const {
    return controller_->firstQuestion();
}

void AssistWindowAdapter::setFirstQuestion(const std::optional<QString>& question) {
    controller_->setFirstQuestion(question);
}

std::optional<QString> AssistWindowAdapter::sendBlockedReason() const {
    return controller_->sendBlockedReason();
}

// Only hands the reason over; showing a message for a blocked send is the separate step in
// presentBlockedSend.
void AssistWindowAdapter::setSendBlockedReason(const std::optional<QString>& reason) {
    controller_->setSendBlockedReason(reason);
}

}  // namespace quenmar
