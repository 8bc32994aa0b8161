#pragma once

// The General tab's content: the grid of settings (a form of 25 rows, 26 with the extensions switch), the
// privacy notice and gateway line, the status line, Cancel and Save, and the version line. It lays out the
// controls' widgets the window made; it decides nothing.

#include "app/settings/SettingsControl.h"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QFormLayout;
class QPushButton;

namespace quenmar {

class SettingsGeneralTab final : public QWidget {
    Q_OBJECT

public:
    using Widgets = std::map<SettingsControl, QWidget*>;

    SettingsGeneralTab(const Widgets& widgets, bool extensionsPackaged, std::function<void()> onCancel,
                       QWidget* parent = nullptr);

    QFormLayout* grid() const { return grid_; }
    // The grid row with a cell holding exactly this widget; none for a widget in no cell.
    std::optional<int> row(const QWidget* holding) const;
    // The row of a row control (the key row, the workspace row).
    std::optional<int> rowOf(SettingsControl row) const;

private:
    Widgets widgets_;
    QFormLayout* grid_;
};

}  // namespace quenmar
