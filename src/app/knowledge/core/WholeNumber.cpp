#include "app/knowledge/core/WholeNumber.h"

#include <cmath>

namespace quenmar {

std::optional<qint64> roundedHalfAwayFromZero(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double rounded = std::round(value);
    // 2^63 is exactly representable; every double below it and at or above -2^63 fits.
    constexpr double limit = 9223372036854775808.0;
    if (rounded >= limit || rounded < -limit) return std::nullopt;
    return static_cast<qint64>(rounded);
}

QString percentDigits(std::optional<double> share) {
    const std::optional<qint64> percent = roundedHalfAwayFromZero(share.value_or(0) * 100);
    return percent ? QString::number(*percent) : QStringLiteral("?");
}

}  // namespace quenmar
