#pragma once

// The question asked once per provider and endpoint before text may leave for an endpoint other than the
// local model server, and the settings that record the answer.

#include "app/config/AppConfiguration.h"
#include "app/ui/Dialogs.h"

namespace quenmar {

struct EndpointConsent {
    // The alert for the configuration's endpoint; its first button agrees.
    static ui::Alert alert(const AppConfiguration& configuration);
    static constexpr ui::AlertAnswer agreed = 0;
    // The configuration with consent recorded for its provider and endpoint.
    static AppConfiguration granted(const AppConfiguration& configuration);
};

}  // namespace quenmar
