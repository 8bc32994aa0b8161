#pragma once

// What a window must be for people who use it by keyboard, by screen reader or with a large font:
//
//   const KeyboardWalk walk = walkByTab(window);        // Tab from control to control, once round
//   EXPECT_EQ(walk.objectNames(), (QStringList{"search", "table", "deleteButton", "openButton"}));
//   EXPECT_EQ(KeyboardWalk::objectNames(walk.unnamed), QStringList{});
//   EXPECT_EQ(clippedViews(window), QStringList{});      // every text shown whole
//
// and pictures of a window with a pop-up menu open over it.

#include <QFont>
#include <QList>
#include <QMenu>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace quenmar::test {

struct KeyboardWalk {
    // The controls the focus reached, in the order Tab reached them; each once.
    QList<QWidget*> reached;
    // Controls that act (buttons, fields, boxes, lists, and anything with a press action) that are shown and
    // enabled but that Tab never reached, neither they nor a part of them.
    QList<QWidget*> unreachable;
    // Reached controls a screen reader has no name for. A combo box needs a name of its own: without one,
    // Qt names it by the choice it shows.
    QList<QWidget*> unnamed;

    QStringList objectNames() const { return objectNames(reached); }
    // Object names, the class name for a control without one.
    static QStringList objectNames(const QList<QWidget*>& widgets);
};

// Shows and activates `window`, then presses Tab (Shift+Tab when `backwards`) at most `presses` times.
KeyboardWalk walkByTab(QWidget& window, bool backwards = false, int presses = 200);

// Whether the control does something when used: buttons, fields, boxes, lists, tab bars, sliders (not
// scroll bars), and any widget whose accessible interface offers a press, toggle or menu action.
bool actsOnInput(const QWidget& widget);

// The cycle Tab goes round, begun at its top-left control.
QList<QWidget*> fromTopLeft(QWidget& window, QList<QWidget*> cycle);

// Neighbours in the cycle (as "a before b") where the second is neither below the first nor beside it on
// its right: Tab jumps back up or leftwards there.
QStringList outOfReadingOrder(QWidget& window, const QList<QWidget*>& cycle);

// `controls` in the order the eye reads them: row by row from the top (controls side by side, whose heights
// overlap, share a row), left to right within a row.
QList<QWidget*> inVisualRows(QWidget& window, QList<QWidget*> controls);

// Whether Tab follows the rows on screen: `window` is gone round by Tab and the cycle, begun at its top-left
// control, is compared with the same controls read row by row. Empty when they agree; otherwise the two
// orders ("Tab: a, b, c" and "rows: a, c, b"), and any control that acts but Tab never reaches.
QStringList tabOrderAgainstRows(QWidget& window);

// A desktop asking for `scale` times the default text while it lives: the screens' font resolution and the
// application's font grow by `scale` (see FontResolution.h), so that ui::fontScale, the fonts given in
// points and the style's metrics follow as in the program. Windows made meanwhile take it.
class ScaledApplicationFont {
public:
    explicit ScaledApplicationFont(double scale);
    ~ScaledApplicationFont();
    ScaledApplicationFont(const ScaledApplicationFont&) = delete;
    ScaledApplicationFont& operator=(const ScaledApplicationFont&) = delete;

private:
    QFont original_;
    int originalResolution_;
};

// What a screen reader calls the control; empty when it has no name.
QString accessibleName(QWidget& widget);

// The shown views of `window` that do not get the room they ask for, each as "name: why": a button, box
// or one-line label narrower or lower than its minimum, a wrapping label lower than its text needs, or a
// view reaching out of the view that holds it (contents of scroll areas aside, which scroll).
QStringList clippedViews(QWidget& window);

// Writes <build>/screenshots/<name>-light.png and -dark.png of `window` with the menu `open` pops up over
// it (each picture is the window with the menu drawn where it opened). `open` is called once per palette
// and returns the menu it opened; the menu is closed after each picture.
void saveScreenshotsWithMenu(QWidget& window, const std::function<QMenu*()>& open, const QString& name);

}  // namespace quenmar::test
