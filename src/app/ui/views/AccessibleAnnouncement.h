#pragma once

// Results told to screen readers while the focus stays where the user works.
//
// The desktop's reader speaks a name change only on the object that has the focus, so a status line that
// merely changes its text is never heard. What it does speak unasked is a notification that shows (the
// accessibility bridge turns an ObjectShow event into "state-changed:showing"). So every status line
// (ui::StatusLine and the lines built on it) is exposed as a notification, and a new result on a shown
// line is announced by telling that it shows again, once per new text; the same text set again, or an
// emptied line, tells nothing.
//
//   ui::announceResult(*status_);   // after the line got a new, non-empty text

class QLabel;
class QString;
class QWidget;

namespace quenmar::ui {

// Exposes status lines as notifications; installed once, needs the QApplication. Status lines install it
// as they are made, before the first question about them.
void useAnnouncedStatusRole();

// Announces the result a status line now shows, when the line is on screen and not empty.
void announceResult(QWidget& line);

// Reports that `line` now shows another text. For views whose text change Qt does not report.
void announceChange(QWidget& line);

// Sets the label's text; a text that differs from the one shown is told to readers once (an unchanged
// one is not set again).
void setAnnouncedText(QLabel& label, const QString& text);

}  // namespace quenmar::ui
