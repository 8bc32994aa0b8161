#pragma once

// A readable dump of styled text for golden files and failure messages: one run per line, its text
// quoted with escapes, then its attributes (only those that are set).
//
//   "Title" system-16 semibold fg:accentText ¶{before=10 after=3}
//   "\n"
//   "x = 1" mono-12 fg:label bg:quaternaryLabel@0.18

#include "app/rendering/StyledText.h"

#include <QString>

namespace quenmar::test {

QString dump(const StyledText& text);
QString dump(const TextStyle& style);

}  // namespace quenmar::test
