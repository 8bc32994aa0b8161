#pragma once

// The "knowledge" engine commands that read sources, and the streamed load every change of a source's
// contents runs through. Each call is one engine run through the gateway; nothing is kept between calls.
//
// Completions, progress and start handlers are called once each on the gateway's background thread (or at
// once on the caller's thread when the gateway answers without running); callers on the main thread move
// back with deliverOn. No command here hands the gateway secrets of its own: the stored connection secrets
// reach the engine through the environment the gateway builds.

#include "app/engine/ExtensionReply.h"
#include "app/engine/ExtensionRunError.h"
#include "app/engine/ExtensionRuns.h"
#include "app/engine/RunningEngine.h"
#include "app/knowledge/core/KnowledgeExtensionResponses.h"
#include "app/knowledge/core/KnowledgeProgress.h"
#include "app/knowledge/core/KnowledgeSource.h"
#include "app/knowledge/core/KnowledgeStatus.h"
#include "app/knowledge/core/KnowledgeTestResult.h"
#include "common/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quenmar::KnowledgeExtension {

template <class T>
using Completion = std::function<void(Result<T, ExtensionRunError>)>;

// "knowledge", "list", "--json": the sources in the engine's order. Overlapping calls on one runner share
// one engine process.
void sources(const std::shared_ptr<ExtensionRuns>& runner, Completion<QList<KnowledgeSource>> completion);

// "knowledge", "status", "--json": the status of every source, in the engine's order.
void statuses(const std::shared_ptr<ExtensionRuns>& runner, Completion<QList<KnowledgeStatus>> completion);

// "knowledge", "status", <name>, "--json": the first status the engine gives, or none when it lists none.
void status(const QString& name, const std::shared_ptr<ExtensionRuns>& runner,
            Completion<std::optional<KnowledgeStatus>> completion);

// "knowledge", "test", <name>, "--json". A failing test still prints its checks and exits non-zero; that
// reply counts as the result.
void test(const QString& name, const std::shared_ptr<ExtensionRuns>& runner,
          Completion<KnowledgeTestResult> completion);

// Runs a streamed load. Only the output lines that are progress records reach onProgress, in order and
// all before the completion, which gets the last line that was no progress line. onStart receives the
// started engine, which the caller terminates to stop the load (the completion then reports the failure).
void load(const QStringList& arguments, const std::shared_ptr<ExtensionRuns>& runner,
          std::function<void(const KnowledgeProgress&)> onProgress,
          std::function<void(std::shared_ptr<RunningEngine>)> onStart, Completion<QString> completion);

// One single-shot engine run with no secrets of its own; the reply as the gateway hands it over.
void run(const QStringList& arguments, std::optional<QByteArray> input, bool keepOutputOnFailure,
         const std::shared_ptr<ExtensionRuns>& runner, Completion<QString> completion);

// The gateway's rule, under the name the Assist commands still use.
using quenmar::undecodableReply;

}  // namespace quenmar::KnowledgeExtension
