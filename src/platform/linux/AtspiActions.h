#pragma once

// The actions of another application's object over AT-SPI: pressing it, and the keyboard shortcut a menu
// item shows.
//
// Internal to the AT-SPI backend: include only from platform/linux.

#include "platform/linux/AtspiCall.h"

namespace quenmar::platform::atspi {

// Runs the object's press action ("click", "press", "activate" or "jump"; else its first).
AXError press(AtspiAccessible* a);

// "AXMenuItemCmdChar" or "AXMenuItemCmdModifiers": from the key binding of the press action.
AXResult menuShortcutAttribute(AtspiAccessible* a, const QString& attribute);

}  // namespace quenmar::platform::atspi
