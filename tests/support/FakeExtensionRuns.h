#pragma once

// Extension runs for tests of the panes, the catalogue and the migration. Every run is recorded; a run
// whose argument list has a reply in `replies` completes at once (on the caller's thread), every other one
// is held until the test ends it with finish(). Streamed runs get their lines from emitLine() and their
// engine from start(). Generations are not modelled: noteChange is recorded and passes the completion
// on, readGeneration is the number of epoch advances followed by ".0".

#include "app/engine/ExtensionRuns.h"
#include "app/engine/RunningEngine.h"

#include <map>
#include <memory>
#include <vector>

namespace quenmar::testing {

class FakeRunningEngine final : public RunningEngine {
public:
    void terminate() override {
        ++terminations;
        running = false;
    }
    bool isRunning() const override { return running; }

    int terminations = 0;
    bool running = true;
};

class FakeExtensionRuns final : public ExtensionRuns {
public:
    struct Run {
        QStringList arguments;
        std::optional<QByteArray> input;
        ConnectionSecrets secrets;
        bool keepOutputOnFailure = false;
        bool streamed = false;
        std::function<void(const QString&)> onLine;
        std::function<void(std::shared_ptr<RunningEngine>)> onStart;
        ExtensionCompletion completion;
        bool finished = false;
    };

    std::vector<Run> runs;
    std::map<QStringList, Result<QString, ExtensionRunError>> replies;
    QList<QStringList> changes;  // argument lists given to noteChange
    int epochAdvances = 0;
    std::shared_ptr<ConnectionSecretStoring> secretStore;

    void runExtension(const QStringList& arguments, std::optional<QByteArray> input,
                      ConnectionSecrets secrets, bool keepOutputOnFailure,
                      ExtensionCompletion completion) override {
        runs.push_back({arguments,
                        std::move(input),
                        std::move(secrets),
                        keepOutputOnFailure,
                        false,
                        {},
                        {},
                        std::move(completion)});
        replyAtOnce();
    }

    void runExtensionStreaming(const QStringList& arguments, std::optional<QByteArray> input,
                               ConnectionSecrets secrets, std::function<void(const QString& line)> onLine,
                               std::function<void(std::shared_ptr<RunningEngine>)> onStart,
                               ExtensionCompletion completion) override {
        runs.push_back({arguments, std::move(input), std::move(secrets), false, true, std::move(onLine),
                        std::move(onStart), std::move(completion)});
        replyAtOnce();
    }

    ExtensionCompletion noteChange(const QStringList& arguments, ExtensionCompletion completion) override {
        changes.append(arguments);
        return completion;
    }
    QString readGeneration(const QStringList&) override {
        return QString::number(epochAdvances) + QStringLiteral(".0");
    }
    void advanceReadEpoch() override { ++epochAdvances; }
    const std::shared_ptr<ConnectionSecretStoring>& connectionSecrets() const override { return secretStore; }

    // Ends a held run.
    void finish(size_t index, Result<QString, ExtensionRunError> result) {
        Run& run = runs.at(index);
        run.finished = true;
        run.completion(std::move(result));
    }
    void emitLine(size_t index, const QString& line) {
        if (runs.at(index).onLine) runs.at(index).onLine(line);
    }
    // Hands a streamed run its engine, as the real runner does once the input is written.
    std::shared_ptr<FakeRunningEngine> start(size_t index) {
        auto engine = std::make_shared<FakeRunningEngine>();
        if (runs.at(index).onStart) runs.at(index).onStart(engine);
        return engine;
    }

private:
    void replyAtOnce() {
        const auto reply = replies.find(runs.back().arguments);
        if (reply != replies.end()) finish(runs.size() - 1, reply->second);
    }
};

}  // namespace quenmar::testing
