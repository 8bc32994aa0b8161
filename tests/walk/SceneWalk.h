#pragma once

// Walking one view of a window by Tab, as a person with the keyboard alone, and what a screen reader
// and the screen make of every control met:
//
//   Walker walker(reader, screen);
//   Scene general = walker.walkRound(QStringLiteral("Settings: General"));
//   EXPECT_EQ(general.unnamed, QStringList{});
//
// Every wait is for the program's focus events, bounded.

#include "AccessibleReader.h"
#include "WalkedProgram.h"

#include <QList>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <optional>

namespace quenmar::test::walk {

struct Scene {
    QString title;
    QList<Control> cycle;     // the controls Tab goes round, in its order, each once
    QString stuckAt;          // the control Tab did not leave, when it stuck
    QStringList unnamed;      // controls that act, reached, with no name a screen reader can say (also the
                              // text field of a box one can type in, which must carry the box's name)
    QStringList outOfOrder;   // "a before b": Tab went up, or left on the same row
    QStringList offScreen;    // controls (or the window) reaching outside the screen's available area
    QStringList unreachable;  // controls that act, shown and enabled, that Tab never reached
    QString windowProblem;    // the window not exposed as a window
    QRect window;             // where the window was

    // One line for the walk's table.
    QString summary() const;
};

// One step of Tab: the control left and the one reached, both placed as they were right after the step
// (a view scrolls to show the control reached, so places from different moments do not compare).
struct Step {
    Control from;
    Control to;
};

// The steps that break reading order: the control reached neither below the one left nor beside it on its
// right (on a row the two share), within `tolerance` pixels. The one step that wraps round to the top, to
// the control highest up (leftmost among equals), is allowed.
QStringList outOfReadingOrder(const QList<Step>& cycle, int tolerance = 4);

class Walker {
public:
    Walker(AccessibleReader& reader, PrivateScreen& screen) : reader_(reader), screen_(screen) {}

    // Presses the keys and follows the focus; none when it did not move within the time.
    std::optional<Control> pressAndFollow(const QString& keys, int timeoutMs = 4000);
    // Tab until the focused control is `wanted`, at most `presses` times.
    std::optional<Control> tabTo(const std::function<bool(const Control&)>& wanted, int presses);
    // Tab once round from the focused control, and the checks of what was met.
    Scene walkRound(const QString& title);
    // What pressing a button did to the focus: whether a run started (the button held itself, or the focus
    // left it), and where the focus was once the button was enabled again (empty: on the button).
    struct ActionFocus {
        bool ran = false;
        QString lostTo;
    };
    // Presses Space on the focused button and waits until the run it starts has ended.
    ActionFocus focusAfterPressing(const Control& button, int runTimeoutMs = 20000);

private:
    AccessibleReader& reader_;
    PrivateScreen& screen_;
};

// Turns the mouse wheel down by `notches` with the pointer at `at` on the screen, as a person scrolling.
bool wheelDown(PrivateScreen& screen, QPoint at, int notches);

}  // namespace quenmar::test::walk
