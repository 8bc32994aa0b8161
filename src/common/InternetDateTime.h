#pragma once

// Times as the engine writes them: internet date-times (RFC 3339), "YYYY-MM-DDTHH:MM:SS", optional
// fractional seconds, then "Z" or an offset "+HH:MM"/"-HH:MM" ("2024-05-01T10:00:00Z",
// "2024-05-01T12:00:00.123+02:00"). The "T" and "Z" may be lower case, as the format allows; anything else
// (no zone, no time, other separators, a trailing line break) has no moment.

#include <QDateTime>
#include <QString>

#include <optional>

namespace quenmar {

// The moment, in UTC (to the millisecond; further digits are cut); none for any other text.
std::optional<QDateTime> parseInternetDateTime(const QString& text);

}  // namespace quenmar
