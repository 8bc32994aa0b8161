#include "app/shell/QuitQuestion.h"

namespace quenmar::QuitQuestion {

ui::Alert alert(const QStringList& lost, const QStringList& awaited) {
    QString text = QStringLiteral("Quitting now loses:");
    for (const QString& line : lost) text += QStringLiteral("\n\u2022 ") + line;
    for (const QString& program : awaited) {
        text += QStringLiteral(
                    "\n\nA rewrite is still waiting for %1 to paste it: it stays on the clipboard until %1 "
                    "pastes it or a few seconds pass, then your own clipboard comes back.")
                    .arg(program);
    }
    return ui::Alert{QStringLiteral("Quit Quenmar?"),
                     text,
                     {{QStringLiteral("Quit Anyway"), true}, {QStringLiteral("Cancel")}},
                     ui::AlertStyle::warning};
}

}  // namespace quenmar::QuitQuestion
