#include "app/knowledge/KnowledgeViewController.h"

namespace quenmar {

KnowledgeViewController::KnowledgeViewController(std::shared_ptr<ExtensionRuns> runner,
                                                 platform::Preferences& preferences, platform::Clock& clock,
                                                 KnowledgePaneView& view, KnowledgeDialogs dialogs,
                                                 QObject* parent)
    : QObject(parent),
      runner_(std::move(runner)),
      preferences_(preferences),
      clock_(clock),
      view_(view),
      dialogs_(std::move(dialogs)) {}

KnowledgeViewController::~KnowledgeViewController() = default;

void KnowledgeViewController::showStaticHelp(std::optional<int>) {}

void KnowledgeViewController::panelWasHidden() {}

void KnowledgeViewController::refreshIfStale(double) {}

void KnowledgeViewController::reload() {}

}  // namespace quenmar
