#pragma once

// Asks for a one-line name: a small window-less dialog with the title, a line of detail, a field holding
// the current text (280 by 24) and the buttons "Rename" and "Cancel". The field has the focus; Return
// renames, Escape cancels. Application-modal, over the window it names.

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;

namespace quenmar {

class AssistRenamePromptDialog final : public QDialog {
    Q_OBJECT

public:
    AssistRenamePromptDialog(const QString& current, const QString& title, const QString& detail,
                             QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    // The text as typed once Rename was chosen (possibly empty); none otherwise.
    std::optional<QString> answer() const;

private:
    QLineEdit* field_ = nullptr;
};

namespace AssistRenamePrompt {

// Runs the dialog and answers the text as typed, or none when cancelled.
std::optional<QString> ask(const QString& current, const QString& title, const QString& detail);
// The conversations' group-name prompt: `ask` with the detail of a group's name.
std::optional<QString> askGroupName(const QString& title, const QString& current);

}  // namespace AssistRenamePrompt

}  // namespace quenmar
