#pragma once

// Reads the engine's extension catalogue: one run of the engine command "extensions".

#include "app/engine/ExtensionRunError.h"
#include "app/engine/ExtensionRuns.h"
#include "app/extensions/core/ExtensionCatalogState.h"
#include "common/Result.h"

#include <functional>

namespace quenmar {

struct ExtensionCatalog {
    using Completion = std::function<void(Result<ExtensionCatalogState, ExtensionRunError>)>;

    // A run failure is passed on as the gateway reports it; a reply that does not decode fails with
    // ExtensionFailure::failed carrying the reply itself, or "The engine listed no extensions." when
    // it is empty. Simultaneous reads share one engine run. The completion comes on a background thread.
    static void state(ExtensionRuns& runs, Completion completion);

    // Bounds on what one read keeps: a longer reply is refused unread, entries past the first of each
    // command word or past the maximum are dropped, a reply that is not a catalogue is cut to a message.
    static constexpr qsizetype kMaximumReplyCharacters = 1024 * 1024;
    static constexpr qsizetype kMaximumEntries = 64;
    static constexpr qsizetype kMaximumMessageCharacters = 300;

    // The decoding step alone.
    static Result<ExtensionCatalogState, ExtensionRunError> decode(const QString& output);
};

}  // namespace quenmar
