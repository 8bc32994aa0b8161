#include "app/assistwindow/AssistClosePrompt.h"

namespace quenmar {

QString AssistCloseRequest::question() const {
    if (tabs < 2 && !groupName) return QStringLiteral("Close this tab?");
    return QStringLiteral("Close the %1 %2 in %3?")
        .arg(tabs)
        .arg(tabs == 1 ? QStringLiteral("tab") : QStringLiteral("tabs"))
        .arg(groupName.value_or(QStringLiteral("this group")));
}

namespace AssistClosePrompt {

ui::Alert alert(const AssistCloseRequest& request) {
    return ui::Alert{
        request.question(),
        request.savedCopy
            ? QStringLiteral(
                  "Its conversation will be deleted permanently, including the copy kept on this computer.")
            : QStringLiteral("Its conversation will be deleted permanently."),
        {{QStringLiteral("Close and Delete"), true}, {QStringLiteral("Cancel")}},
        ui::AlertStyle::warning};
}

void present(ui::Dialogs& dialogs, const AssistCloseRequest& request, QObject* window,
             std::function<void(bool confirmed)> completion) {
    dialogs.beginAlertSheet(alert(request), window,
                            [completion = std::move(completion)](ui::AlertAnswer answer) {
                                if (completion) completion(answer == 0);
                            });
}

}  // namespace AssistClosePrompt

}  // namespace quenmar
