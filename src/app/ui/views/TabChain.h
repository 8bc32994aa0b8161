#pragma once

// The order Tab walks a window's controls in, as the eye reads them: a form row by row from the top, its
// label then its field, a grid row by row, every other layout in its own order, each widget's own layout
// inside it and what a scroll area holds in its place. Qt's own order is the order the controls were made
// or added in, which differs once a row is inserted later or a control is made out of order.
//
//   ui::TabChain::inReadingOrder(sheet);   // after building, and again when controls come or go
//
// And the keys that turn a tabbed window's pages, whatever control has the focus:
//
//   ui::TabChain::turnPagesByKeyboard(tabWidget);

#include <QList>

class QLayout;
class QTabWidget;
class QWidget;

namespace quenmar::ui::TabChain {

// Appends the controls of the layout that take the focus by Tab, in reading order; a combo box's line edit
// is the box's own.
void collect(QLayout* layout, QList<QWidget*>& into);

// Makes Tab go from each control of the list to the next.
void chain(const QList<QWidget*>& controls);

// Both, over the layout of `container`.
void inReadingOrder(QWidget* container);

// Ctrl+Tab and Ctrl+Page Down show the next page of `tabs`, Ctrl+Shift+Tab and Ctrl+Page Up the one before
// (round from the last to the first and back, past disabled pages), whichever control of its window has
// the focus. Left to the controls, a box, spin box or list takes these keys for itself (Ctrl+Page Down
// changes a box's value) and the page never turns.
void turnPagesByKeyboard(QTabWidget* tabs);

// Shows the page at `index` of `tabs`. When the keyboard is on the page left and the page shown has no
// control to take it (a page whose controls come later), it waits on the tab bar: the tab widget would hand
// it to the page's frame, an unnamed stop that a screen reader announces and no ring shows.
void showPage(QTabWidget* tabs, int index);

}  // namespace quenmar::ui::TabChain
