#pragma once

// One row of a form that is not a grid: a label, its control beside it at its own width, and the rest of
// the line left empty. The label is plain text, as typed.

#include <QWidget>

class QLabel;

namespace quenmar::ui {

class LabelledRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSpacing = 8;

    LabelledRow(const QString& label, QWidget* control, QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    QWidget* control() const { return control_; }

private:
    QLabel* label_;
    QWidget* control_;
};

}  // namespace quenmar::ui
