#pragma once

// Every pane the Extensions tab can open, by command word: the one place a pane is added. Each entry names
// its command word and the factory that makes the pane on its first opening.

#include "app/extensions/views/ExtensionPanes.h"
#include "app/extensions/views/ExtensionsPage.h"

namespace quenmar {

namespace platform {
class Preferences;
}

void registerExtensionPanes(ExtensionsPage& page, const ExtensionPaneServices& services,
                            platform::Preferences& preferences);

}  // namespace quenmar
