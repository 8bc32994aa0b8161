#pragma once

// Times of saved conversations as the engine writes them: internet date-times (RFC 3339), with or without
// fractional seconds, always with a zone ("2024-05-01T10:00:00Z", "2024-05-01T12:00:00.123+02:00").

#include <QDateTime>
#include <QString>

#include <optional>

namespace quenmar {

// The moment, in UTC (to the millisecond; further digits are cut); none for any other text.
std::optional<QDateTime> parseInternetDateTime(const QString& text);

}  // namespace quenmar
