#pragma once

// An appearance that says what the test sets. Starts light, without accent.

#include "platform/Appearance.h"

namespace quenmar::test {

class FakeAppearance final : public platform::Appearance {
    Q_OBJECT

public:
    using Appearance::Appearance;

    platform::ColorScheme colorScheme() const override { return scheme_; }
    std::optional<QColor> accentColor() const override { return accent_; }

    // Emits `changed()` when either differs from before, as the desktop would.
    void set(platform::ColorScheme scheme, std::optional<QColor> accent = std::nullopt);

private:
    platform::ColorScheme scheme_ = platform::ColorScheme::light;
    std::optional<QColor> accent_;
};

}  // namespace quenmar::test
