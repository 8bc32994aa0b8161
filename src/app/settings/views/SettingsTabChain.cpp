#include "app/settings/views/SettingsTabChain.h"

#include <QComboBox>
#include <QFormLayout>
#include <QWidget>

namespace quenmar::SettingsTabChain {
namespace {

void collectWidget(QWidget* widget, QList<QWidget*>& into) {
    if (widget->focusPolicy() & Qt::TabFocus) into.append(widget);
    if (qobject_cast<QComboBox*>(widget)) return;
    if (QLayout* own = widget->layout()) collect(own, into);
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
    for (int i = 0; i < layout->count(); ++i) collectItem(layout->itemAt(i), into);
}

void chain(const QList<QWidget*>& controls) {
    for (qsizetype i = 1; i < controls.size(); ++i) QWidget::setTabOrder(controls.at(i - 1), controls.at(i));
}

}  // namespace quenmar::SettingsTabChain
