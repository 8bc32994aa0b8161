#pragma once

// The message box an alert is shown in: the title in bold, the informative text under it, and the
// buttons in the alert's order, arranged as the desktop arranges dialog buttons. The default button
// (Alert::defaultButton) answers Return and has the keyboard first; a "Cancel" button answers Escape, and
// a destructive button has a red title. It opens whole on its screen, clear of a window of ours that floats
// on top, and above it: shown while one of ours floats (the rewrite panel), it floats too, and a floating
// window of ours that comes forward later puts our alerts back above it (raiseShownAlerts). The buttons are
// named "alertButton0", "alertButton1", ... in order. An accessory widget (a small form, a check box) may
// stand under the text, above the buttons.

#include "app/ui/Dialogs.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>

class QPushButton;

namespace quenmar::ui {

class AlertBox final : public QMessageBox {
    Q_OBJECT

public:
    explicit AlertBox(const Alert& alert, QWidget* parent = nullptr);

    // The index of the button that ended the alert; `noButton` until one has.
    AlertAnswer answer() const;
    QPushButton* buttonAt(int index) const { return buttons_.value(index); }
    // Places `accessory` under the informative text, in the text's column; the box takes it over. At
    // most one; the box widens to hold it.
    void setAccessory(QWidget* accessory);
    QWidget* accessory() const { return accessory_; }
    // Return answers no button (a focused button still answers it): for an accessory that is a form, where
    // Return in a field must not send what is half typed. Before the box is shown.
    void setReturnAnswersNoButton();
    // Where the keyboard starts when the box shows (a field of the accessory), in place of the default
    // button.
    void setFirstFocus(QWidget* control) { firstFocus_ = control; }

    void setVisible(bool visible) override;
    // Raises every alert of ours that shows above our other windows: for a floating window that has just
    // raised itself, so that no question of ours stands under it with its buttons hidden.
    static void raiseShownAlerts();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void colourDestructiveButtons();

    QList<QPushButton*> buttons_;
    QList<bool> destructive_;
    QWidget* accessory_ = nullptr;
    bool noDefaultButton_ = false;
    QPointer<QWidget> firstFocus_;
};

}  // namespace quenmar::ui
