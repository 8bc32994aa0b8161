#pragma once

// A runner's copy of the settings, as the settings application and the controllers that read a setting of
// the main runner see it. RewriteRunner implements it; tests use a fake.

#include "app/config/AppConfiguration.h"

namespace quenmar {

class EngineSettings {
public:
    virtual ~EngineSettings() = default;

    virtual AppConfiguration configuration() const = 0;
    // Replaces the copy; requests that start later use it.
    virtual void setConfiguration(AppConfiguration configuration) = 0;
};

}  // namespace quenmar
