#pragma once

// The application's look follows the desktop's light or dark choice where Qt's own theme does not: a desktop
// that asks for dark windows while the platform's palette paints light gets the Fusion style with our dark
// palette; when it asks for light again (or its theme turns dark by itself) the platform's style and palette
// come back. A dark platform palette is never replaced.

namespace quenmar::platform {
class Appearance;
}

namespace quenmar::ui {

// Applies the rule now and on every change of `appearance`, for as long as it lives. Call once, after the
// QApplication exists.
void followDesktopScheme(platform::Appearance& appearance);

}  // namespace quenmar::ui
