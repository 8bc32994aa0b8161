/*
 * Stores the new scheme and accent before emitting, so slots read the new pair.
 */
#include "support/FakeAppearance.h"

namespace quenmar::test {

void FakeAppearance::set(platform::ColorScheme scheme, std::optional<QColor> accent) {
    if (scheme == scheme_ && accent == accent_) return;
    scheme_ = scheme;
    accent_ = accent;
    emit changed();
}

}  // namespace quenmar::test
