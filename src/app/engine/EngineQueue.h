#pragma once

// The background queue of engine requests. Each request holds a thread while its process runs, so the
// queue has its own pool, wide enough for many simultaneous runs, apart from Qt's global pool.

#include <functional>

namespace quenmar {

struct EngineQueue {
    static void run(std::function<void()> work);
};

}  // namespace quenmar
