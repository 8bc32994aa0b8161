#pragma once

// Turns a menu the controller decided into a real menu: entries with their titles, tool tips, images and
// represented objects (the action's data), submenus, and a long list as one scrolling entry.

#include "app/assistwindow/AssistMenu.h"

class QMenu;
class QWidget;

namespace quenmar::AssistMenuBuilder {

// A new menu; the caller owns it. Choosing an entry hands its represented object to the entry's handler.
QMenu* build(const AssistMenu& menu, QWidget* parent = nullptr);

}  // namespace quenmar::AssistMenuBuilder
