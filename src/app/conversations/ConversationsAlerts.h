#pragma once

// The two questions the Conversations pane asks the user.

#include "app/ui/Dialogs.h"

#include <functional>

namespace quenmar {

// The answer to turning keeping off while conversations are saved.
enum class ConversationsTurnOffChoice { deleteThem, keepThem, cancel };

struct ConversationsAlerts {
    // Given the number of saved conversations.
    std::function<ConversationsTurnOffChoice(qint64 saved)> turnOff;
    std::function<bool(qint64 saved)> confirmDeleteAll;

    // Application-modal alerts through `dialogs`, which must outlive the alerts.
    static ConversationsAlerts real(ui::Dialogs& dialogs);

    static ui::Alert turnOffAlert(qint64 saved);
    static ui::Alert deleteAllAlert(qint64 saved);
};

}  // namespace quenmar
