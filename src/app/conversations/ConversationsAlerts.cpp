#include "app/conversations/ConversationsAlerts.h"

namespace quenmar {

ui::Alert ConversationsAlerts::turnOffAlert(qint64 saved) {
    const QString count = saved == 1 ? QStringLiteral("1 conversation is")
                                     : QString::number(saved) + QStringLiteral(" conversations are");
    return ui::Alert{
        .title = QStringLiteral("Stop keeping conversations?"),
        .text = count + QStringLiteral(" saved on this computer. Delete them, or keep them in the file: they "
                                       "are not shown or added to until keeping is turned on again."),
        .buttons = {{QStringLiteral("Delete Them"), true},
                    {QStringLiteral("Keep Them")},
                    {QStringLiteral("Cancel")}}};
}

ui::Alert ConversationsAlerts::deleteAllAlert(qint64 saved) {
    const QString count = saved == 1 ? QStringLiteral("1 saved conversation")
                                     : QString::number(saved) + QStringLiteral(" saved conversations");
    return ui::Alert{.title = QStringLiteral("Delete all saved conversations?"),
                     .text = QStringLiteral("This removes ") + count +
                             QStringLiteral(" from this computer. It cannot be undone."),
                     .buttons = {{QStringLiteral("Delete All"), true}, {QStringLiteral("Cancel")}},
                     .style = ui::AlertStyle::warning};
}

ConversationsAlerts ConversationsAlerts::real(ui::Dialogs& dialogs) {
    return ConversationsAlerts{
        .turnOff =
            [&dialogs](qint64 saved) {
                switch (dialogs.runAlert(turnOffAlert(saved))) {
                    case 0:
                        return ConversationsTurnOffChoice::deleteThem;
                    case 1:
                        return ConversationsTurnOffChoice::keepThem;
                    default:
                        return ConversationsTurnOffChoice::cancel;
                }
            },
        .confirmDeleteAll =
            [&dialogs](qint64 saved) { return dialogs.runAlert(deleteAllAlert(saved)) == 0; }};
}

}  // namespace quenmar
