#pragma once

// The General tab's content: the grid of settings (a form of 24 rows, 25 with the extensions switch) with
// the test's result beside its button, the privacy notice and gateway line; and the footer that stays in
// sight under the scrolled grid: the status line, Cancel and Save, and the version line. It lays out the
// controls' widgets the window made, and marks the one whose value was refused; it decides nothing.

#include "app/settings/SettingsControl.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>

class QFormLayout;
class QLabel;

namespace quenmar {

class SettingsGeneralTab final : public QWidget {
    Q_OBJECT

public:
    using Widgets = std::map<SettingsControl, QWidget*>;

    SettingsGeneralTab(const Widgets& widgets, bool extensionsPackaged, QWidget* parent = nullptr);

    QFormLayout* grid() const { return grid_; }
    // What stays under the scrolled content; the window places it.
    QWidget* footer() const { return footer_; }
    // The grid row with a cell holding exactly this widget; none for a widget in no cell.
    std::optional<int> row(const QWidget* holding) const;
    // The row of a row control (the key row, the workspace row).
    std::optional<int> rowOf(SettingsControl row) const;

    // Frames the control in red and shows the reason in a row right under it; another control, or none,
    // takes the mark off the one marked before.
    void showProblem(QWidget* control, const QString& reason);
    void clearProblem() { showProblem(nullptr, {}); }
    QWidget* markedControl() const { return marked_; }
    QLabel* problemLabel() const { return problemLabel_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The row whose label or field cell holds the widget, at any depth.
    std::optional<int> rowContaining(const QWidget* widget) const;
    void placeFrame();

    Widgets widgets_;
    QFormLayout* grid_;
    QWidget* footer_;
    QLabel* problemLabel_;
    QWidget* problemSpacer_;
    QWidget* frame_;
    QPointer<QWidget> marked_;
};

}  // namespace quenmar
