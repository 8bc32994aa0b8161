#pragma once

// The two small questions of the tabs: whether tabs with a conversation may be closed (and their
// conversations deleted), and a one-line name for a tab or a group.

#include "app/ui/Dialogs.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace quenmar {

// What the close prompt asks about: how many tabs go, the group they form (when a whole group closes), and
// whether a copy kept on this computer goes with them.
struct AssistCloseRequest {
    int tabs = 1;
    std::optional<QString> groupName;
    bool savedCopy = false;

    bool operator==(const AssistCloseRequest&) const = default;
    // "Close this tab?" for one tab outside a group, else "Close the 3 tabs in Research?".
    QString question() const;
};

namespace AssistClosePrompt {

ui::Alert alert(const AssistCloseRequest& request);
// Asks on `window` when it is shown without a sheet, else application-modal; `completion` gets true when
// the user chose to close, later on the main thread.
void present(ui::Dialogs& dialogs, const AssistCloseRequest& request, QObject* window,
             std::function<void(bool confirmed)> completion);

}  // namespace AssistClosePrompt

// Asks for a name: a title, a line of detail and a field holding `current`. The text as typed (possibly
// empty), or none when cancelled. The application's is AssistRenamePrompt::ask (views).
using AssistNamePrompt = std::function<std::optional<QString>(const QString& current, const QString& title,
                                                              const QString& detail)>;

}  // namespace quenmar
