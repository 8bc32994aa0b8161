#pragma once

// Status lines that change after an action, told to screen readers as a live region would be: the line
// reports that its accessible name (its text) changed, so a reader can speak it while the focus stays
// where the user works. A plain QLabel reports a new text itself; one given an accessible name of its own
// does not, nor does a view that paints its text.
//
//   ui::setAnnouncedText(*status_, state.status);   // sets the text; told to readers once per change

class QLabel;
class QString;
class QWidget;

namespace quenmar::ui {

// Reports that `line` now shows another text. For views whose text change Qt does not report.
void announceChange(QWidget& line);

// Sets the label's text; a text that differs from the one shown is told to readers once (an unchanged
// one is not set again).
void setAnnouncedText(QLabel& label, const QString& text);

}  // namespace quenmar::ui
