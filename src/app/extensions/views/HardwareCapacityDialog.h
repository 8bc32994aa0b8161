#pragma once

// The editor of one hardware capacity profile: the declaration's title and note, nine fields and two
// menus in a grid, "Keep profile" and "Cancel". Opened window-modal with open(). "Keep profile" asks its
// owner; a refusal replaces the note with the reason and leaves every field as the user left it.

#include "app/extensions/HardwareCapacityEditor.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quenmar {

class HardwareCapacityDialog final : public QDialog {
    Q_OBJECT

public:
    explicit HardwareCapacityDialog(const HardwareCapacityEditor::Fields& fields, QWidget* parent = nullptr);

    // Called when the user presses "Keep profile": the reason for a refusal, or none to close.
    std::function<std::optional<QString>(const HardwareCapacityEditor::Fields&)> keep;

    HardwareCapacityEditor::Fields fields() const;
    QString informativeText() const;

private:
    void keepPressed();

    QLabel* informative_;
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
