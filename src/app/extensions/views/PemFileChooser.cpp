#include "app/extensions/views/PemFileChooser.h"

#include "app/ui/Dialogs.h"
#include "app/ui/Fonts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace quenmar {

PemFileChooser::PemFileChooser(ui::Dialogs& dialogs, QObject* parent) : QObject(parent), dialogs_(dialogs) {}

QWidget* PemFileChooser::chooser(QLineEdit* field) {
    auto* row = new QWidget(field->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ui::scaled(6));
    field->setParent(row);
    field->setMinimumWidth(ui::scaled(220));
    auto* button = new QPushButton(QStringLiteral("Choose\u2026"), row);
    button->setObjectName(field->objectName() + QStringLiteral("Choose"));
    layout->addWidget(field, 1);
    layout->addWidget(button);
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
