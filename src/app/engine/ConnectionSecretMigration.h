#pragma once

// Moves the connection secrets that the engine still keeps in its own store into the connection-secret
// store, then tells the engine to forget the ones that moved. Runs once per application run, from the
// first successful catalogue reload; swallows every failure and reports nothing.

#include "app/engine/ExtensionRuns.h"

#include <functional>
#include <memory>

namespace quenmar {

struct ConnectionSecretMigration {
    // Returns at once; `done` is called once, on a background thread, when the migration has finished.
    static void run(const std::shared_ptr<ExtensionRuns>& runner, std::function<void()> done = {});
};

}  // namespace quenmar
