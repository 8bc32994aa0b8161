#pragma once

// The hardware capacity of a connection inside its form: a note, a table of the profiles (resource and
// declared capacity) and Add, Edit, Remove and Collection guide. Add and Edit open the profile editor
// window-modal; Remove deletes the selected row at once. The page fills the view with `setProfiles` when it
// shows a connection and reads `profiles()` when it saves; the view itself saves nothing.

#include "app/extensions/HardwareCapacityEditor.h"

#include <QPointer>
#include <QWidget>

class QTableWidget;

namespace quenmar {

namespace platform {
class Clock;
}
namespace ui {
class Dialogs;
}

class HardwareCapacityDialog;

class HardwareCapacityView final : public QWidget {
    Q_OBJECT

public:
    // The clock dates a new profile; the dialogs show the collection guide. Both outlive the view.
    HardwareCapacityView(platform::Clock& clock, ui::Dialogs& dialogs, QWidget* parent = nullptr);

    const QList<HardwareCapacityProfile>& profiles() const { return editor_.profiles(); }
    // Replaces the profiles and reloads the table (an open editor is closed unchanged).
    void setProfiles(QList<HardwareCapacityProfile> profiles);

    QTableWidget* table() const { return table_; }
    // The editor while it is open.
    HardwareCapacityDialog* editorDialog() const { return dialog_; }

    QSize sizeHint() const override { return {360, 145}; }

private:
    void reload();
    int selectedRow() const;
    void add();
    void edit();
    void remove();
    void openEditor(const HardwareCapacityEditor::Fields& fields);

    HardwareCapacityEditor editor_;
    ui::Dialogs& dialogs_;
    QTableWidget* table_;
    QPointer<HardwareCapacityDialog> dialog_;
};

}  // namespace quenmar
