#pragma once

// The two small questions of the tabs: whether tabs may be closed (deleting their conversations, or losing
// questions typed in them and not sent), and a one-line name for a tab or a group.

#include "app/ui/Dialogs.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace quenmar {

// What the close prompt asks about: how many tabs go, the group they form (when a whole group closes),
// whether a copy kept on this computer goes with them, whether their conversations are deleted at all, and
// how many of them hold a question typed and not sent, which closing loses.
struct AssistCloseRequest {
    int tabs = 1;
    std::optional<QString> groupName;
    bool savedCopy = false;
    bool deletesConversations = true;
    int typedQuestions = 0;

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

// What a name prompt asks: its title ("Rename Tab"), a line of detail, the name it starts from and the word
// of the button that takes the name ("Create" for a group not made yet). `edited` is told the text each
// time the person edits it, so that Quit can name a name typed and not taken yet.
struct AssistNameQuestion {
    QString title;
    QString detail;
    QString current;
    QString confirm = QStringLiteral("Rename");
    std::function<void(const QString& text)> edited = {};
};

// Asks for a name over `window` (the Ask window whose command or sidebar asked) without holding up the rest
// of the application: `done` gets the text as typed (possibly empty), or none when cancelled, once the
// prompt closes; never when the window went first. The application's is AssistRenamePrompt::ask (views).
using AssistNamePrompt = std::function<void(const AssistNameQuestion& question, QObject* window,
                                            std::function<void(std::optional<QString> typed)> done)>;

}  // namespace quenmar
