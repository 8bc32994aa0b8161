#include "app/ui/Dialogs.h"

namespace quenmar::ui {

QStringList Alert::buttonTitles() const {
    if (buttons.isEmpty()) return {QStringLiteral("OK")};
    QStringList titles;
    for (const AlertButton& button : buttons) titles.append(button.title);
    return titles;
}

}  // namespace quenmar::ui
