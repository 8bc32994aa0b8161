#pragma once

// Lets a pane drop the result of a read that a newer read, or the pane being hidden, has superseded.
// Main thread only.

#include <cstdint>

namespace quenmar {

struct RequestGeneration {
    std::int64_t latest = 0;

    // Before starting a read: the new value is the read's token. Also invalidates every read in flight.
    std::int64_t bump() { return ++latest; }

    // A result is applied only while its token is still the newest.
    bool isCurrent(std::int64_t token) const { return token == latest; }
};

}  // namespace quenmar
