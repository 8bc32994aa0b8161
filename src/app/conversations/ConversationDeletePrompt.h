#pragma once

// The question before a saved conversation is deleted from the History window.

#include "app/ui/Dialogs.h"

#include <QObject>

#include <functional>

namespace quenmar {

struct ConversationDeleteRequest {
    bool tabOpen = false;  // the conversation is open in a tab, which will close

    bool operator==(const ConversationDeleteRequest&) const = default;
};

namespace ConversationDeletePrompt {

ui::Alert alert(const ConversationDeleteRequest& request);
// Asked as a sheet on `window` when it is shown and has no other sheet, else application-modal; `answer`
// is called later, on the main thread, with true when the user chose "Delete".
void present(ui::Dialogs& dialogs, const ConversationDeleteRequest& request, QObject* window,
             std::function<void(bool)> answer);

}  // namespace ConversationDeletePrompt

}  // namespace quenmar
