#pragma once

// The runner that carries one conversation's requests, as the conversation uses it: its requests and Stop,
// and its settings copy. Both point at the same runner.

#include "app/engine/ChatRuns.h"
#include "app/engine/EngineSettings.h"

#include <memory>

namespace quenmar {

struct ConversationRunner {
    std::shared_ptr<ChatRuns> runs;
    std::shared_ptr<EngineSettings> settings;

    explicit operator bool() const { return static_cast<bool>(runs); }

    // Both faces of one runner that implements them.
    template <class Runner>
    static ConversationRunner of(const std::shared_ptr<Runner>& runner) {
        return {runner, runner};
    }
};

}  // namespace quenmar
