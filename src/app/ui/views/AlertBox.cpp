#include "app/ui/views/AlertBox.h"

#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/views/WindowFit.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QWindow>

#include <utility>

namespace quenmar::ui {

namespace {

constexpr int minimumTextWidth = 380;

QMessageBox::ButtonRole roleOf(const AlertButton& button, int index) {
    if (button.title == QLatin1String("Cancel")) return QMessageBox::RejectRole;
    if (index == 0) return QMessageBox::AcceptRole;
    return button.destructive ? QMessageBox::DestructiveRole : QMessageBox::ActionRole;
}

QMessageBox::Icon iconOf(AlertStyle style) {
    switch (style) {
        case AlertStyle::informational:
            return QMessageBox::NoIcon;
        case AlertStyle::warning:
            return QMessageBox::Warning;
        case AlertStyle::critical:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

AlertBox::AlertBox(const Alert& alert, QWidget* parent) : QMessageBox(parent) {
    setObjectName(QStringLiteral("alert"));
    setIcon(iconOf(alert.style));
    // Both texts go in as rich text made from the plain text, so that a "<" in a name stays a "<".
    setTextFormat(Qt::RichText);
    setText(QStringLiteral("<b>%1</b>")
                .arg(alert.title.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"))));
    if (!alert.text.isEmpty()) setInformativeText(Qt::convertFromPlainText(alert.text, Qt::WhiteSpaceNormal));
    // The title bar names the alert by its own title, on one line (the program's name alone says nothing of
    // which question waits).
    setWindowTitle(alert.title.simplified());
    // A reader is told the texts as typed: without these it reads the markup above, tags and all.
    setAccessibleName(alert.title);
    setAccessibleDescription(alert.text);

    QList<AlertButton> buttons = alert.buttons;
    if (buttons.isEmpty()) buttons.append({QStringLiteral("OK")});
    for (int i = 0; i < buttons.size(); ++i) {
        // A title may be outside text (a choice the model offers): its "&" marks no shortcut letter.
        QPushButton* button = addButton(literalButtonText(buttons[i].title), roleOf(buttons[i], i));
        button->setObjectName(QStringLiteral("alertButton%1").arg(i));
        buttons_.append(button);
        destructive_.append(buttons[i].destructive);
        if (roleOf(buttons[i], i) == QMessageBox::RejectRole) setEscapeButton(button);
    }
    // Return answers the default button, and the keyboard starts on it: never a destructive one.
    if (const std::optional<int> safe = alert.defaultButton()) setDefaultButton(buttons_.at(*safe));
    colourDestructiveButtons();

    // A message box is as narrow as its title, which wraps a longer informative text into a tall column;
    // a floor on the width keeps it at a few lines.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addItem(new QSpacerItem(scaled(minimumTextWidth), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

AlertAnswer AlertBox::answer() const {
    const int index = buttons_.indexOf(qobject_cast<QPushButton*>(clickedButton()));
    return index < 0 ? noButton : index;
}

void AlertBox::setAccessory(QWidget* accessory) {
    auto* grid = qobject_cast<QGridLayout*>(layout());
    auto* buttonBox = findChild<QDialogButtonBox*>();
    auto* title = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!accessory || accessory_ || !grid || !buttonBox || !title) return;
    int buttonRow = 0, titleColumn = 0, unused = 0;
    grid->getItemPosition(grid->indexOf(buttonBox), &buttonRow, &unused, &unused, &unused);
    grid->getItemPosition(grid->indexOf(title), &unused, &titleColumn, &unused, &unused);
    // The buttons move down a row to make room: the accessory stands between the text and them.
    const int columns = grid->columnCount();
    grid->removeWidget(buttonBox);
    accessory->setParent(this);
    grid->addWidget(accessory, buttonRow, titleColumn, 1, columns - titleColumn,
                    Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(buttonBox, buttonRow + 1, 0, 1, columns);
    accessory->show();
    accessory_ = accessory;
}

void AlertBox::setVisible(bool visible) {
    // A window that keeps its place above the others (ours: the rewrite panel) would cover an ordinary one,
    // whatever the order they came in, under a window manager and without one: the alert joins it there,
    // before it is shown (a flag changed later hides the window). Shown last, it stands above.
    if (visible && !isVisible() && !windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
        floatingWindowShown(*this))
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QMessageBox::setVisible(visible);
    if (visible) raise();
}

void AlertBox::raiseShownAlerts() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* alert = qobject_cast<AlertBox*>(window);
        if (!alert || !alert->isVisible()) continue;
        // One shown before the floating window came joins it above the others through its platform window:
        // the widget's own flag, changed on a shown dialog, would hide it and so end its modal run.
        if (QWindow* handle = alert->windowHandle();
            handle && !handle->flags().testFlag(Qt::WindowStaysOnTopHint))
            handle->setFlag(Qt::WindowStaysOnTopHint, true);
        alert->raise();
    }
}

void AlertBox::setReturnAnswersNoButton() {
    noDefaultButton_ = true;
    for (QPushButton* button : std::as_const(buttons_)) button->setDefault(false);
}

void AlertBox::showEvent(QShowEvent* event) {
    QMessageBox::showEvent(event);
    // The button box made its first accepting button the default as it showed.
    if (noDefaultButton_)
        for (QPushButton* button : std::as_const(buttons_)) button->setDefault(false);
    // After the box and its buttons have placed the focus on the default button as they showed.
    if (firstFocus_) firstFocus_->setFocus(Qt::OtherFocusReason);
    // Sized now: whole on its screen, and off a floating window of ours that would cover it (without a
    // window manager nothing keeps the one shown last on top).
    fitIntoScreen(*this, Placement::kept);
    keepClearOfFloatingWindows(*this);
}

void AlertBox::changeEvent(QEvent* event) {
    QMessageBox::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) colourDestructiveButtons();
}

void AlertBox::colourDestructiveButtons() {
    const ColorRoles colors(palette());
    for (int i = 0; i < buttons_.size(); ++i) {
        if (!destructive_[i]) continue;
        QPalette buttonPalette = buttons_[i]->palette();
        buttonPalette.setColor(QPalette::Active, QPalette::ButtonText, colors.red());
        buttonPalette.setColor(QPalette::Inactive, QPalette::ButtonText, colors.red());
        buttons_[i]->setPalette(buttonPalette);
    }
}

}  // namespace quenmar::ui
