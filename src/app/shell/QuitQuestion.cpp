#include "app/shell/QuitQuestion.h"

#include "selection/ClipboardHold.h"

namespace quenmar::QuitQuestion {

ui::Alert alert(const QStringList& lost, const QStringList& awaited) {
    QString text = QStringLiteral("Quitting now loses:");
    for (const QString& line : lost) text += QStringLiteral("\n\u2022 ") + line;
    // Once Quenmar has ended nothing looks for the paste: the rewrite stays on the clipboard until the hold's
    // bound (the one in force: tests shorten it), pasted or not, and then the person's own contents come back
    // unless they copied something meanwhile; private contents are cleared instead, never handed on.
    for (const QString& program : awaited) {
        text += QStringLiteral(
                    "\n\nA rewrite is still waiting for %1 to paste it: it stays on the clipboard until %2 "
                    "seconds after it was put there, whether %1 pastes it or not; then your own clipboard "
                    "comes back, unless you copy something yourself meanwhile (contents marked private, such "
                    "as a "
                    "password manager's, are cleared instead).")
                    .arg(program, QString::number(ClipboardHold::longestHold()));
    }
    return ui::Alert{QStringLiteral("Quit Quenmar?"),
                     text,
                     {{QStringLiteral("Quit Anyway"), true}, {QStringLiteral("Cancel")}},
                     ui::AlertStyle::warning};
}

}  // namespace quenmar::QuitQuestion
