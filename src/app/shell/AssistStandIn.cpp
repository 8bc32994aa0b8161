/*
 * Answers the shell's questions about conversations from a few counters, a set of running numbers
 * and maps keyed by conversation number. Selection work asks for a number first, then passes it to
 * the calls that mark it running, fetch its runner, store its selection or show a result. Runners
 * and windows are made the first time their number is used and kept afterwards. Actions with no
 * state behind them only add a line of text to a list, in call order.
 */
#include "app/shell/AssistStandIn.h"

namespace quenmar {

AssistStandIn::AssistStandIn(AssistConstruction construction,
                             std::function<std::unique_ptr<AssistWindowStandInView>()> makeWindowView)
    : construction_(std::move(construction)), makeWindowView_(std::move(makeWindowView)) {
    // The limit is cached, so a changed preference counts only after settingsChanged reads it
    // again. Without a handler it is 1; a handler's 0 becomes 1 and its 9 becomes 4.
    limit_ = clampedLimit(construction_.parallelLimit ? construction_.parallelLimit() : 1);
    // The first conversation exists from the start.
    if (construction_.configure) construction_.configure(0);
}

void AssistStandIn::setRunnerFactory(std::function<std::shared_ptr<RewriteRunner>()> factory) {
    runnerFactory_ = std::move(factory);
}

bool AssistStandIn::tabsEnabled() const {
    return construction_.tabsEnabled && construction_.tabsEnabled();
}

bool AssistStandIn::sidebarInEffect() const {
    return tabsEnabled() && construction_.sidebarLayout && construction_.sidebarLayout();
}

AssistStartCheck AssistStandIn::startCheck(int outside) const {
    // The caller supplies the outside count; `outside_` is not added here. With a limit of 2, one
    // running conversation and one outside request make 2, which is busy.
    if (int(running_.size()) + outside < limit_) return {};
    return {AssistStartCheck::Kind::busy, {}};
}

void AssistStandIn::settingsChanged() {
    limit_ = clampedLimit(construction_.parallelLimit ? construction_.parallelLimit() : 1);
    record(QStringLiteral("settingsChanged"));
}

void AssistStandIn::updateConfiguration(const AppConfiguration& configuration) {
    configuration_ = configuration;
    for (const auto& [conversation, runner] : runners_) runner->setConfiguration(configuration);
}

void AssistStandIn::setAvailableExtensions(const QList<ExtensionDescription>& extensions) {
    extensions_ = extensions;
}

void AssistStandIn::startAskSession(bool fromDock, bool forceNewTab) {
    record(QStringLiteral("startAskSession") + (fromDock ? QStringLiteral(" dock") : QString()) +
           (forceNewTab ? QStringLiteral(" new-tab") : QString()));
}

void AssistStandIn::runAssistTask(AssistTask task) {
    record(QStringLiteral("runAssistTask ") + rawValue(task));
}

std::optional<int> AssistStandIn::conversationForSelectionWork() {
    // With tabs on, a new standalone window; with tabs off, the one conversation, unless it is busy.
    if (tabsEnabled()) {
        // `count_` starts at 1 because 0 is the first conversation, so the new numbers run 1, 2, 3
        // and are never reused.
        const int made = count_++;
        if (construction_.configure) construction_.configure(made);
        return made;
    }
    if (running_.contains(0)) return std::nullopt;
    return 0;
}

void AssistStandIn::opened(int conversation) {
    active_ = conversation;
    // Lifts a count of 0 to 1 and leaves a larger one as it is.
    open_ = std::max(open_, 1);
}

std::shared_ptr<RewriteRunner> AssistStandIn::runnerOf(int conversation) {
    // Checked before the map is touched, so no null entry is left for updateConfiguration to call
    // through.
    if (!runnerFactory_) return nullptr;
    std::shared_ptr<RewriteRunner>& runner = runners_[conversation];
    if (!runner) runner = runnerFactory_();
    return runner;
}

void AssistStandIn::setTranslationSelection(int conversation,
                                            std::shared_ptr<AppSelectionSession> selection) {
    selections_[conversation] = std::move(selection);
}

std::shared_ptr<AppSelectionSession> AssistStandIn::translationSelection(int conversation) const {
    // A lookup with find adds no entry for an unknown number.
    const auto found = selections_.find(conversation);
    return found == selections_.end() ? nullptr : found->second;
}

void AssistStandIn::startAssist(AssistTask task, std::shared_ptr<AppSelectionSession>,
                                std::optional<TranslationLanguage> language, std::optional<int>) {
    record(QStringLiteral("startAssist ") + rawValue(task) +
           (language ? QStringLiteral(" ") + rawValue(*language) : QString()));
}

AssistWindowStandIn& AssistStandIn::window(int conversation) {
    // The window lives on the heap and is never removed from the map, so the returned reference
    // outlasts later insertions.
    std::unique_ptr<AssistWindowStandIn>& window = windows_[conversation];
    if (!window)
        window = std::make_unique<AssistWindowStandIn>(makeWindowView_ ? makeWindowView_() : nullptr);
    return *window;
}

void AssistStandIn::showRedacting(int conversation, std::function<void()> onCancel) {
    window(conversation).showRedacting(std::move(onCancel));
}

void AssistStandIn::showSanitized(int conversation, const QString& text, const QStringList& placeholders) {
    window(conversation).showSanitized(text, placeholders);
}

void AssistStandIn::showUnappliedRewrite(int conversation, const QString& text, const QString& modeName) {
    window(conversation).showUnappliedRewrite(text, modeName);
}

void AssistStandIn::showError(int conversation, const QString& message) {
    window(conversation).showError(message);
}

}  // namespace quenmar
