#pragma once

// The one question Quit asks when quitting now would lose work: each window's controller says in a line
// what it holds unsaved (a settings change, a question typed and not sent, a document summary being made
// or neither copied nor saved), and the question lists them all. Cancel answers Return; the quitting
// button is marked destructive.

#include "app/ui/Dialogs.h"

#include <QStringList>

namespace quenmar::QuitQuestion {

// The index of the button that quits.
inline constexpr ui::AlertAnswer quit = 0;

// The question over what would be lost, a line each, in the order given.
ui::Alert alert(const QStringList& lost);

}  // namespace quenmar::QuitQuestion
