#pragma once

// Helpers for tests that wait for engine requests completing on background threads.

#include "app/engine/RewriteRunner.h"
#include "fake-engine/FakeEngine.h"
#include "support/FakePreferences.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace quenmar::test {

// Collects the values handed to a completion, from any thread.
template <typename T>
class Collected {
public:
    void add(T value) {
        std::lock_guard guard(mutex_);
        values_.push_back(std::move(value));
        changed_.notify_all();
    }
    auto handler() {
        return [this](T value) { add(std::move(value)); };
    }
    // Waits until `count` values have arrived; false after the timeout.
    bool waitFor(size_t count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::unique_lock guard(mutex_);
        return changed_.wait_for(guard, timeout, [&] { return values_.size() >= count; });
    }
    std::vector<T> values() {
        std::lock_guard guard(mutex_);
        return values_;
    }
    T first() {
        std::lock_guard guard(mutex_);
        return values_.front();
    }
    size_t size() {
        std::lock_guard guard(mutex_);
        return values_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<T> values_;
};

// A runner that starts the scripted fake engine, with its own project root.
struct FakeEngineRunner {
    FakeEngine engine;
    QTemporaryDir root;
    FakePreferences preferences;
    std::shared_ptr<RewriteRunner> runner;

    explicit FakeEngineRunner(AppConfiguration configuration = {}) {
        RewriteRunner::Dependencies dependencies;
        dependencies.location.packagedEnginePath = FakeEngine::executablePath();
        dependencies.location.projectRoot = root.path();
        dependencies.configuration = std::move(configuration);
        dependencies.preferences = &preferences;
        runner = RewriteRunner::create(std::move(dependencies));
    }
};

// The standard input of a recorded run, parsed.
inline QJsonObject inputObject(const FakeEngineRun& run) {
    return QJsonDocument::fromJson(run.input.value_or(QByteArray())).object();
}

}  // namespace quenmar::test
