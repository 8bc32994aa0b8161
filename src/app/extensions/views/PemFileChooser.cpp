#include "app/extensions/views/PemFileChooser.h"

#include "app/extensions/views/PlaceholderNote.h"
#include "app/ui/Dialogs.h"
#include "app/ui/Fonts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace quenmar {

PemFileChooser::PemFileChooser(ui::Dialogs& dialogs, QObject* parent) : QObject(parent), dialogs_(dialogs) {}

QWidget* PemFileChooser::chooser(QLineEdit* field, const QString& chosen) {
    field->setMinimumWidth(ui::scaled(220));
    auto* button = new QPushButton(QStringLiteral("Choose\u2026"));
    button->setObjectName(field->objectName() + QStringLiteral("Choose"));
    button->setAccessibleName(QStringLiteral("Choose ") + chosen + QStringLiteral(" file"));
    // Beside its button the field is narrow for the longer placeholders ("optional: client certificate
    // (.pem), if the server asks for one"): those go under it while they do not fit.
    QWidget* row = PlaceholderNote::around(field, button);
    QPointer<QLineEdit> target(field);
    connect(button, &QPushButton::clicked, this, [this, target] {
        if (target) choose(target);
    });
    return row;
}

void PemFileChooser::choose(QLineEdit* field) {
    ui::OpenPanel panel;
    panel.message = QStringLiteral("Choose a PEM file");
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    panel.allowsMultipleSelection = false;
    panel.showsHiddenFiles = true;
    const std::optional<QStringList> chosen = dialogs_.runOpenPanel(panel);
    if (!chosen || chosen->isEmpty()) return;
    setPath(field, chosen->first());
}

void PemFileChooser::setPath(QLineEdit* field, const QString& path) {
    field->setText(path);
    field->setCursorPosition(int(path.size()));
}

}  // namespace quenmar
