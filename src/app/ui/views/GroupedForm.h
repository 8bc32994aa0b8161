#pragma once

// A connection form in titled sections, in a frameless scroll area as high as the form (plus 4) while that
// fits under a cap the form's screen sets, and scrolling beyond it. The cap is worked out again each time
// the form is shown, on the screen its window is on.

#include "app/ui/FormLayoutRules.h"

#include <QLabel>
#include <QList>
#include <QScrollArea>
#include <QString>

#include <optional>

namespace quenmar::ui {

// One row of a form: a label (right-aligned; none for an empty label cell) and its control.
struct FormRow {
    QString label;
    QWidget* control = nullptr;
    // The control spans both columns, from the leading edge (a checkbox with a long title).
    bool spansColumns = false;
};

struct FormSection {
    QString title;
    QList<FormRow> rows;
};

struct FormGridStyle {
    qreal headingPixelSize = 11;
    int controlColumnWidth = 320;  // at the default font; grown with it
    // The label column's least width, so that forms shown one after another line up.
    int labelColumnWidth = 0;
};

class GroupedForm final : public QScrollArea {
    Q_OBJECT

public:
    struct Numbers {
        std::optional<int> width = 520;  // none: as wide as its place
        FormHeightCap cap;
        bool centred = false;  // the grid centred in the width, else at the leading edge
    };

    // Takes the grid (from grid()) as its content.
    explicit GroupedForm(QWidget* grid, QWidget* parent = nullptr) : GroupedForm(grid, Numbers(), parent) {}
    GroupedForm(QWidget* grid, Numbers numbers, QWidget* parent = nullptr);

    // The grid of the sections: per section a heading (bold, secondary colour, over both columns; 8 more
    // above it from the second section on), then its rows; labels right-aligned next to their controls; rows
    // 8 apart, columns 10. A label names its control for screen readers and gives it the focus.
    static QWidget* grid(const QList<FormSection>& sections, FormGridStyle style = {});

    // Shows or hides the whole grid row of a control placed by grid() (its label too), or the row `offset`
    // rows from it (-1: the section heading just above a section's first row).
    static void setRowVisible(QWidget* control, bool visible, int offset = 0);

    // The label grid() made for a control's row, or null.
    static QLabel* rowLabel(QWidget* control);

    // Sets the cap for a screen's available height (none: no screen).
    void fitHeight(std::optional<int> visibleHeight);
    int heightCap() const { return cap_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Numbers numbers_;
    int cap_;
};

}  // namespace quenmar::ui
