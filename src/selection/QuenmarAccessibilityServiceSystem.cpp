// The service over the real desktop. Kept apart so that programs and tests that hand in their own desktop do
// not need the Linux backends.
#include "selection/QuenmarAccessibilityService.h"

namespace quenmar {

QuenmarAccessibilityService::QuenmarAccessibilityService()
    : QuenmarAccessibilityService(platform::systemDesktop()) {}

}  // namespace quenmar
