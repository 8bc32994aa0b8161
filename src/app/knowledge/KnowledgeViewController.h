#pragma once

// The Knowledge pane of the Extensions tab: the sources the engine keeps, the detail of the selected one,
// the actions that add, update, test, rebuild, roll back and remove sources, and the Embeddings block. It
// drives a passive KnowledgePaneView and asks every question through KnowledgeDialogs.
// Main thread only.

#include "app/engine/ExtensionRuns.h"
#include "app/extensions/core/ExtensionHelpPanel.h"
#include "app/knowledge/KnowledgeDialogs.h"
#include "app/knowledge/KnowledgePaneView.h"

#include <QObject>

#include <memory>
#include <optional>

namespace quenmar {

namespace platform {
class Clock;
class Preferences;
}  // namespace platform

class KnowledgeViewController final : public QObject, public ExtensionHelpPanel {
    Q_OBJECT

public:
    // The preferences hold the document roots; the clock dates the last list read. Both, the view and
    // the runner outlive the controller.
    KnowledgeViewController(std::shared_ptr<ExtensionRuns> runner, platform::Preferences& preferences,
                            platform::Clock& clock, KnowledgePaneView& view, KnowledgeDialogs dialogs,
                            QObject* parent = nullptr);
    ~KnowledgeViewController() override;

    void showStaticHelp(std::optional<int> sourceCount) override;
    void panelWasHidden() override;
    void refreshIfStale(double maxAge) override;

    // Starts the three reads.
    void reload();

private:
    std::shared_ptr<ExtensionRuns> runner_;
    platform::Preferences& preferences_;
    platform::Clock& clock_;
    KnowledgePaneView& view_;
    KnowledgeDialogs dialogs_;
};

}  // namespace quenmar
