#pragma once

// The texts and name rules of the files added to an Assist conversation (the note made of the files
// themselves and the names taken by the selection are in app/assist/AssistFileRecords.h).

#include <QString>
#include <QStringList>

namespace quenmar::AssistFiles {

// 1 plus the number of line feeds: an empty text has 1 line.
qsizetype lineCount(const QString& text);
// "1 line", else the count with English digit grouping and " lines".
QString linesText(qsizetype count);
// Whole kilobytes (at least 1) below 1 MiB, else megabytes to one decimal, halves away from zero.
QString sizeText(qint64 bytes);
// The wanted name with line ends made blanks, numbered " (2)", " (3)"… when already taken.
QString uniqueName(const QString& name, const QStringList& taken);
// The question asked before files may join a conversation that reads systems.
QString detachQuestion(const QStringList& names);

}  // namespace quenmar::AssistFiles
