#include "app/assistwindow/AssistClosePrompt.h"

namespace quenmar {

namespace {

// What closing loses besides the conversations: the questions typed and not sent, told as the Quit
// question names them.
QString typedQuestionsLost(const AssistCloseRequest& request) {
    if (request.typedQuestions < 1) return {};
    if (request.tabs < 2 && !request.groupName)
        return QStringLiteral("The question typed in it is not sent yet and will be lost.");
    if (request.typedQuestions == 1)
        return QStringLiteral("A question typed in one of them is not sent yet and will be lost.");
    return QStringLiteral("Questions typed in %1 of them are not sent yet and will be lost.")
        .arg(request.typedQuestions);
}

}  // namespace

QString AssistCloseRequest::question() const {
    if (tabs < 2 && !groupName) return QStringLiteral("Close this tab?");
    return QStringLiteral("Close the %1 %2 in %3?")
        .arg(tabs)
        .arg(tabs == 1 ? QStringLiteral("tab") : QStringLiteral("tabs"))
        .arg(groupName.value_or(QStringLiteral("this group")));
}

namespace AssistClosePrompt {

ui::Alert alert(const AssistCloseRequest& request) {
    const QString typed = typedQuestionsLost(request);
    if (!request.deletesConversations) {
        const bool one = request.tabs < 2 && !request.groupName;
        return ui::Alert{request.question(),
                         typed,
                         {{one ? QStringLiteral("Close Tab") : QStringLiteral("Close Tabs"), true},
                          {QStringLiteral("Cancel")}},
                         ui::AlertStyle::warning};
    }
    QString deleted =
        request.savedCopy
            ? QStringLiteral(
                  "Its conversation will be deleted permanently, including the copy kept on this computer.")
            : QStringLiteral("Its conversation will be deleted permanently.");
    if (!typed.isEmpty()) deleted += QLatin1Char(' ') + typed;
    return ui::Alert{request.question(),
                     deleted,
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
