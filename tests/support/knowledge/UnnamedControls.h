#pragma once

// The controls under a widget that Tab can reach but a screen reader could not name: no accessible name of
// their own, from a label buddy or from their text.

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QStringList>
#include <QWidget>

namespace quenmar::test {

inline QStringList unnamedControls(QWidget* root) {
    QStringList unnamed;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // Popups (a combo box's list) are windows of their own, named when they open.
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->window() != root->window()) continue;
        // The editor inside a spin box or combo box stands for its holder, which is the one named.
        if (qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) ||
            qobject_cast<QComboBox*>(widget->parentWidget()))
            continue;
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(widget);
        if (!reader || reader->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << widget->objectName() + QLatin1Char(':') +
                           QLatin1String(widget->metaObject()->className());
    }
    return unnamed;
}

}  // namespace quenmar::test
