#pragma once

// The texts of the files added to an Assist conversation.

#include <QString>
#include <QStringList>

namespace quenmar::AssistFiles {

// The question asked before files may join a conversation that reads systems.
QString detachQuestion(const QStringList& names);

}  // namespace quenmar::AssistFiles
