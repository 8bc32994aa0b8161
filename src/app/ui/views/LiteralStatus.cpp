#include "app/ui/views/LiteralStatus.h"

#include "app/ui/LiteralText.h"
#include "app/ui/views/TonedLabel.h"

namespace quenmar::ui {

void showLiteralStatus(StatusLine& line, const StatusText& status) {
    line.setStatus(status);
    // The tool tip the line chose, made again from the status itself so that it reads literally whatever
    // the line did with it.
    const QString whole = !status.toolTip.isEmpty() ? status.toolTip
                          : line.maximumLines() > 0 ? status.text
                                                    : QString();
    line.setToolTip(literalToolTip(whole));
}

}  // namespace quenmar::ui
