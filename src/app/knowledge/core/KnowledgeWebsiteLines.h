#pragma once

// The line splitter of one streamed website run, fed on the engine's thread: a line whose "type" is
// "preview" or "result" is kept as the run's final line, every other line may be a progress line.

#include "app/engine/ProgressMarker.h"
#include "app/knowledge/core/KnowledgeRunLines.h"
#include "app/knowledge/core/KnowledgeWebsiteProgress.h"

#include <QString>

#include <optional>

namespace quenmar {

class KnowledgeWebsiteLines final : public KnowledgeRunLines {
public:
    // The least read of every line: its "type".
    using Marker = ProgressMarker;

    // Files one output line: a final line is kept (nothing is returned); any other line gives its
    // progress record when it is one.
    std::optional<KnowledgeWebsiteProgress> take(const QString& line);
};

}  // namespace quenmar
