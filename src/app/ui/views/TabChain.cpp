#include "app/ui/views/TabChain.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QScrollArea>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>

namespace quenmar::ui::TabChain {
namespace {

void collectWidget(QWidget* widget, QList<QWidget*>& into) {
    if (widget->focusPolicy() & Qt::TabFocus) into.append(widget);
    if (qobject_cast<QComboBox*>(widget)) return;
    if (QLayout* own = widget->layout()) collect(own, into);
    // A scroll area's content has a layout of its own, which the area's does not hold.
    if (auto* area = qobject_cast<QScrollArea*>(widget); area && area->widget() && area->widget()->layout())
        collect(area->widget()->layout(), into);
}

// The page `step` pages on from the current one, round the ends, skipping disabled pages.
void turnPage(QTabWidget* tabs, int step) {
    const int count = tabs->count();
    for (int index = tabs->currentIndex(), pass = 0; pass < count; ++pass) {
        index = (index + step + count) % count;
        if (tabs->isTabEnabled(index)) {
            showPage(tabs, index);
            return;
        }
    }
}

// Whether a control of the page (shown with it) would take the keyboard when the page is shown.
bool takesKeyboard(const QWidget* page) {
    const QList<QWidget*> controls = page->findChildren<QWidget*>();
    return std::any_of(controls.begin(), controls.end(), [page](const QWidget* control) {
        return (control->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && control->isEnabled() &&
               control->isVisibleTo(page);
    });
}

void collectItem(QLayoutItem* item, QList<QWidget*>& into) {
    if (QWidget* widget = item->widget()) {
        collectWidget(widget, into);
    } else if (QLayout* inner = item->layout()) {
        collect(inner, into);
    }
}

}  // namespace

void collect(QLayout* layout, QList<QWidget*>& into) {
    // A form's items are in the order they were added in; its rows are in the order they stand.
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        for (int row = 0; row < form->rowCount(); ++row) {
            for (QFormLayout::ItemRole role :
                 {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole}) {
                if (QLayoutItem* item = form->itemAt(row, role)) collectItem(item, into);
            }
        }
        return;
    }
    // A grid's cells by row, then column, whatever order they were placed in.
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        QList<std::pair<std::pair<int, int>, int>> cells;
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            cells.append({{row, column}, i});
        }
        std::stable_sort(cells.begin(), cells.end());
        for (const auto& cell : cells) collectItem(grid->itemAt(cell.second), into);
        return;
    }
    for (int i = 0; i < layout->count(); ++i) collectItem(layout->itemAt(i), into);
}

void chain(const QList<QWidget*>& controls) {
    for (qsizetype i = 1; i < controls.size(); ++i) QWidget::setTabOrder(controls.at(i - 1), controls.at(i));
}

void inReadingOrder(QWidget* container) {
    if (!container->layout()) return;
    QList<QWidget*> controls;
    collect(container->layout(), controls);
    chain(controls);
}

void showPage(QTabWidget* tabs, int index) {
    const QWidget* shown = tabs->currentWidget();
    const QWidget* next = tabs->widget(index);
    const QWidget* focus = tabs->window()->focusWidget();
    if (shown && next && next != shown && focus && shown->isAncestorOf(focus) && !takesKeyboard(next))
        tabs->tabBar()->setFocus(Qt::OtherFocusReason);
    tabs->setCurrentIndex(index);
}

void turnPagesByKeyboard(QTabWidget* tabs) {
    // Shortcuts of the window come before the focused control's own handling of the key. Ctrl+Shift+Tab
    // also stands for the Backtab that X sends with Shift held.
    const std::pair<QKeyCombination, int> keys[] = {{Qt::CTRL | Qt::Key_Tab, 1},
                                                    {Qt::CTRL | Qt::Key_PageDown, 1},
                                                    {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1},
                                                    {Qt::CTRL | Qt::Key_PageUp, -1}};
    for (const auto& [key, step] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), tabs);
        QObject::connect(shortcut, &QShortcut::activated, tabs,
                         [tabs, step = step] { turnPage(tabs, step); });
    }
}

}  // namespace quenmar::ui::TabChain
