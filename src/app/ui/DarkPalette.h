#pragma once

// The application's own dark palette, for the Fusion style. The shell switches to it when the desktop asks
// for dark windows but the platform's palette is a light one (a desktop whose Qt theme does not follow
// its dark setting); a dark platform palette is left alone.

#include "platform/Appearance.h"

#include <QPalette>

namespace quenmar::ui {

QPalette darkPalette();

// True when the scheme is dark and `platformPalette` paints light.
bool needsDarkPalette(platform::ColorScheme scheme, const QPalette& platformPalette);

}  // namespace quenmar::ui
