#pragma once

// A tray host's colours as the test sets them. Starts without colours, as a tray that publishes none.

#include "platform/TrayColors.h"

namespace quenmar::test {

class FakeTrayColors final : public platform::TrayColors {
    Q_OBJECT

public:
    using TrayColors::TrayColors;

    std::optional<QColor> foreground() const override { return foreground_; }

    // Emits `changed()` when the colour differs from before, as the tray host's property change would.
    void set(std::optional<QColor> foreground);

private:
    std::optional<QColor> foreground_;
};

}  // namespace quenmar::test
