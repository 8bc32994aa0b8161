#include "app/ui/views/PaneList.h"

#include <QItemSelectionModel>
#include <QSignalBlocker>

namespace quenmar::ui {

PaneList::PaneList(QWidget* parent) : QListWidget(parent) {}

QRect PaneList::visualRect(const QModelIndex& index) const {
    // A row a reader asks about is shown where its place meets the list's: off the screen, nowhere.
    return isVisible() ? QListWidget::visualRect(index) : QRect();
}

// The current row is the keyboard's place, not a choice of the person's: moved quietly, so that an owner
// that follows the current row hears of no change.
void PaneList::hideEvent(QHideEvent* event) {
    QListWidget::hideEvent(event);
    const QSignalBlocker quiet(this);
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void PaneList::showEvent(QShowEvent* event) {
    QListWidget::showEvent(event);
    const QModelIndexList chosen = selectionModel()->selectedIndexes();
    if (chosen.isEmpty()) return;
    const QSignalBlocker quiet(this);
    selectionModel()->setCurrentIndex(chosen.first(), QItemSelectionModel::NoUpdate);
}

}  // namespace quenmar::ui
