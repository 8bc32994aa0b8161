#pragma once

// Text that came from the engine, a server or a file, made safe to show where Qt would otherwise guess rich
// text: a tool tip (and a QLabel in AutoText) is read as HTML whenever it looks like HTML, and an
// `<img src=…>` in it makes Qt open that path on the main thread, a FIFO blocking the whole application.

#include <QString>

namespace quenmar::ui {

// The text as a tool tip that shows it literally: unchanged when Qt would take it as plain text anyway,
// else escaped (line breaks kept, lines wrapping).
QString plainToolTip(const QString& text);

// At most `limit` UTF-16 units of `text`, cut before a split surrogate pair and ended by "…" when cut.
QString excerpt(const QString& text, qsizetype limit);

}  // namespace quenmar::ui
