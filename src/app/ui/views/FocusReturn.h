#pragma once

// A control disabled while it holds the keyboard focus (a button whose run has started) would pass the
// focus on to whatever Qt finds next: down the form, into the report, out to the tab bar, where the next
// key acts on something the person never chose. Controls switched through a FocusReturn keep it instead:
// while the control is off the focus waits on the holder (a busy indicator, named for screen readers) or,
// without one, on nothing, and it comes back once a control it waits for is enabled again, unless the
// person has put it elsewhere meanwhile. The focus may move on from the holder to another control of the
// run (Stop) and be parked there too: it then comes back to the first of them enabled again, the button
// that started the run, since Stop itself stays off once the run is over.
//
//   ui::FocusReturn focus{spinner};
//   spinner->start();  focus.setEnabled(previewButton, false);   // a run starts
//   focus.setEnabled(previewButton, true);                       // it ended: enable first,
//   focus.release();  spinner->stop();                           // then let the holder go and stop it

#include <QList>
#include <QPointer>
#include <QWidget>

namespace quenmar::ui {

class FocusReturn {
public:
    explicit FocusReturn(QWidget* holder = nullptr) : holder_(holder) {}

    // `control->setEnabled(enabled)`, keeping the focus as above.
    void setEnabled(QWidget* control, bool enabled);
    // Before the holder hides (its run is over): a focus still waiting on it, or on nothing, goes to the
    // first control it waits for that is enabled again, else to the nearest enabled control before the last
    // of them in Tab order, rather than to whatever Qt finds after the holder. A focus the person moved is
    // left where it is.
    void release();
    // Forgets the controls waiting for the focus (their window closed).
    void forget();

private:
    struct Parked {
        QPointer<QWidget> control;  // disabled under the focus
        QPointer<QWidget> focus;    // where in it the focus was
    };

    bool waiting(const QWidget* focus) const;
    static bool canTakeBack(const Parked& parked);

    QPointer<QWidget> holder_;
    QPointer<QWidget> window_;  // the parked controls' window
    QList<Parked> parked_;      // in the order they were parked
};

}  // namespace quenmar::ui
