#pragma once

// A runner's settings copy for tests: holds the configuration and records every replacement.

#include "app/engine/EngineSettings.h"

#include <vector>

namespace quenmar::testing {

class FakeEngineSettings final : public EngineSettings {
public:
    AppConfiguration current;
    std::vector<AppConfiguration> replacements;

    AppConfiguration configuration() const override { return current; }
    void setConfiguration(AppConfiguration configuration) override {
        current = configuration;
        replacements.push_back(std::move(configuration));
    }
};

}  // namespace quenmar::testing
