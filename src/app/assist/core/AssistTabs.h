#pragma once

// The fixed texts of the Assist tabs.

#include <QString>

namespace quenmar::AssistTabs {

// The automatic title of a tab from its first question: white space collapsed, at most 40 characters
// (grapheme clusters), a longer text cut and ended with "…"; "New conversation" when nothing is left.
QString title(const QString& question);

}  // namespace quenmar::AssistTabs
