/*
 * Passes the status on to the line's own setStatus().
 */
#include "app/ui/views/LiteralStatus.h"

#include "app/ui/views/TonedLabel.h"

namespace quenmar::ui {

void showLiteralStatus(StatusLine& line, const StatusText& status) {
    line.setStatus(status);
}

}  // namespace quenmar::ui
