#pragma once

// Small lookups the "/" commands share: a catalogue entry by command word, the connection of a source
// name, and the configured knowledge sources as one awaited read.

#include "app/engine/ExtensionRuns.h"
#include "app/extensions/core/ExtensionDescription.h"
#include "app/knowledge/core/KnowledgeSource.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace quenmar {

// The first entry with exactly this command word, or none.
const ExtensionDescription* findExtension(const QList<ExtensionDescription>& catalogue,
                                          const QString& command);

// The connection of a source name: its first piece between slashes ("prod" of "prod/app"), or the whole
// name when it has none.
QString connectionOf(const QString& name);

// "knowledge", "list", "--json" through the runner, resumed on the main thread; a failed read (or no
// runner) gives the empty list.
QCoro::Task<QList<KnowledgeSource>> configuredKnowledgeSources(std::shared_ptr<ExtensionRuns> runner);

}  // namespace quenmar
