#pragma once

// Rules of the Assist tabs that other areas share.

#include <QString>

namespace quenmar::AssistTabs {

// The title of a tab asked `question`: white-space runs made single spaces (and none at the ends), more
// than 40 characters cut to 40 followed by "…"; an empty question gives "New conversation". Characters are
// what a reader sees as one (grapheme clusters), so no accent or emoji is cut in half.
QString title(const QString& question);

}  // namespace quenmar::AssistTabs
