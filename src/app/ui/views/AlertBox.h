#pragma once

// The message box an alert is shown in: the title in bold, the informative text under it, and the
// buttons in the alert's order, arranged as the desktop arranges dialog buttons. The first button is the
// default (Return), a "Cancel" button answers Escape, and a destructive button has a red title. The
// buttons are named "alertButton0", "alertButton1", ... in order.

#include "app/ui/Dialogs.h"

#include <QList>
#include <QMessageBox>

class QPushButton;

namespace quenmar::ui {

class AlertBox final : public QMessageBox {
    Q_OBJECT

public:
    explicit AlertBox(const Alert& alert, QWidget* parent = nullptr);

    // The index of the button that ended the alert; `noButton` until one has.
    AlertAnswer answer() const;
    QPushButton* buttonAt(int index) const { return buttons_.value(index); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void colourDestructiveButtons();

    QList<QPushButton*> buttons_;
    QList<bool> destructive_;
};

}  // namespace quenmar::ui
