#include "app/conversations/ConversationDeletePrompt.h"

namespace quenmar::ConversationDeletePrompt {

ui::Alert alert(const ConversationDeleteRequest& request) {
    QString text = QStringLiteral("This removes it from this computer. It cannot be undone.");
    if (request.tabOpen) text += QStringLiteral(" Its tab will be closed.");
    return ui::Alert{.title = QStringLiteral("Delete this saved conversation?"),
                     .text = text,
                     .buttons = {{QStringLiteral("Delete"), true}, {QStringLiteral("Cancel")}},
                     .style = ui::AlertStyle::warning};
}

void present(ui::Dialogs& dialogs, const ConversationDeleteRequest& request, QObject* window,
             std::function<void(bool)> answer) {
    dialogs.beginAlertSheet(alert(request), window,
                            [answer = std::move(answer)](ui::AlertAnswer chosen) { answer(chosen == 0); });
}

}  // namespace quenmar::ConversationDeletePrompt
