/*
 * Returns a factory that builds a new pane and controller on each call, joins them and hands both
 * back to the page.
 */
#include "app/knowledge/views/KnowledgePane.h"

#include "app/knowledge/KnowledgeViewController.h"
#include "app/knowledge/views/KnowledgeDialogsReal.h"
#include "app/knowledge/views/KnowledgePaneWidget.h"

namespace quenmar {

ExtensionsPage::PaneFactory knowledgePaneFactory(ExtensionPaneServices services,
                                                 platform::Preferences& preferences) {
    return [services = std::move(services), &preferences](QWidget* parent) {
        auto* pane = new KnowledgePaneWidget(parent);
        auto controller = std::make_unique<KnowledgeViewController>(
            services.runs, preferences, services.clock, *pane, realKnowledgeDialogs(services.dialogs));
        // Taken before the move below empties `controller`; the pointer stays good as long as the
        // pane keeps its controller.
        ExtensionHelpPanel* panel = controller.get();
        pane->keepController(std::move(controller));
        return ExtensionsPage::Pane{pane, panel};
    };
}

}  // namespace quenmar
