#include "app/ui/views/AccessibleAnnouncement.h"

#include <QAccessible>
#include <QLabel>

namespace quenmar::ui {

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
