#pragma once

// A started engine process as the caller of a streamed run sees it: something it can ask to stop.

namespace quenmar {

class RunningEngine {
public:
    virtual ~RunningEngine() = default;

    // Asks the engine and everything it started to stop; an engine that does not is killed a little
    // later. Safe from any thread; does nothing once the engine has ended.
    virtual void terminate() = 0;
    virtual bool isRunning() const = 0;
};

}  // namespace quenmar
