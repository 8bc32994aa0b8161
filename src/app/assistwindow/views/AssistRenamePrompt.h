#pragma once

// Asks for a one-line name: a small dialog with the title, a line of detail, a field holding the current
// text (280 by 24) and the buttons of the question's word ("Rename", "Create") and "Cancel". The field has
// the focus; Return takes the name, Escape cancels. A sheet of the window it names: it holds up that window
// alone, never the tray icon or the other windows.

#include "app/assistwindow/AssistClosePrompt.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;

namespace quenmar {

class AssistRenamePromptDialog final : public QDialog {
    Q_OBJECT

public:
    explicit AssistRenamePromptDialog(const AssistNameQuestion& question, QWidget* parent = nullptr);
    // A prompt that renames: "Rename" takes the name.
    AssistRenamePromptDialog(const QString& current, const QString& title, const QString& detail,
                             QWidget* parent = nullptr)
        : AssistRenamePromptDialog(AssistNameQuestion{title, detail, current}, parent) {}

    QLineEdit* field() const { return field_; }
    // The text as typed once the name was taken (possibly empty); none otherwise.
    std::optional<QString> answer() const;

private:
    QLineEdit* field_ = nullptr;
};

namespace AssistRenamePrompt {

// Shows the prompt over `window`'s window (any object of an Ask window; application-modal in the middle of
// the screen without one that is shown) and returns at once; `done` gets the text as typed, or none, once,
// later on the main thread. A window already asking for a name brings that prompt forward instead: the
// first one's `done` answers.
void ask(const AssistNameQuestion& question, QObject* window,
         std::function<void(std::optional<QString>)> done);

}  // namespace AssistRenamePrompt

}  // namespace quenmar
