#pragma once

// The "knowledge" engine commands of the default embedding and of the rebuild cycle. Each call is one
// engine run through the gateway and completes once, on the gateway's thread, like the other commands of
// KnowledgeExtension.h; callers on the main thread move back with deliverOn.
//
// The service key never goes on the command line: a test hands a typed key to that one run's secrets, and
// a save keeps it in the connection-secret store (under "kbe/" + the credential name) only after the
// engine took the settings. Keys are used trimmed: a key pasted with a line break would be refused by the
// service, and one that trims to nothing counts as none.

#include "app/knowledge/core/KnowledgeEmbeddingForm.h"
#include "app/knowledge/core/KnowledgeEmbeddingState.h"
#include "app/knowledge/core/KnowledgeEmbeddingTestResult.h"
#include "app/knowledge/core/KnowledgeExtension.h"
#include "app/knowledge/core/KnowledgeRebuildPlan.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quenmar::KnowledgeExtension {

// The connection-secret account of the service key under a credential name.
QString embeddingKeyAccount(const QString& credential);

// "knowledge", "embedding", "show", "--json". Overlapping calls share one engine process.
void embeddingState(const std::shared_ptr<ExtensionRuns>& runner,
                    Completion<KnowledgeEmbeddingState> completion);

// Runs the set command for the fields not locked, then stores a non-blank typed key. A failing engine
// stores nothing; a failing store fails the save (the engine keeps the settings).
void saveEmbedding(const KnowledgeEmbeddingForm& form, const QStringList& locked, const QString& credential,
                   const std::shared_ptr<ExtensionRuns>& runner, Completion<void> completion);

// Whether a non-empty key is stored for the credential; a failing store counts as none. Reads the store on
// the caller's thread.
bool hasEmbeddingKey(const QString& credential, const std::shared_ptr<ExtensionRuns>& runner);

// "knowledge", "embedding", "test", "--json": the engine tests the service settings it holds, with the
// typed key (when not blank) in place of the stored one for this run. A failed test still prints its
// report; that report is the result.
void testEmbedding(const QString& typedKey, const QString& credential,
                   const std::shared_ptr<ExtensionRuns>& runner,
                   Completion<KnowledgeEmbeddingTestResult> completion);

// What a rebuild with the default profile would do; none when the source already uses it.
void rebuildPlan(const QString& name, const std::optional<QString>& copyAs,
                 const std::shared_ptr<ExtensionRuns>& runner,
                 Completion<std::optional<KnowledgeRebuildPlan>> completion);

// Puts the previous index back, or ends the rollback window; each completes with the engine's answer.
void rollbackRebuild(const QString& name, const std::shared_ptr<ExtensionRuns>& runner,
                     Completion<QString> completion);
void finishRebuild(const QString& name, const std::shared_ptr<ExtensionRuns>& runner,
                   Completion<QString> completion);

}  // namespace quenmar::KnowledgeExtension
