#pragma once

// The one rule for the name of a knowledge source, shared by the pane and the website and Confluence
// forms: an ASCII letter or digit, then ASCII letters, digits, ".", "_" or "-", over the whole text (a
// final line break does not pass).

#include <QString>

namespace quenmar::KnowledgeSourceName {

bool isValid(const QString& name);

// What a refused name is told.
QString rule();

}  // namespace quenmar::KnowledgeSourceName
