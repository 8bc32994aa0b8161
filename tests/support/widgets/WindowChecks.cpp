/*
 * Checks a live window by driving it and measuring its widgets. walkByTab presses real Tab keys
 * and records where the focus goes; the order functions then compare that cycle with the places of
 * the same controls on screen, and clippedViews compares sizes with size hints.
 * ScaledApplicationFont changes application-wide state for its lifetime, so it has to exist before
 * the window to be checked is made. The screenshot function composes the window and its menu from
 * two separate grabs.
 */
#include "support/widgets/WindowChecks.h"

#include "app/ui/Fonts.h"
#include "support/widgets/FontResolution.h"
#include "support/widgets/WidgetTesting.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quenmar::test {

namespace {

// isAncestorOf is false for the widget itself and stops at window borders, so a control in a
// dialog is not part of the window that owns the dialog.
bool partOf(const QWidget* part, const QWidget* whole) {
    return part == whole || whole->isAncestorOf(part);
}

}  // namespace

QStringList KeyboardWalk::objectNames(const QList<QWidget*>& widgets) {
    QStringList names;
    for (const QWidget* widget : widgets)
        names << (widget->objectName().isEmpty() ? QLatin1String(widget->metaObject()->className())
                                                 : widget->objectName());
    return names;
}

bool actsOnInput(const QWidget& widget) {
    // Asked first, so that no later test, the accessible actions included, can count a scroll bar.
    if (qobject_cast<const QScrollBar*>(&widget)) return false;
    if (qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QComboBox*>(&widget) ||
        qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget) ||
        qobject_cast<const QAbstractItemView*>(&widget) || qobject_cast<const QTabBar*>(&widget) ||
        qobject_cast<const QSlider*>(&widget))
        return true;
    // For a text view the answer is final here: a read-only one is not a control, whatever actions
    // its accessible interface offers.
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(&widget)) return !text->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(&widget)) return !text->isReadOnly();
    // Reached by widgets of other classes, such as ones that paint themselves: what they offer a
    // screen reader decides. The cast is needed because Qt takes a non-const object; the widget is
    // only queried.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(&widget));
    QAccessibleActionInterface* actions = accessible ? accessible->actionInterface() : nullptr;
    if (!actions) return false;
    const QStringList names = actions->actionNames();
    return names.contains(QAccessibleActionInterface::pressAction()) ||
           names.contains(QAccessibleActionInterface::toggleAction()) ||
           names.contains(QAccessibleActionInterface::showMenuAction());
}

QString accessibleName(QWidget& widget) {
    if (!widget.accessibleName().isEmpty() || qobject_cast<QComboBox*>(&widget))
        return widget.accessibleName();
    // Qt can derive a name here, for instance from a button's own text. A name of nothing but
    // spaces counts as none.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    return accessible ? accessible->text(QAccessible::Name).trimmed() : QString();
}

KeyboardWalk walkByTab(QWidget& window, bool backwards, int presses) {
    window.show();
    window.activateWindow();
    // The failure is recorded but the walk goes on, so a test still gets a result to compare.
    if (!QTest::qWaitForWindowActive(&window)) ADD_FAILURE() << "the window walked never became active";
    QApplication::processEvents();
    KeyboardWalk walk;
    const Qt::KeyboardModifiers modifiers = backwards ? Qt::ShiftModifier : Qt::NoModifier;
    // Qt reports Shift+Tab as a key of its own, Backtab, so both the key and the modifier change.
    const Qt::Key key = backwards ? Qt::Key_Backtab : Qt::Key_Tab;
    for (int press = 0; press < presses; ++press) {
        QWidget* target = QApplication::focusWidget();
        // The key goes to the focused control, as from a real keyboard, so one that handles Tab
        // itself shows up as a trap. With the focus outside, the window gets it.
        QTest::keyClick(target && window.isAncestorOf(target) ? target : &window, key, modifiers);
        QWidget* focused = QApplication::focusWidget();
        if (!focused || !partOf(focused, &window)) break;
        // The first repeated control ends the walk, whether it is the one the walk began with or
        // not. A focus that does not move ends it the same way.
        if (walk.reached.contains(focused)) break;
        walk.reached << focused;
    }
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (!actsOnInput(*control) || !control->isEnabled() || !control->isVisibleTo(&window)) continue;
        // Either may hold the other: a spin box that was reached also covers the line edit inside
        // it, and a reached inner field covers its box.
        const bool met = std::any_of(walk.reached.cbegin(), walk.reached.cend(), [control](const QWidget* r) {
            return partOf(r, control) || partOf(control, r);
        });
        if (!met) walk.unreachable << control;
    }
    for (QWidget* control : walk.reached)
        if (accessibleName(*control).isEmpty()) walk.unnamed << control;
    return walk;
}

// Rotates rather than sorts, so the order of Tab is kept: c, a, b becomes a, b, c when a stands
// highest. Equal heights are decided by the smaller x. An empty cycle stays empty.
QList<QWidget*> fromTopLeft(QWidget& window, QList<QWidget*> cycle) {
    const auto place = [&window](QWidget* control) {
        const QPoint corner = control->mapTo(&window, QPoint(0, 0));
        return std::pair(corner.y(), corner.x());
    };
    const auto first = std::min_element(cycle.begin(), cycle.end(),
                                        [&](QWidget* a, QWidget* b) { return place(a) < place(b); });
    std::rotate(cycle.begin(), first, cycle.end());
    return cycle;
}

// Compares each control with the one before it; the step from the last back to the first is not
// looked at. The cycle should therefore begin at the top left (see fromTopLeft), or the wrap to
// the top would be reported as a jump.
QStringList outOfReadingOrder(QWidget& window, const QList<QWidget*>& cycle) {
    QStringList wrong;
    for (qsizetype i = 1; i < cycle.size(); ++i) {
        const QRect a(cycle[i - 1]->mapTo(&window, QPoint(0, 0)), cycle[i - 1]->size());
        const QRect b(cycle[i]->mapTo(&window, QPoint(0, 0)), cycle[i]->size());
        // QRect's bottom is top + height - 1: a control at y 10, 20 high, ends at 29, and one
        // whose top is 29 or more is below it.
        const bool below = b.top() >= a.bottom();
        const bool besideRight = b.top() <= a.bottom() && a.top() <= b.bottom() && b.left() >= a.left();
        if (!below && !besideRight)
            wrong << KeyboardWalk::objectNames({cycle[i - 1]}).first() + QStringLiteral(" before ") +
                         KeyboardWalk::objectNames({cycle[i]}).first();
    }
    return wrong;
}

namespace {

// Where a control stands in `window` as if nothing were scrolled (Tab scrolls what it reaches into sight):
// what a scroll area holds is placed by where it stands in the area's content, and what stands below the
// area moves down by what the area hides.
QRect unscrolledPlace(const QWidget* control, const QWidget* window) {
    QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
    for (const QScrollArea* area : window->findChildren<QScrollArea*>()) {
        const QWidget* content = area->widget();
        if (!content || !area->isVisibleTo(window)) continue;
        const QRect areaPlace(area->mapTo(window, QPoint(0, 0)), area->size());
        // With content 900 high in a viewport of 300, 600 are hidden. What stands below the area
        // moves down by 600, so that it sorts after the last line of the content.
        const int hidden = content->height() - area->viewport()->height();
        // The position within the content does not change with scrolling; only the content itself
        // is moved inside the viewport.
        if (content->isAncestorOf(control)) {
            place.moveTopLeft(area->viewport()->mapTo(window, QPoint(0, 0)) +
                              control->mapTo(content, QPoint(0, 0)));
        } else if (hidden > 0 && place.top() > areaPlace.bottom()) {
            place.translate(0, hidden);
        }
    }
    return place;
}

}  // namespace

QList<QWidget*> inVisualRows(QWidget& window, QList<QWidget*> controls) {
    const auto place = [&window](const QWidget* control) { return unscrolledPlace(control, &window); };
    // Sorting by top first lets the loop below build the rows in one pass, since a control can
    // then only join the latest row or start a new one.
    std::stable_sort(controls.begin(), controls.end(), [&](const QWidget* a, const QWidget* b) {
        const QRect ra = place(a);
        const QRect rb = place(b);
        return std::pair(ra.top(), ra.left()) < std::pair(rb.top(), rb.left());
    });
    // A control joins the row of the one it stands beside: either's middle within the other's height.
    QList<QList<QWidget*>> rows;
    QRect rowStart;
    for (QWidget* control : controls) {
        const QRect here = place(control);
        const auto within = [](int y, const QRect& r) { return r.top() <= y && y <= r.bottom(); };
        // Compared with the row's first control, not its latest, so a staircase of controls does
        // not merge into one row. A first control spanning y 10 to 39 takes in one spanning 20 to
        // 39 (middle 29), but not one spanning 36 to 65: the middles, 24 and 50, lie outside each
        // other's heights.
        const bool beside =
            !rows.isEmpty() && (within(here.center().y(), rowStart) || within(rowStart.center().y(), here));
        if (!beside) {
            rows.append(QList<QWidget*>());
            rowStart = here;
        }
        rows.last().append(control);
    }
    QList<QWidget*> read;
    for (QList<QWidget*>& row : rows) {
        // The controls came in by their tops, so one set a few pixels lower than its right-hand
        // neighbour still has to be moved before it.
        std::stable_sort(row.begin(), row.end(), [&](const QWidget* a, const QWidget* b) {
            return place(a).left() < place(b).left();
        });
        read << row;
    }
    return read;
}

QStringList tabOrderAgainstRows(QWidget& window) {
    const KeyboardWalk walk = walkByTab(window);
    QStringList problems;
    const QList<QWidget*> rows = inVisualRows(window, walk.reached);
    QList<QWidget*> cycle = walk.reached;
    if (!rows.isEmpty()) {
        // The cycle begun where the rows begin.
        const qsizetype first = cycle.indexOf(rows.first());
        // The rows hold the same controls as the cycle, so the index is found whenever there is a
        // row.
        std::rotate(cycle.begin(), cycle.begin() + first, cycle.end());
    }
    if (cycle != rows) {
        problems << QStringLiteral("Tab: ") + KeyboardWalk::objectNames(cycle).join(QStringLiteral(", "))
                 << QStringLiteral("rows: ") + KeyboardWalk::objectNames(rows).join(QStringLiteral(", "));
    }
    for (const QString& name : KeyboardWalk::objectNames(walk.unreachable))
        problems << QStringLiteral("never reached: ") + name;
    return problems;
}

ScaledApplicationFont::ScaledApplicationFont(double scale)
    : original_(QApplication::font()), originalResolution_(screenFontResolution()) {
    // As the program meets a desktop set to larger text: the screens' font resolution grows, and with it
    // the desktop's font (its size, given in points, now takes more pixels).
    const qreal pixels = ui::pixelSize(original_);
    // The pixel size was taken before this line, while the old resolution held. With scale 1.5, 96
    // dpi becomes 144 and a 13 px font is set to 19.5 px.
    setScreenFontResolution(int(std::lround(originalResolution_ * scale)));
    // A font made now, at the new resolution, with the desktop font's family and style (a copy, a default
    // font or one resolved against it would keep the resolution the desktop font was made at).
    QFont font(original_.family(), -1, original_.weight(), original_.italic());
    font.setStyleHint(original_.styleHint(), original_.styleStrategy());
    ui::setPixelSize(font, pixels * scale);
    QApplication::setFont(font);
}

ScaledApplicationFont::~ScaledApplicationFont() {
    // The resolution goes back first, so that the original font is set on screens that have its
    // resolution again.
    setScreenFontResolution(originalResolution_);
    QApplication::setFont(original_);
}

QStringList clippedViews(QWidget& window) {
    QStringList clipped;
    const auto name = [](const QWidget* view) {
        return view->objectName().isEmpty() ? QString::fromLatin1(view->metaObject()->className())
                                            : view->objectName();
    };
    for (QWidget* view : window.findChildren<QWidget*>()) {
        // Menus and dialogs owned by the window are windows themselves and need not fit inside it.
        if (!view->isVisibleTo(&window) || view->isWindow()) continue;
        // Inside a scroll area the contents scroll; the area itself is checked as any view.
        bool scrolled = false;
        // The name is the one Qt gives the viewport of its scroll areas. The search begins at the
        // parent, so the viewport itself is still checked.
        for (const QWidget* up = view->parentWidget(); up && up != &window; up = up->parentWidget()) {
            if (up->objectName() == QLatin1String("qt_scrollarea_viewport")) scrolled = true;
        }
        if (scrolled) continue;
        const QSize size = view->size();
        const QSize least = view->minimumSizeHint();
        if (qobject_cast<QAbstractButton*>(view) || qobject_cast<QComboBox*>(view)) {
            if (size.width() < least.width() || size.height() < least.height())
                clipped << name(view) + QStringLiteral(": smaller than its minimum");
        } else if (auto* label = qobject_cast<QLabel*>(view); label && !label->text().isEmpty()) {
            // The height a wrapping label needs depends on its width: if its text takes 48 px at
            // the present width and it is 32 high, it is reported. Without wrapping, both sides
            // are compared with the minimum.
            if (label->wordWrap() ? size.height() < label->heightForWidth(size.width())
                                  : size.width() < least.width() || size.height() < least.height())
                clipped << name(view) + QStringLiteral(": its text does not fit");
        }
        const QWidget* holder = view->parentWidget();
        // A view's geometry is in its parent's coordinates, hence the holder's rectangle at 0, 0.
        // This is checked for all views, so one view can be listed twice, for its size and for its
        // place.
        if (holder && !QRect(QPoint(), holder->size()).contains(view->geometry()))
            clipped << name(view) + QStringLiteral(": reaches out of ") + name(holder);
    }
    return clipped;
}

void saveScreenshotsWithMenu(QWidget& window, const std::function<QMenu*()>& open, const QString& name) {
    const QString folder = QStringLiteral(QUENMAR_SCREENSHOT_DIR);
    if (!QDir().mkpath(folder)) {
        ADD_FAILURE() << "no screenshot folder " << folder.toStdString();
        return;
    }
    const QPalette original = QApplication::palette();
    for (const auto& [palette, suffix] : {std::pair(lightPalette(), QStringLiteral("-light.png")),
                                          std::pair(darkPalette(), QStringLiteral("-dark.png"))}) {
        QApplication::setPalette(palette);
        for (int round = 0; round < 3; ++round) QApplication::processEvents();
        // Opened after the palette is set and its events are handled, so that the menu comes up in
        // the same colours as the window.
        QMenu* menu = open();
        if (!menu) {
            ADD_FAILURE() << "no menu opened for the screenshot " << name.toStdString();
            // Leaves the loop rather than the function, so that the palette is still restored.
            break;
        }
        for (int round = 0; round < 3; ++round) QApplication::processEvents();
        const QPixmap back = window.grab();
        const QPixmap front = menu->grab();
        // The menu is a window of its own: grabbing the other window does not include it, and its
        // position is in screen coordinates. The difference may be negative when it opens to the
        // left or above.
        const QPoint at = menu->pos() - window.mapToGlobal(QPoint(0, 0));
        // At a device pixel ratio of 1, a window of 400 x 300 with a menu of 120 x 80 at (350,
        // 280) gives a picture of 470 x 360.
        const QRect whole = QRect(QPoint(), back.size()).united(QRect(at, front.size()));
        QImage picture(whole.size() * back.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(back.devicePixelRatio());
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        // Moves both parts so that the united rectangle begins at 0, 0: with the menu at x -20,
        // the window is drawn at x 20 and the menu at 0.
        painter.drawPixmap(-whole.topLeft(), back);
        painter.drawPixmap(at - whole.topLeft(), front);
        painter.end();
        if (!picture.save(folder + QLatin1Char('/') + name + suffix))
            ADD_FAILURE() << "could not write the screenshot " << name.toStdString();
        // Closed and its events handled before the next round, which opens the menu anew. The menu
        // is not deleted here.
        menu->close();
        for (int round = 0; round < 3; ++round) QApplication::processEvents();
    }
    QApplication::setPalette(original);
}

}  // namespace quenmar::test
