/*
 * Compares the units first and normalizes both texts to NFC only when they differ.
 */
#include "selection/TextMeasure.h"

namespace quenmar {

bool canonicallyEqual(const QString& a, const QString& b) {
    if (a == b) return true;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

}  // namespace quenmar
