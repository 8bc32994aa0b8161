#pragma once

// What a screen reader is told about the settings window beyond what Qt says by itself: the window is a
// window (a frame), not a plain panel, and a combo box is named by its label (its accessible name, or the
// label whose buddy it is), as every other field is, with its current item as its value. Qt names combo
// boxes on this desktop by their current item, so a reader would announce "Ollama" instead of "AI
// provider". A box without any label keeps Qt's name.

namespace quenmar {

// Installs the interfaces once for the application; later calls do nothing.
void installSettingsAccessibility();

}  // namespace quenmar
