#pragma once

// The editor of one hardware capacity profile: the declaration's title and note, nine fields and two
// menus in a grid, "Keep profile" and "Cancel". Opened window-modal with open(). "Keep profile" asks its
// owner; a refusal is said in red under the fields, in room the dialog always keeps for it, and every
// field stays as the user left it.

#include "app/extensions/HardwareCapacityEditor.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quenmar::ui {
class StatusLine;
}

namespace quenmar {

class HardwareCapacityDialog final : public QDialog {
    Q_OBJECT

public:
    explicit HardwareCapacityDialog(const HardwareCapacityEditor::Fields& fields, QWidget* parent = nullptr);

    // Called when the user presses "Keep profile": the reason for a refusal, or none to close.
    std::function<std::optional<QString>(const HardwareCapacityEditor::Fields&)> keep;

    HardwareCapacityEditor::Fields fields() const;
    QString informativeText() const;
    // The reason the last "Keep profile" was refused; empty before any.
    QString refusalText() const;

private:
    void keepPressed();

    QLabel* informative_;
    ui::StatusLine* refusal_;
    QLineEdit* resource_;
    QLineEdit* disk_;
    QLineEdit* read_;
    QLineEdit* write_;
    QLineEdit* iops_;
    QLineEdit* network_;
    QLineEdit* bandwidth_;
    QLineEdit* source_;
    QLineEdit* date_;
    QComboBox* storageType_;
    QComboBox* provenance_;
};

}  // namespace quenmar
