#include "app/shell/views/AboutPanel.h"

#include "app/ui/Fonts.h"
#include "app/ui/MenuBarIcon.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace quenmar {

AboutPanel::AboutPanel(const QString& version, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutPanel"));
    setWindowTitle(QStringLiteral("About Quenmar"));
    auto* layout = new QVBoxLayout(this);
    // Sizes at the default font, grown with the desktop's font as the text is.
    layout->setContentsMargins(ui::scaled(32), ui::scaled(24), ui::scaled(32), ui::scaled(24));
    layout->setSpacing(ui::scaled(8));
    icon_ = new QLabel;
    icon_->setObjectName(QStringLiteral("icon"));
    icon_->setAlignment(Qt::AlignHCenter);
    drawIcon();
    auto* name = new QLabel(QStringLiteral("Quenmar"));
    name->setObjectName(QStringLiteral("name"));
    name->setFont(ui::systemFont(16, QFont::Bold));
    name->setAlignment(Qt::AlignHCenter);
    auto* versionLabel = new QLabel(QStringLiteral("Version ") + version);
    versionLabel->setObjectName(QStringLiteral("version"));
    versionLabel->setTextFormat(Qt::PlainText);
    versionLabel->setAlignment(Qt::AlignHCenter);
    versionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(icon_);
    layout->addWidget(name);
    layout->addWidget(versionLabel);
    setFixedSize(sizeHint().expandedTo(QSize(ui::scaled(280), 0)));
}

void AboutPanel::drawIcon() {
    icon_->setPixmap(ui::MenuBarIcon::picture(palette().color(QPalette::WindowText), ui::scaled(64)));
}

void AboutPanel::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) drawIcon();
}

}  // namespace quenmar
