#include "app/ui/views/AccessibleWindowRole.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QWidget>

namespace quenmar::ui {

namespace {

// Asked for every class of an object's chain, most derived first: a widget reaches "QWidget" only when no
// class above it has an interface of its own.
QAccessibleInterface* widgetWindow(const QString& className, QObject* object) {
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (!widget->isWindow()) return nullptr;
    switch (widget->windowType()) {
        case Qt::Window:
        case Qt::Tool:
            return new QAccessibleWidget(widget, QAccessible::Window);
        case Qt::Dialog:
        case Qt::Sheet:
            return new QAccessibleWidget(widget, QAccessible::Dialog);
        default:
            // Pop-ups, tool tips and splash screens are not windows a reader lists.
            return nullptr;
    }
}

}  // namespace

void exposeWidgetWindowsAsWindows() {
    // Factories installed later are asked first; Qt's own is installed with the application.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    static const bool installed = [] {
        QAccessible::installFactory(widgetWindow);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace quenmar::ui
