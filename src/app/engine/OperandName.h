#pragma once

// The one rule for a name the engine's commands take as an operand (a knowledge source, a connection):
// an ASCII letter or digit, then ASCII letters, digits, ".", "_" or "-", over the whole text (a final line
// break does not pass), so that a name can never read as an option or split into two arguments.

#include <QString>

namespace quenmar::OperandName {

bool isValid(const QString& name);

// What a refused name is told.
QString rule();

}  // namespace quenmar::OperandName
