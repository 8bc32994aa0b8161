#pragma once

// The order Tab walks a window's controls in, as the eye reads them: a form row by row from the top, its
// label then its field, every other layout in its own order, each widget's own layout inside it. Qt's own
// order is the order the controls were made or added in, which differs once a row is inserted later.

#include <QList>

class QLayout;
class QWidget;

namespace quenmar::SettingsTabChain {

// Appends the controls of the layout that take the focus by Tab, in reading order; a combo box's line edit
// is the box's own.
void collect(QLayout* layout, QList<QWidget*>& into);

// Makes Tab go from each control of the list to the next.
void chain(const QList<QWidget*>& controls);

}  // namespace quenmar::SettingsTabChain
