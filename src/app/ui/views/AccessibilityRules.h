#pragma once

// What a screen reader is told about our windows beyond what Qt says by itself, one set of rules for the
// whole program: a window made of a plain widget is a window (a frame, exposeWidgetWindowsAsWindows), and a
// combo box is named by its label (its accessible name, or the label whose buddy it is), as every other
// field is, with its current item as its value. Qt names combo boxes on this desktop by their current item,
// so a reader would announce "Short" instead of "Answer length". A box without any label keeps Qt's name.
// Status lines are notifications whose new results are spoken (AccessibleAnnouncement.h). Every field's
// placeholder keeps a readable contrast whatever palette the desktop or our dark mode sets. And a label
// that names a control (its buddy) is disabled, greyed, with it, so that a box a form holds while it works
// or an administrator locks does not keep a label that reads as usable.

class QWidget;

namespace quenmar::ui {

// Installs the rules once for the process; later calls do nothing. The program calls it as it starts,
// before any window exists, so that every window is read alike whichever opened first. Needs the
// QApplication (its own rules are installed with it, and ours must be asked first).
void useAccessibilityRules();

// Installs the rules and gives every combo box inside `window` the labelled interface: Qt makes a box's
// interface at its first accessibility event, which a box sends as soon as it is named or filled, so a box
// made before the rules were installed (a window built alone, as tests do) would keep Qt's.
void applyAccessibilityRules(QWidget* window);

}  // namespace quenmar::ui
