/*
 * Looks at the type of each output line first, so that a final line is kept as raw text and not
 * tried as progress.
 */
#include "app/knowledge/core/KnowledgeWebsiteLines.h"

namespace quenmar {

std::optional<KnowledgeWebsiteProgress> KnowledgeWebsiteLines::take(const QString& line) {
    const std::optional<Marker> marker = decodeJsonDocument<Marker>(line.toUtf8());
    if (marker && (marker->type == QStringLiteral("preview") || marker->type == QStringLiteral("result"))) {
        keepFinal(line);
        return std::nullopt;
    }
    return KnowledgeWebsiteProgress::decode(line);
}

}  // namespace quenmar
