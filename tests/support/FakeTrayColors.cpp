#include "support/FakeTrayColors.h"

namespace quenmar::test {

void FakeTrayColors::set(std::optional<QColor> foreground) {
    if (foreground == foreground_) return;
    foreground_ = foreground;
    emit changed();
}

}  // namespace quenmar::test
