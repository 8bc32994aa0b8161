#include "app/assist/core/AssistTabs.h"

#include <QTextBoundaryFinder>

namespace quenmar::AssistTabs {

namespace {

constexpr int kTitleLength = 40;

}  // namespace

QString title(const QString& question) {
    const QString collapsed = question.simplified();
    if (collapsed.isEmpty()) return QStringLiteral("New conversation");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, collapsed);
    int count = 0;
    while (graphemes.toNextBoundary() != -1) {
        if (++count == kTitleLength) {
            const qsizetype end = graphemes.position();
            if (end < collapsed.size()) return collapsed.left(end) + QStringLiteral("…");
            break;
        }
    }
    return collapsed;
}

}  // namespace quenmar::AssistTabs
