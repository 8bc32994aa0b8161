#pragma once

// A control disabled while it holds the keyboard focus (a button whose run has started) would pass the
// focus on to whatever Qt finds next: down the form, into the report, out to the tab bar, where the next
// key acts on something the person never chose. Controls switched through a FocusReturn keep it instead:
// while the control is off the focus waits on the holder (a busy indicator, named for screen readers) or,
// without one, on nothing, and it comes back to the control once the control is enabled again, unless
// the person has put it elsewhere meanwhile.
//
//   ui::FocusReturn focus{spinner};
//   spinner->start();  focus.setEnabled(previewButton, false);   // a run starts
//   focus.setEnabled(previewButton, true);  spinner->stop();     // it ended: enable first, then stop

#include <QPointer>
#include <QWidget>

namespace quenmar::ui {

class FocusReturn {
public:
    explicit FocusReturn(QWidget* holder = nullptr) : holder_(holder) {}

    // `control->setEnabled(enabled)`, keeping the focus as above.
    void setEnabled(QWidget* control, bool enabled);
    // Forgets a control waiting for the focus (its window closed).
    void forget();

private:
    QPointer<QWidget> holder_;
    QPointer<QWidget> control_;  // the control disabled under the focus
    QPointer<QWidget> focus_;    // where in it the focus was
};

}  // namespace quenmar::ui
