#pragma once

// The one question Quit asks when quitting now would lose work: each window's controller says in a line
// what it holds unsaved (a settings change, a question typed and not sent, a document summary being made
// or neither copied nor saved), and the question lists them all, and names a rewrite still waiting for its
// paste. Cancel answers Return; the quitting
// button is marked destructive.

#include "app/ui/Dialogs.h"

#include <QStringList>

namespace quenmar::QuitQuestion {

// The index of the button that quits.
inline constexpr ui::AlertAnswer quit = 0;

// The question over what would be lost, a line each, in the order given. `awaited` names the programs
// whose paste of a rewrite is still awaited: not lost (the rewrite stays on the clipboard after Quenmar
// ends, until the hold's bound), but told, since quitting does not stop them from pasting it.
ui::Alert alert(const QStringList& lost, const QStringList& awaited = {});

}  // namespace quenmar::QuitQuestion
