#include "app/shell/QuitQuestion.h"

namespace quenmar::QuitQuestion {

ui::Alert alert(const QStringList& lost) {
    QString text = QStringLiteral("Quitting now loses:");
    for (const QString& line : lost) text += QStringLiteral("\n\u2022 ") + line;
    return ui::Alert{QStringLiteral("Quit Quenmar?"),
                     text,
                     {{QStringLiteral("Quit Anyway"), true}, {QStringLiteral("Cancel")}},
                     ui::AlertStyle::warning};
}

}  // namespace quenmar::QuitQuestion
