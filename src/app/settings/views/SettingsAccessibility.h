#pragma once

// What a screen reader is told about the settings window beyond what Qt says by itself: the window is a
// window (a frame, ui::exposeWidgetWindowsAsWindows), and a combo box is named by its label (its accessible
// name, or the label whose buddy it is), as every other field is, with its current item as its value. Qt
// names combo boxes on this desktop by their current item, so a reader would announce "Ollama" instead of
// "AI provider". A box without any label keeps Qt's name.

class QWidget;

namespace quenmar {

// Installs the interfaces once for the application, and gives every combo box inside `window` the labelled
// one: Qt makes a box's interface at its first accessibility event, which a box sends as soon as it is
// named or filled, so boxes made before the installation would keep Qt's.
void useSettingsAccessibility(QWidget* window);

}  // namespace quenmar
