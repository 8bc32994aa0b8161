#include "app/shell/views/AboutPanel.h"

#include "app/ui/MenuBarIcon.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quenmar {

AboutPanel::AboutPanel(const QString& version, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutPanel"));
    setWindowTitle(QStringLiteral("About Quenmar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(8);
    auto* icon = new QLabel;
    icon->setPixmap(ui::MenuBarIcon::make(palette().color(QPalette::WindowText)).pixmap(64, 64));
    icon->setAlignment(Qt::AlignHCenter);
    auto* name = new QLabel(QStringLiteral("Quenmar"));
    name->setObjectName(QStringLiteral("name"));
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    name->setFont(bold);
    name->setAlignment(Qt::AlignHCenter);
    auto* versionLabel = new QLabel(QStringLiteral("Version ") + version);
    versionLabel->setObjectName(QStringLiteral("version"));
    versionLabel->setTextFormat(Qt::PlainText);
    versionLabel->setAlignment(Qt::AlignHCenter);
    versionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(icon);
    layout->addWidget(name);
    layout->addWidget(versionLabel);
    setFixedSize(sizeHint().expandedTo(QSize(280, 0)));
}

}  // namespace quenmar
