#pragma once

// Extension runs that pass every call on to real ones (the runner over the fake engine) and tell the test
// when a streamed run has ended: its completion has run, so its engine is gone and reaped. The hook runs on
// the thread that completes the run.

#include "app/engine/ExtensionRuns.h"

#include <functional>
#include <memory>

namespace quenmar::testing {

class WatchedExtensionRuns final : public ExtensionRuns {
public:
    explicit WatchedExtensionRuns(std::shared_ptr<ExtensionRuns> inner) : inner_(std::move(inner)) {}

    // Called after each streamed run's completion.
    std::function<void()> onStreamedRunEnded;

    void runExtension(const QStringList& arguments, std::optional<QByteArray> input,
                      ConnectionSecrets secrets, bool keepOutputOnFailure,
                      ExtensionCompletion completion) override {
        inner_->runExtension(arguments, std::move(input), std::move(secrets), keepOutputOnFailure,
                             std::move(completion));
    }
    void runExtensionStreaming(const QStringList& arguments, std::optional<QByteArray> input,
                               ConnectionSecrets secrets, std::function<void(const QString&)> onLine,
                               std::function<void(std::shared_ptr<RunningEngine>)> onStart,
                               ExtensionCompletion completion) override {
        inner_->runExtensionStreaming(arguments, std::move(input), std::move(secrets), std::move(onLine),
                                      std::move(onStart),
                                      [this, completion = std::move(completion)](auto result) {
                                          completion(std::move(result));
                                          if (onStreamedRunEnded) onStreamedRunEnded();
                                      });
    }
    ExtensionCompletion noteChange(const QStringList& arguments, ExtensionCompletion completion) override {
        return inner_->noteChange(arguments, std::move(completion));
    }
    QString readGeneration(const QStringList& arguments) override {
        return inner_->readGeneration(arguments);
    }
    void advanceReadEpoch() override { inner_->advanceReadEpoch(); }
    const std::shared_ptr<ConnectionSecretStoring>& connectionSecrets() const override {
        return inner_->connectionSecrets();
    }

private:
    std::shared_ptr<ExtensionRuns> inner_;
};

}  // namespace quenmar::testing
