/*
 * Builds one list of extension registrations, with the knowledge pane appended, and derives the
 * registry, the secret stores and the page's pane factories from it. Each of the other functions
 * builds the list afresh through registeredExtensions. Only registerExtensionPanes passes
 * preferences, because the knowledge pane's factory needs them.
 */
#include "app/settings/views/ExtensionPaneTable.h"

#include "app/knowledge/core/KnowledgeCommandWords.h"
#include "app/knowledge/views/KnowledgePane.h"

namespace quenmar {

QList<ExtensionRegistration> registeredExtensions(platform::Preferences* preferences) {
    QList<ExtensionRegistration> entries = extensionRegistrations();
    ExtensionRegistration knowledge{knowledge_words::knowledgeWord,
                                    ui::ExtensionGlyph::Drawing::book,
                                    knowledge_words::secretKinds(),
                                    {},
                                    {},
                                    [preferences](const ExtensionPaneServices& services, QWidget* parent) {
                                        // The pointer is dereferenced only when a pane is made, so
                                        // a list built with null preferences still serves for
                                        // words, glyphs and secret kinds.
                                        return knowledgePaneFactory(services, *preferences)(parent);
                                    }};
    knowledge.isSystem = true;
    entries.append(std::move(knowledge));
    return entries;
}

void installExtensionRegistry() {
    useRegistrations(registeredExtensions());
}

SecretStores extensionSecretStores(platform::Keychain& keychain) {
    return secretStoresOf(registeredExtensions(), keychain);
}

void registerExtensionPanes(ExtensionsPage& page, const ExtensionPaneServices& services,
                            platform::Preferences& preferences) {
    for (const ExtensionRegistration& entry : registeredExtensions(&preferences))
        page.setPaneFactory(entry.word, paneFactory(entry, services));
}

}  // namespace quenmar
