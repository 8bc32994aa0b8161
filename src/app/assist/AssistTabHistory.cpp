#include "app/assist/AssistTabHistory.h"

#include "app/conversations/ConversationHistory.h"
#include "app/conversations/ConversationKeeper.h"

namespace quenmar {

QStringList ConversationTabHistory::rememberedTabs() const {
    return keeper_.rememberedTabs();
}

std::optional<QString> ConversationTabHistory::rememberedSelectedTab() const {
    return keeper_.rememberedSelectedTab();
}

void ConversationTabHistory::restoreTabs(const QStringList& ids, const std::optional<QString>& selecting,
                                         std::function<void()> fallback) {
    history_.restoreTabs(ids, selecting, std::move(fallback));
}

void ConversationTabHistory::bringBackTabs(const QStringList& remembered,
                                           const std::optional<QString>& selecting, bool inFront) {
    history_.bringBackTabs(remembered, selecting, inFront);
}

void ConversationTabHistory::show() {
    history_.show();
}

}  // namespace quenmar
