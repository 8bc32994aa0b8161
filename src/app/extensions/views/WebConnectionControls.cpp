#include "app/extensions/views/WebConnectionControls.h"

#include "app/ui/Fonts.h"
#include "app/ui/views/TonedLabel.h"

#include <QComboBox>

namespace quenmar {

QComboBox* choicePopup(QWidget* parent, const QString& objectName, const family_forms::Choices& choices) {
    auto* popup = new QComboBox(parent);
    popup->setObjectName(objectName);
    for (const TLSMode& choice : choices) popup->addItem(choice.title, choice.value);
    return popup;
}

ui::TonedLabel* WebConnectionControls::makeWarning(QWidget* parent) {
    auto* warning = new ui::TonedLabel({}, ui::Tone::orange, parent);
    warning->setObjectName(QStringLiteral("httpWarning"));
    warning->setFont(ui::systemFont(11));
    warning->setWordWrap(true);
    warning->hide();
    return warning;
}

void WebConnectionControls::show(const family_forms::WebControls& controls) const {
    user->setEnabled(controls.userEnabled);
    secret->setEnabled(controls.secretEnabled);
    for (QWidget* control : certificates) control->setEnabled(controls.certificatesEnabled);
    warning->setText(controls.warning);
    warning->setVisible(!controls.warning.isEmpty());
}

}  // namespace quenmar
