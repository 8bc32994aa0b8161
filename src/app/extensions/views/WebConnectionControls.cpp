#include "app/extensions/views/WebConnectionControls.h"

#include "app/ui/Fonts.h"
#include "app/ui/views/TonedLabel.h"

#include <QComboBox>

namespace quenmar {

namespace {

// The form's control column, at the default font.
constexpr int kControlColumnWidth = 320;

}  // namespace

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
    // A wrapping label in the form's grid would get the height of Qt's guess at its lines (two, about 25
    // pixels) from a page that sizes itself by minimum sizes, and lose its last line. As wide as the column
    // it sits in, it is given the height its whole text needs there (show).
    warning->setFixedWidth(ui::scaled(kControlColumnWidth));
    warning->hide();
    return warning;
}

void WebConnectionControls::show(const family_forms::WebControls& controls) const {
    user->setEnabled(controls.userEnabled);
    secret->setEnabled(controls.secretEnabled);
    for (QWidget* control : certificates) control->setEnabled(controls.certificatesEnabled);
    warning->setText(controls.warning);
    if (!controls.warning.isEmpty()) warning->setFixedHeight(warning->heightForWidth(warning->width()));
    warning->setVisible(!controls.warning.isEmpty());
}

}  // namespace quenmar
