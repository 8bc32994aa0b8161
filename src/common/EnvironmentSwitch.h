#pragma once

// Switches read from the process environment on every use: on unless the variable is set to "0", "off",
// "false" or "no" (compared after lower-casing).

#include "common/TrimBlanks.h"

#include <QString>
#include <QtGlobal>

namespace quenmar {

enum class SwitchBlanks {
    kept,     // the value is compared as it is
    trimmed,  // spaces and tabs around the value are dropped first
};

inline bool environmentSwitchOn(const char* name, SwitchBlanks blanks) {
    if (!qEnvironmentVariableIsSet(name)) return true;
    QString value = qEnvironmentVariable(name);
    if (blanks == SwitchBlanks::trimmed) value = trimSpacesAndTabs(value);
    value = value.toLower();
    return value != QLatin1String("0") && value != QLatin1String("off") && value != QLatin1String("false") &&
           value != QLatin1String("no");
}

}  // namespace quenmar
