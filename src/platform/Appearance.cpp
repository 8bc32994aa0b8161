#include "platform/Appearance.h"

#include <QPalette>

namespace quenmar::platform {

ColorScheme colorSchemeOf(const QPalette& palette) {
    // Comparing with the text keeps themes that use a mid-grey window the right way round.
    const int window = palette.color(QPalette::Active, QPalette::Window).lightness();
    const int text = palette.color(QPalette::Active, QPalette::WindowText).lightness();
    return window < text ? ColorScheme::dark : ColorScheme::light;
}

}  // namespace quenmar::platform
