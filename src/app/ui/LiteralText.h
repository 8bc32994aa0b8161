#pragma once

// Text from outside (the engine, a server, a file) shown exactly as written. Qt shows a tool tip as rich
// text when it merely looks like HTML, and a rich tool tip loads the images it names: `<img src=…/fifo>`
// blocks the whole application in an open() on hover. Every tool tip that may hold such text goes
// through here; labels holding it are set to Qt::PlainText; titles of menus, tabs and buttons made of it go
// through here too, where "&" would mark a shortcut letter. tests/texts/literal_text.py holds the sources to
// that.

#include <QString>

namespace quenmar::ui {

// `text` as a tool tip that shows it literally: unchanged when Qt would show it as plain text anyway,
// else escaped into rich text whose shown text is `text`, line breaks kept (runs of spaces shown as one).
QString literalToolTip(const QString& text);

// `text` as a menu item's title that shows it literally: "&" doubled (no mnemonic), a tab or line break (a
// tab starts the shortcut column) as a space, and direction marks and embeddings left out, so that a title
// built from outside text cannot turn its own words around.
QString literalMenuText(const QString& text);

// `text` as the title of a button, a check box or a radio button that shows it literally: the rules of a
// menu item's title, since "&" marks a button's shortcut letter the same way ("R&D" would show as "RD" and
// answer Alt+D), and a line break would make the button grow a line.
QString literalButtonText(const QString& text);

// At most `limit` UTF-16 units of `text`, cut before a split surrogate pair and ended by "…" when cut.
QString excerpt(const QString& text, qsizetype limit);

}  // namespace quenmar::ui
