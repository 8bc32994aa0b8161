#pragma once

// A status line whose text may come from outside (an engine failure, a server's reply): shown, and its
// tool tip kept, literally (see app/ui/LiteralText.h).

#include "app/ui/StatusText.h"

namespace quenmar::ui {

class StatusLine;

void showLiteralStatus(StatusLine& line, const StatusText& status);

}  // namespace quenmar::ui
