#pragma once

// The widget of each settings control: made by the control's kind (named after the control), showing a
// control's record, and reporting what the user does with it. Texts the controller sets are never reported
// back; only the user's own changes are.

#include "app/settings/SettingsControl.h"
#include "app/settings/SettingsWindowView.h"

#include <QPalette>

#include <functional>

class QWidget;

namespace quenmar::SettingsControlWidgets {

// The events to report to, read at the time of each report (none: nothing is reported).
using EventsSource = std::function<SettingsWindowEvents*()>;

// Rows have no widget of their own: null for them.
QWidget* make(SettingsControl control, const EventsSource& events);
void apply(QWidget* widget, SettingsControl control, const SettingsControlState& state);

// Paints the widget's text in the tone, over `palette` (the window's); plain leaves it to the palette.
void applyTone(QWidget* widget, ui::Tone tone, const QPalette& palette);

}  // namespace quenmar::SettingsControlWidgets
