#pragma once

// The list of a pane that the person can leave (an Extensions pane, when they go back to the tiles or to
// another tab). A hidden list's rows would still tell a screen reader that they show, and its current row
// that it has the focus, so a reader would report a row of a pane that is gone: while the list is not on
// the screen its rows have no place there and none is current. Shown again, the chosen row is the current
// one.

#include <QListWidget>

namespace quenmar::ui {

class PaneList : public QListWidget {
    Q_OBJECT

public:
    explicit PaneList(QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

}  // namespace quenmar::ui
