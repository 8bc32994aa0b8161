#include "app/assist/core/AssistTabs.h"

#include "selection/TextMeasure.h"

namespace quenmar::AssistTabs {

namespace {

constexpr std::int64_t kTitleLength = 40;

}  // namespace

QString title(const QString& question) {
    const QString collapsed = question.simplified();
    if (collapsed.isEmpty()) return QStringLiteral("New conversation");
    if (characterCount(collapsed) <= kTitleLength) return collapsed;
    // A cut just after a word would leave a blank before the ellipsis.
    return leadingCharacters(collapsed, kTitleLength).trimmed() + QStringLiteral("…");
}

}  // namespace quenmar::AssistTabs
