#pragma once

// The test of a Confluence source with the sign-in kept for it: the engine signs in to the wiki with the
// source's saved settings and kept sign-in, checks that the saved spaces and page trees are still visible,
// and answers with one "test" line. Nothing typed is sent and nothing is kept.

#include "app/knowledge/core/KnowledgeConfluenceInfo.h"
#include "app/knowledge/core/KnowledgeExtension.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quenmar::KnowledgeExtension {

// "knowledge", "confluence", "test", <source>, "--password-handed" (for a source that signs in with a
// password, by `info`) or "--token-handed", "--json". Completes with the answer's report lines, with the
// runner's error unchanged, or with the engine's whole output (or "The engine returned nothing.") when it
// holds no answer. The completion comes on the runner's thread.
void testWiki(const QString& source, const std::optional<KnowledgeConfluenceInfo>& info,
              const std::shared_ptr<ExtensionRuns>& runner, Completion<QStringList> completion);

}  // namespace quenmar::KnowledgeExtension
