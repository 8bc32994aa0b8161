#pragma once

// The Knowledge pane for the Extensions tab: its widget with the controller that drives it, made from the
// application's services.
//
//   page.setPaneFactory(QStringLiteral("knowledge"), knowledgePaneFactory(services, preferences));

#include "app/extensions/views/ExtensionPanes.h"

namespace quenmar {

namespace platform {
class Preferences;
}

// "knowledge": a KnowledgePaneWidget owning its KnowledgeViewController, which asks its questions through
// the real knowledge dialogs over `services.dialogs`; the controller is the pane's help panel. The
// preferences (the document roots) outlive every pane made.
ExtensionsPage::PaneFactory knowledgePaneFactory(ExtensionPaneServices services,
                                                 platform::Preferences& preferences);

}  // namespace quenmar
