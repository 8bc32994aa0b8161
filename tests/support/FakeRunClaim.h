#pragma once

// The one-request rule of a fake runner: a request claims it until the test ends that request; meanwhile
// another is refused at once, on the caller's thread, with alreadyRunning, as the real runner does.
// cancel() is only counted: the test decides how the held request ends (failHeld with cancelled, or an
// answer that came first).

#include "app/engine/RewriteRunnerError.h"
#include "common/Result.h"

#include <functional>
#include <utility>

namespace quenmar::testing {

class FakeRunClaim {
public:
    // Set by a test to stand for a request the fake knows nothing of (another caller's).
    bool busyElsewhere = false;
    int cancels = 0;

    bool isRunning() const { return busyElsewhere || static_cast<bool>(failHeld_); }

    // Claims the runner for a request with this completion; when it is running, refuses at once.
    template <typename T>
    bool claim(const std::function<void(Result<T, RewriteRunnerError>)>& completion) {
        if (isRunning()) {
            completion(RewriteRunnerError::alreadyRunning());
            return false;
        }
        failHeld_ = [completion](RewriteRunnerError error) { completion(std::move(error)); };
        return true;
    }

    // Ends the held request with its value; the runner is free before the completion runs.
    template <typename T>
    void succeed(const std::function<void(Result<T, RewriteRunnerError>)>& completion, T value) {
        failHeld_ = nullptr;
        completion(std::move(value));
    }

    // Ends the held request, whatever its kind, with an error (cancelled after a Stop, for example).
    void failHeld(RewriteRunnerError error) {
        const auto held = std::exchange(failHeld_, nullptr);
        if (held) held(std::move(error));
    }

private:
    std::function<void(RewriteRunnerError)> failHeld_;
};

}  // namespace quenmar::testing
