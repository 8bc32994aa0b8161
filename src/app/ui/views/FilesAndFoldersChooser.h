#pragma once

// An open panel that chooses files and folders together, which the desktop's file dialog cannot: the
// panel's message, the list chosen so far, "Add Folders…" and "Add Files…" (each opening the desktop's
// own dialog for one kind), "Remove", and the confirming button (enabled once something is chosen) with
// "Cancel". It answers the paths in the order they were added, each once.

#include "app/ui/ChosenPaths.h"
#include "app/ui/Dialogs.h"

#include <QDialog>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QListWidget;
class QPushButton;

namespace quenmar::ui {

class FilesAndFoldersChooser final : public QDialog {
    Q_OBJECT

public:
    // Asks the desktop's dialog for folders only or files only, on top of `parent`; none when cancelled.
    using Picker = std::function<std::optional<QStringList>(const OpenPanel& panel, QWidget* parent)>;

    FilesAndFoldersChooser(const OpenPanel& panel, Picker pick, QWidget* parent = nullptr);

    // The chosen paths when the confirming button ended the dialog; none otherwise.
    std::optional<QStringList> answer() const;

    // The panels the two add buttons open.
    static OpenPanel folderPanel(const OpenPanel& panel);
    static OpenPanel filePanel(const OpenPanel& panel);

private:
    void add(const OpenPanel& panel);
    void removeSelected();
    void showChosen();

    OpenPanel panel_;
    Picker pick_;
    ChosenPaths chosen_;
    QSet<QString> folders_;  // the paths Add Folders gave
    QListWidget* list_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QPushButton* promptButton_ = nullptr;
};

}  // namespace quenmar::ui
