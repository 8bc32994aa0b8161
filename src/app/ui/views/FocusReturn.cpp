#include "app/ui/views/FocusReturn.h"

namespace quenmar::ui {

void FocusReturn::setEnabled(QWidget* control, bool enabled) {
    if (!control) return;
    if (!enabled && control->isEnabled()) {
        // The window's focus, also while another window (a sheet) is in front of it.
        QWidget* focus = control->window()->focusWidget();
        if (focus && (focus == control || control->isAncestorOf(focus))) {
            control_ = control;
            focus_ = focus;
            // A hidden widget takes the focus only once shown: then it waits on nothing.
            if (holder_ && holder_->isVisible() && holder_->isEnabled() &&
                holder_->window() == control->window()) {
                holder_->setFocus(Qt::OtherFocusReason);
            } else {
                focus->clearFocus();
            }
        }
    }
    control->setEnabled(enabled);
    if (!enabled || control_ != control) return;
    const QPointer<QWidget> back = focus_;
    forget();
    const QWidget* now = control->window()->focusWidget();
    if (back && (!now || now == holder_) && back->isEnabled() && back->isVisibleTo(control->window()))
        back->setFocus(Qt::OtherFocusReason);
}

void FocusReturn::forget() {
    control_ = nullptr;
    focus_ = nullptr;
}

}  // namespace quenmar::ui
