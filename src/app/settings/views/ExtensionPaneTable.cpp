#include "app/settings/views/ExtensionPaneTable.h"

#include "app/knowledge/core/KnowledgeCommandWords.h"
#include "app/knowledge/views/KnowledgePane.h"

namespace quenmar {

void registerExtensionPanes(ExtensionsPage& page, const ExtensionPaneServices& services,
                            platform::Preferences& preferences) {
    for (ExtensionPane& pane : extensionPanes(services))
        page.setPaneFactory(pane.command, std::move(pane.factory));
    // The knowledge pane also keeps the document roots the user chose.
    page.setPaneFactory(knowledge_words::knowledgeWord, knowledgePaneFactory(services, preferences));
}

}  // namespace quenmar
