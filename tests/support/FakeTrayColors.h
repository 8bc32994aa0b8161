#pragma once

// A tray host's colours as the test sets them. Starts without colours, as a tray that publishes none.

#include "platform/TrayColors.h"

namespace quenmar::test {

class FakeTrayColors final : public platform::TrayColors {
    Q_OBJECT

public:
    using TrayColors::TrayColors;

    std::optional<QColor> foreground() const override { return foreground_; }
    // What the tray shows around any icon.
    std::optional<QColor> backgroundAround(const QRect&) const override { return background_; }

    // Emits `changed()` when the colour differs from before, as the tray host's property change would.
    void set(std::optional<QColor> foreground);
    // The panel as the screen shows it now. Announces nothing: a tray that docks an icon or draws itself
    // again says so to no one.
    void setBackground(std::optional<QColor> background);
    // Another tray host takes over: announced whatever its colours, as a new manager of the tray is.
    void replaceHost();

private:
    std::optional<QColor> foreground_;
    std::optional<QColor> background_;
};

}  // namespace quenmar::test
