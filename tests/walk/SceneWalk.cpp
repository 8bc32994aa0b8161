/*
 * Walks a window by pressing Tab and measuring what gets the focus. Each press goes out through
 * the screen and its effect is read back through the reader, so both must belong to the same
 * running program, and the walk starts from whatever has the focus already. The round is recorded
 * as controls met and steps between them; the steps are then judged for reading order, the
 * controls for place, name and reach, and the findings land in one Scene. Separate helpers follow
 * a button's run and turn the wheel.
 */
#include "SceneWalk.h"

#include <QDeadlineTimer>

#include <algorithm>

// After every Qt header: Xlib's macros would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace quenmar::test::walk {

namespace {

// Tab never goes round more controls than this in one of our windows.
constexpr int kLongestCycle = 160;

QString where(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

// Each arg() fills the lowest-numbered marker left, so the calls follow the numbers and not the
// places: the window's size is %8 and comes last, though it is printed second. Negative widths pad
// on the right.
QString Scene::summary() const {
    return QStringLiteral(
               "%1 | %8 | reached %2 | unnamed %3 | unreachable %4 | out of order %5 | off screen %6%7")
        .arg(title, -30)
        .arg(cycle.size(), 3)
        .arg(unnamed.size(), 2)
        .arg(unreachable.size(), 2)
        .arg(outOfOrder.size(), 2)
        .arg(offScreen.size(), 2)
        .arg(stuckAt.isEmpty() ? QString() : QStringLiteral(" | Tab stuck in ") + stuckAt)
        .arg(QStringLiteral("%1x%2").arg(window.width()).arg(window.height()), -9);
}

QStringList outOfReadingOrder(const QList<Step>& cycle, int tolerance) {
    const auto topLeft = [](const QRect& r) { return std::pair(r.top(), r.left()); };
    // The strict comparison keeps the first step among equals, so a single step is excused, known
    // later by its address in `cycle`.
    const Step* wrap = nullptr;
    for (const Step& step : cycle) {
        if (!wrap || topLeft(step.to.extents) < topLeft(wrap->to.extents)) wrap = &step;
    }
    QStringList wrong;
    for (const Step& step : cycle) {
        const QRect a = step.from.extents;
        const QRect b = step.to.extents;
        // Without a rectangle on either side there is nothing to compare, so the step is passed
        // over.
        if (&step == wrap || a.isEmpty() || b.isEmpty()) continue;
        // QRect's bottom() is top + height - 1. Leaving (100,10 50x20), whose bottom is 29,
        // anything with its top at 25 or lower down the screen counts as below. A control at
        // (20,10 50x20) is not below; it shares the row, but its left of 20 is under 96, so the
        // step is reported.
        const bool below = b.top() >= a.bottom() - tolerance;
        const bool sameRow = b.top() <= a.bottom() && a.top() <= b.bottom();
        const bool besideRight = sameRow && b.left() >= a.left() - tolerance;
        if (!below && !besideRight)
            wrong << step.from.label() + where(a) + QStringLiteral(" before ") + step.to.label() + where(b);
    }
    return wrong;
}

std::optional<Control> Walker::pressAndFollow(const QString& keys, int timeoutMs) {
    // A late event of the last press must not pass for this one's.
    reader_.takePendingEvents();
    // Counted before the press, so that a focus change arriving at once still counts as new.
    const int seen = reader_.focusChanges();
    if (!screen_.press(keys)) return std::nullopt;
    return reader_.focusAfter(seen, timeoutMs);
}

std::optional<Control> Walker::tabTo(const std::function<bool(const Control&)>& wanted, int presses) {
    std::optional<Control> now = reader_.focused();
    // A focused control that is already wanted costs no press.
    for (int i = 0; i < presses && !(now && wanted(*now)); ++i) {
        now = pressAndFollow(QStringLiteral("Tab"));
        if (!now) return std::nullopt;
    }
    return now && wanted(*now) ? now : std::nullopt;
}

Scene Walker::walkRound(const QString& title) {
    Scene scene;
    scene.title = title;
    const std::optional<Control> start = reader_.focused();
    if (!start) {
        scene.stuckAt = QStringLiteral("(nothing focused)");
        return scene;
    }
    const QRect area(QPoint(0, 0), screen_.size());
    QList<Control> met{*start};
    QList<Step> steps;  // steps[i] leaves met[i]
    qsizetype cycleStart = 0;
    for (int i = 0; i < kLongestCycle; ++i) {
        const std::optional<Control> next = pressAndFollow(QStringLiteral("Tab"));
        if (!next) {
            scene.stuckAt = met.last().label();
            break;
        }
        Control left = met.last();
        // Only the step's copy is placed anew; `met` keeps the extents from when the control had
        // the focus, which the off-screen check below needs.
        left.extents = reader_.extentsNow(left.id);
        steps << Step{left, *next};
        const auto again =
            std::find_if(met.begin(), met.end(), [&](const Control& c) { return c.id == next->id; });
        // Tab may enter the round partway. From A through B, C and D back to B, the match is at
        // index 1: the cycle is B, C, D, and the steps from index 1 on are B to C, C to D and D to
        // B.
        if (again != met.end()) {
            cycleStart = again - met.begin();
            break;
        }
        met << *next;
    }
    scene.cycle = met.mid(cycleStart);
    // Reading order within the cycle; the way into it from where the focus was is no part of it.
    if (scene.stuckAt.isEmpty()) scene.outOfOrder = outOfReadingOrder(steps.mid(cycleStart));

    // Where each control was when it had the focus: a view scrolls its focused control into sight.
    for (const Control& control : std::as_const(met)) {
        if (!area.contains(control.extents) || control.extents.isEmpty())
            scene.offScreen << control.label() + where(control.extents);
        if (needsName(control.role) && control.name.trimmed().isEmpty()) scene.unnamed << control.label();
        // Checked apart from the empty name, so one control can be listed twice.
        if (control.fieldName && *control.fieldName != control.name)
            scene.unnamed << control.label() +
                                 QStringLiteral(": its text field is named '%1'").arg(*control.fieldName);
    }
    const QString window = start->windowId;
    scene.window = reader_.extentsNow(window);
    if (!area.contains(scene.window)) scene.offScreen << QStringLiteral("the window") + where(scene.window);
    const AtspiRole role = reader_.windowRole(window);
    if (role != ATSPI_ROLE_FRAME && role != ATSPI_ROLE_DIALOG && role != ATSPI_ROLE_WINDOW)
        scene.windowProblem =
            QStringLiteral("the window's role is %1, not frame or dialog").arg(roleName(role));

    // Compared with everything met, not just the cycle: a control passed on the way in was reached
    // too.
    for (const Control& control : reader_.actingControls(window)) {
        const bool reached =
            std::any_of(met.begin(), met.end(), [&](const Control& c) { return c.id == control.id; });
        if (!reached) scene.unreachable << control.label() + where(control.extents);
    }
    return scene;
}

// Space goes to whatever has the focus, so the button must hold it before the call.
Walker::ActionFocus Walker::focusAfterPressing(const Control& button, int runTimeoutMs) {
    ActionFocus result;
    reader_.takePendingEvents();
    const int seen = reader_.focusChanges();
    if (!screen_.press(QStringLiteral("space"))) {
        result.lostTo = QStringLiteral("(Space could not be pressed)");
        return result;
    }
    // The run starts: the button holds itself, or the focus moves on (which it must not).
    const QDeadlineTimer starting(1000);
    while (!starting.hasExpired() && !result.ran) {
        reader_.focusAfter(reader_.focusChanges(), 50);
        result.ran = !reader_.hasState(button.id, ATSPI_STATE_ENABLED) || reader_.focusChanges() != seen;
    }
    const QDeadlineTimer running(runTimeoutMs);
    while (!running.hasExpired() && !reader_.hasState(button.id, ATSPI_STATE_ENABLED))
        reader_.focusAfter(reader_.focusChanges(), 100);
    if (!reader_.hasState(button.id, ATSPI_STATE_ENABLED)) {
        result.lostTo = QStringLiteral("(its run did not end)");
        return result;
    }
    // The focus given back comes as an event of its own.
    reader_.focusAfter(reader_.focusChanges(), 300);
    // An empty `lostTo` is the good result: the button has the focus again.
    if (reader_.hasState(button.id, ATSPI_STATE_FOCUSED)) return result;
    const std::optional<Control> now = reader_.focused();
    // The reader may still name the button as last focused although its focused state is gone;
    // that counts as nowhere.
    result.lostTo = now && now->id != button.id ? now->label() : QStringLiteral("nowhere");
    return result;
}

bool wheelDown(PrivateScreen& screen, QPoint at, int notches) {
    Display* display = XOpenDisplay(screen.name().toLocal8Bit().constData());
    if (!display) return false;
    // The -1 means the screen the pointer is on. XTest's last argument is a delay in milliseconds,
    // and CurrentTime is zero, so nothing waits.
    XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
    // Button 5 is the wheel turned towards the user: the page moves up.
    for (int i = 0; i < notches; ++i) {
        XTestFakeButtonEvent(display, 5, True, CurrentTime);
        XTestFakeButtonEvent(display, 5, False, CurrentTime);
    }
    // Has the server process the queued events before the connection closes.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

}  // namespace quenmar::test::walk
