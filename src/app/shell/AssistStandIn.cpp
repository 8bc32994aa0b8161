#include "app/shell/AssistStandIn.h"

namespace quenmar {

AssistStandIn::AssistStandIn(AssistConstruction construction) : construction_(std::move(construction)) {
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
    if (outside < limit_) return {};
    return {AssistStartCheck::Kind::busy, {}};
}

void AssistStandIn::settingsChanged() {
    limit_ = clampedLimit(construction_.parallelLimit ? construction_.parallelLimit() : 1);
    record(QStringLiteral("settingsChanged"));
}

void AssistStandIn::updateConfiguration(const AppConfiguration& configuration) {
    configuration_ = configuration;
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

}  // namespace quenmar
