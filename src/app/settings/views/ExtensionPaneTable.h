#pragma once

// Every extension the Extensions tab offers, gathered where the settings window sits above both areas: the
// extensions' registrations (ExtensionPanes.h) and the knowledge pane's, made the same way. The shell
// hands their glyphs and secret kinds down at start-up, makes their secret stores, and the window gives
// the page their panes, each made on its first opening.

#include "app/extensions/core/SecretStores.h"
#include "app/extensions/views/ExtensionPanes.h"
#include "app/extensions/views/ExtensionsPage.h"

#include <QList>

namespace quenmar {

namespace platform {
class Keychain;
class Preferences;
}  // namespace platform

// The registrations of every extension, the knowledge pane last. Its pane keeps the document roots in
// `preferences`, which must be given (and outlive the panes) wherever its pane is made.
QList<ExtensionRegistration> registeredExtensions(platform::Preferences* preferences = nullptr);

// The registered glyphs and secret kinds handed to the tiers that draw and word them; at start-up.
void installExtensionRegistry();

// The registered secret stores, over the keychain (which outlives them).
SecretStores extensionSecretStores(platform::Keychain& keychain);

void registerExtensionPanes(ExtensionsPage& page, const ExtensionPaneServices& services,
                            platform::Preferences& preferences);

}  // namespace quenmar
