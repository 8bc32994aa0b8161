#pragma once

// The default-embedding and rebuild commands as argument lists, and the readings of their answers. Pure.

#include "app/engine/ExtensionRunError.h"
#include "app/knowledge/core/KnowledgeEmbeddingForm.h"
#include "app/knowledge/core/KnowledgeEmbeddingState.h"
#include "app/knowledge/core/KnowledgeEmbeddingTestResult.h"
#include "app/knowledge/core/KnowledgeRebuildPlan.h"
#include "app/knowledge/core/KnowledgeSource.h"
#include "common/Result.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar::KnowledgeEmbeddingCommands {

// The show command's answer; an unreadable one fails with the answer itself ("The extension returned
// nothing." when empty).
Result<KnowledgeEmbeddingState, ExtensionRunError> parseState(const QString& reply);

// "knowledge", "embedding", "set", then the fields the organization has not locked (bare or behind
// "remote."), values trimmed of blanks (never of line breaks) and left out when that leaves nothing. The
// built-in model takes no service settings. The key never goes on the command line.
QStringList setArguments(const KnowledgeEmbeddingForm& form, const QStringList& locked);

// The test command's answer, read strictly; unreadable as for parseState.
Result<KnowledgeEmbeddingTestResult, ExtensionRunError> parseTest(const QString& reply);

// Whether the source is indexed with another profile than the default for new sources. Without a state,
// or with a default service whose model or revision is unknown, nothing can be rebuilt.
bool canRebuild(const KnowledgeSource& source, const std::optional<KnowledgeEmbeddingState>& state);

// "knowledge", "rebuild", name, "--embedding", "default", ["--as", copy], "--json": what a rebuild would do.
QStringList planArguments(const QString& name, const std::optional<QString>& copyAs);
// The same with "--yes" before "--json": the rebuild itself.
QStringList rebuildArguments(const QString& name, const std::optional<QString>& copyAs);
QStringList rollbackArguments(const QString& name);
QStringList finishArguments(const QString& name);

// The plan answer. No plan only for an empty answer or an object whose "plan" is missing or null (the
// source already uses the profile); any other answer that is not a readable plan fails with the answer.
Result<std::optional<KnowledgeRebuildPlan>, ExtensionRunError> parsePlan(const QString& reply);

}  // namespace quenmar::KnowledgeEmbeddingCommands
