/*
 * Derives an alert's button titles and its default button from one list, so an index means the
 * same button in both.
 */
#include "app/ui/Dialogs.h"

namespace quenmar::ui {

QStringList Alert::buttonTitles() const {
    if (buttons.isEmpty()) return {QStringLiteral("OK")};
    QStringList titles;
    for (const AlertButton& button : buttons) titles.append(button.title);
    return titles;
}

std::optional<int> Alert::defaultButton() const {
    // Without buttons, 0 is the "OK" that buttonTitles supplies.
    if (buttons.isEmpty() || !buttons.first().destructive) return 0;
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons[i].title == QLatin1String("Cancel")) return i;
    }
    for (int i = 0; i < buttons.size(); ++i) {
        if (!buttons[i].destructive) return i;
    }
    return std::nullopt;
}

}  // namespace quenmar::ui
