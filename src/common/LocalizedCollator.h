#pragma once

// The one way lists shown to the user are put in the user's order: numbers inside names by value
// ("model-9" before "model-10"), letter case ignored.

#include <QCollator>
#include <QLocale>

namespace quenmar {

// A collator for the locale. The C locale has no collation (Qt would compare code points there, ignoring
// case and digit runs), so English stands in for it.
QCollator localizedCollator(const QLocale& locale = QLocale());

}  // namespace quenmar
