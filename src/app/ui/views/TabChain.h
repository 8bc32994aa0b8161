#pragma once

// The order Tab walks a window's controls in, as the eye reads them: a form row by row from the top, its
// label then its field, a grid row by row, every other layout in its own order, each widget's own layout
// inside it and what a scroll area holds in its place. Qt's own order is the order the controls were made
// or added in, which differs once a row is inserted later or a control is made out of order.
//
//   ui::TabChain::inReadingOrder(sheet);   // after building, and again when controls come or go

#include <QList>

class QLayout;
class QWidget;

namespace quenmar::ui::TabChain {

// Appends the controls of the layout that take the focus by Tab, in reading order; a combo box's line edit
// is the box's own.
void collect(QLayout* layout, QList<QWidget*>& into);

// Makes Tab go from each control of the list to the next.
void chain(const QList<QWidget*>& controls);

// Both, over the layout of `container`.
void inReadingOrder(QWidget* container);

}  // namespace quenmar::ui::TabChain
