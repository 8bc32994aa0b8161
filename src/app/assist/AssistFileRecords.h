#pragma once

// The rules of added files that need the records above the engine: the transcript note made of the files
// and the names the engine already gives the captured selection.

#include "app/engine/AssistAddedFile.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quenmar::AssistFiles {

// The transcript note for files just added (at least one).
QString addedNote(const QList<AssistAddedFile>& files);
// The names by which the engine knows the captured selection, so that no added file takes one of them.
QStringList engineNames(const QString& selection);

}  // namespace quenmar::AssistFiles
