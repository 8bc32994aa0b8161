#include "app/ui/views/FocusReturn.h"

#include <algorithm>

namespace quenmar::ui {

void FocusReturn::setEnabled(QWidget* control, bool enabled) {
    if (!control) return;
    if (!enabled && control->isEnabled()) {
        // The window's focus, also while another window (a sheet) is in front of it.
        QWidget* focus = control->window()->focusWidget();
        if (focus && (focus == control || control->isAncestorOf(focus))) {
            if (window_ != control->window()) parked_.clear();
            window_ = control->window();
            parked_.removeIf([control](const Parked& p) { return p.control == control; });
            parked_.append(Parked{control, focus});
            // A hidden widget takes the focus only once shown: then it waits on nothing.
            if (holder_ && holder_->isVisible() && holder_->isEnabled() && holder_->window() == window_) {
                holder_->setFocus(Qt::OtherFocusReason);
            } else {
                focus->clearFocus();
            }
        }
    }
    control->setEnabled(enabled);
    if (!enabled) return;
    const auto found = std::find_if(parked_.cbegin(), parked_.cend(),
                                    [control](const Parked& p) { return p.control == control; });
    if (found == parked_.cend()) return;
    const Parked back = *found;
    if (!waiting(window_ ? window_->focusWidget() : nullptr)) {
        // The person has put the focus somewhere: it stays there.
        forget();
    } else if (canTakeBack(back)) {
        forget();
        back.focus->setFocus(Qt::OtherFocusReason);
    } else {
        parked_.removeIf([control](const Parked& p) { return p.control == control; });
    }
}

void FocusReturn::release() {
    if (parked_.isEmpty() || !window_) return forget();
    QWidget* const window = window_;
    QWidget* const now = window->focusWidget();
    if (!waiting(now)) return forget();
    const QList<Parked> parked = parked_;
    forget();
    for (const Parked& p : parked) {
        if (!canTakeBack(p)) continue;
        p.focus->setFocus(Qt::OtherFocusReason);
        return;
    }
    // None of them is back (Stop, pressed, stays off): the nearest control before the last one parked,
    // where Tab leaves the run's buttons; the holder itself is no control of the chain.
    if (QWidget* last = parked.last().control) {
        for (QWidget* before = last->previousInFocusChain(); before && before != last;
             before = before->previousInFocusChain()) {
            if (before->window() == window && (before->focusPolicy() & Qt::TabFocus) && before->isEnabled() &&
                before->isVisibleTo(window)) {
                before->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    if (now) now->clearFocus();
}

void FocusReturn::forget() {
    parked_.clear();
    window_ = nullptr;
}

bool FocusReturn::waiting(const QWidget* focus) const {
    return !focus || focus == holder_;
}

bool FocusReturn::canTakeBack(const Parked& parked) {
    return parked.control && parked.focus && parked.control->isEnabled() && parked.focus->isEnabled() &&
           parked.focus->isVisibleTo(parked.focus->window());
}

}  // namespace quenmar::ui
