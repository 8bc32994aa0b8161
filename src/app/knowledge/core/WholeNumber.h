#pragma once

// Rounding a measured value to a whole number for display.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace quenmar {

// The whole number nearest to `value`, halves away from zero (2.5 gives 3, -2.5 gives -3); nothing when
// the value is not finite or its rounding lies outside the signed 64-bit range, so that callers can show
// a fallback instead of an overflowed number.
std::optional<qint64> roundedHalfAwayFromZero(double value);

// A share from 0 to 1 (absent counts as 0) as a whole percentage in plain digits ("87" for 0.874), or
// "?" when it cannot be one.
QString percentDigits(std::optional<double> share);

}  // namespace quenmar
