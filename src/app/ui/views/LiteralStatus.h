#pragma once

// A status line whose text may come from outside (an engine failure, a server's reply). The line itself
// cuts it and keeps its tool tip literal (StatusLine::setStatus); this only forwards to it, for the callers
// that still name it.

#include "app/ui/StatusText.h"

namespace quenmar::ui {

class StatusLine;

void showLiteralStatus(StatusLine& line, const StatusText& status);

}  // namespace quenmar::ui
