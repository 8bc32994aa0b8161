#include "app/ui/views/AccessibleAnnouncement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>

namespace quenmar::ui {

namespace {

// A status line as a notification: its name is what it says (the label's accessible name where it has
// one, as a line that shows a cut message names the whole of it).
class StatusLineAccessible final : public QAccessibleWidget {
public:
    explicit StatusLineAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Notification) {}

    QString text(QAccessible::Text which) const override {
        if (which != QAccessible::Name) return QAccessibleWidget::text(which);
        const QString name = widget()->accessibleName();
        if (!name.isEmpty()) return name;
        auto* label = qobject_cast<QLabel*>(widget());
        return label ? label->text() : QString();
    }
};

QAccessibleInterface* statusLineAccessible(const QString& className, QObject* object) {
    // Qt asks for each class of an object's ancestry: this one covers every line built on StatusLine.
    if (className != QLatin1String("quenmar::ui::StatusLine") || !object || !object->isWidgetType())
        return nullptr;
    return new StatusLineAccessible(static_cast<QWidget*>(object));
}

}  // namespace

void useAnnouncedStatusRole() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    static const bool installed = [] {
        QAccessible::installFactory(statusLineAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

void announceResult(QWidget& line) {
    if (!line.isVisible()) return;
    auto* label = qobject_cast<QLabel*>(&line);
    if (label && label->text().isEmpty() && line.accessibleName().isEmpty()) return;
    QAccessibleEvent event(&line, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

void announceChange(QWidget& line) {
    QAccessibleEvent event(&line, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void setAnnouncedText(QLabel& label, const QString& text) {
    if (label.text() == text) return;
    label.setText(text);
    // Without a name of its own the label reports its text as its name, and its change itself.
    if (!label.accessibleName().isEmpty()) announceChange(label);
}

}  // namespace quenmar::ui
