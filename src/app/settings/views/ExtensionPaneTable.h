#pragma once

// Every pane the Extensions tab can open, by command word: the extensions' panes (each under its own word,
// ExtensionPanes.h) and the knowledge pane. Each factory makes its pane on its first opening.

#include "app/extensions/views/ExtensionPanes.h"
#include "app/extensions/views/ExtensionsPage.h"

namespace quenmar {

namespace platform {
class Preferences;
}

void registerExtensionPanes(ExtensionsPage& page, const ExtensionPaneServices& services,
                            platform::Preferences& preferences);

}  // namespace quenmar
