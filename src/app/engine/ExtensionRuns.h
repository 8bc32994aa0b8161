#pragma once

// What the extension and knowledge panes, the catalogue and the secret migration need of the engine: one
// engine command with its whole output, or with every line as it comes, and the generations that keep
// reads from joining across a change. RewriteRunner implements it; tests use a fake.
//
// Runs never wait for a single-shot request and are never refused. Completions and line handlers come on
// a background thread; callers move to the main thread.

#include "app/engine/EngineEnvironment.h"
#include "app/engine/ExtensionRunError.h"
#include "common/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

class ConnectionSecretStoring;
class RunningEngine;

class ExtensionRuns {
public:
    using ExtensionCompletion = std::function<void(Result<QString, ExtensionRunError>)>;

    virtual ~ExtensionRuns() = default;

    // Runs one engine command and completes with its trimmed standard output. Identical metadata-only
    // reads without input or secrets that are in flight together share one engine process. Nobody can
    // stop such a run, so it is bounded in time.
    virtual void runExtension(const QStringList& arguments, std::optional<QByteArray> input,
                              ConnectionSecrets secrets, bool keepOutputOnFailure,
                              ExtensionCompletion completion) = 0;

    // Like runExtension, and also hands every output line to onLine while the engine works. onStart
    // receives the started engine so that the caller can stop it. Completes with the last result line.
    virtual void runExtensionStreaming(const QStringList& arguments, std::optional<QByteArray> input,
                                       ConnectionSecrets secrets,
                                       std::function<void(const QString& line)> onLine,
                                       std::function<void(std::shared_ptr<RunningEngine>)> onStart,
                                       ExtensionCompletion completion) = 0;

    // For a change command: advances its system's generation now and returns a completion that advances
    // it again before calling the given one. Otherwise returns the completion unchanged.
    virtual ExtensionCompletion noteChange(const QStringList& arguments, ExtensionCompletion completion) = 0;

    // The read generation of an argument list: "<epoch>.<generation>".
    virtual QString readGeneration(const QStringList& arguments) = 0;

    // Separates every read before a settings change from every read after it.
    virtual void advanceReadEpoch() = 0;

    // The store of connection secrets, where the panes save and remove a connection's secrets after the
    // engine accepted the change. May be null.
    virtual const std::shared_ptr<ConnectionSecretStoring>& connectionSecrets() const = 0;
};

}  // namespace quenmar
