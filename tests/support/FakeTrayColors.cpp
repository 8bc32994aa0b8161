/*
 * Holds two optional colours for a test and emits changed() only for a differing foreground or a
 * replaced host.
 */
#include "support/FakeTrayColors.h"

namespace quenmar::test {

void FakeTrayColors::set(std::optional<QColor> foreground) {
    if (foreground == foreground_) return;
    foreground_ = foreground;
    emit changed();
}

void FakeTrayColors::setBackground(std::optional<QColor> background) {
    background_ = background;
}

void FakeTrayColors::replaceHost() {
    emit changed();
}

}  // namespace quenmar::test
