// The ledger of running requests, the count of requests outside the conversations, and the one admission
// rule built on them.

#include "app/assist/AssistConversations.h"
#include "app/assist/core/AssistTabs.h"

#include <QTimer>

#include <algorithm>

namespace quenmar {

namespace {

constexpr int kLowestLimit = 1;
constexpr int kHighestLimit = 4;

}  // namespace

int AssistConversations::limit() const {
    return std::clamp(parallelLimit ? parallelLimit() : kLowestLimit, kLowestLimit, kHighestLimit);
}

int AssistConversations::outsideForReasons() const {
    return parallelLimit && parallelLimit() >= 2 ? outsideRunning : 0;
}

std::vector<std::shared_ptr<AssistConversation>> AssistConversations::everyWindowOwner() const {
    std::vector<std::shared_ptr<AssistConversation>> owners = all;
    owners.insert(owners.end(), standaloneWindows.begin(), standaloneWindows.end());
    return owners;
}

AssistStartCheck AssistConversations::startCheck(const AssistConversation* conversation, int outside) const {
    std::vector<const RunningRequest*> others;
    for (const RunningRequest& entry : running) {
        const auto held = entry.conversation.lock();
        if (held && held.get() != conversation) others.push_back(&entry);
    }
    const int total = outside + static_cast<int>(others.size());
    if (total >= limit()) {
        if (!parallelLimit || parallelLimit() < 2) return AssistStartCheck::busy();
        return AssistStartCheck::blocked(AssistTabs::blockedSendNotice(total, limit()));
    }
    if (!conversation || !conversation->session) return AssistStartCheck::mayStart();
    QStringList busy;
    for (const AssistSource& system : conversation->session->sources) {
        const bool read = std::any_of(others.cbegin(), others.cend(), [&](const RunningRequest* entry) {
            return entry->systems.contains(system);
        });
        if (read && !busy.contains(system.name)) busy << system.name;
    }
    if (busy.isEmpty()) return AssistStartCheck::mayStart();
    return AssistStartCheck::blocked(QStringLiteral("Another tab is asking ") +
                                     busy.join(QStringLiteral(", ")) +
                                     QStringLiteral(". Wait for it to finish, or stop it there."));
}

void AssistConversations::recomputeReasons() {
    const int outside = outsideForReasons();
    for (const auto& conversation : everyWindowOwner())
        conversation->controller().setSendBlockedReason(startCheck(conversation.get(), outside).reason());
}

void AssistConversations::refreshBusy(bool onlyChanges) {
    const int outside = outsideForReasons();
    for (const auto& conversation : everyWindowOwner()) {
        const std::optional<QString> reason = startCheck(conversation.get(), outside).reason();
        AssistWindowController& controller = conversation->controller();
        if (onlyChanges && controller.sendBlockedReason() == reason) continue;
        controller.setSendBlockedReason(reason);
    }
}

void AssistConversations::requestStarted(AssistConversation& conversation) {
    std::erase_if(running, [&](const RunningRequest& entry) {
        const auto held = entry.conversation.lock();
        return !held || held.get() == &conversation;
    });
    running.push_back({conversation.weak_from_this(),
                       conversation.session ? conversation.session->sources : QList<AssistSource>{}});
    recomputeReasons();
}

void AssistConversations::requestEnded(AssistConversation* conversation) {
    // Without a conversation only the entries of conversations that are gone end: the others still run.
    std::erase_if(running, [&](const RunningRequest& entry) {
        const auto held = entry.conversation.lock();
        return !held || held.get() == conversation;
    });
    recomputeReasons();
}

void AssistConversations::outsideStarted() {
    ++outsideRunning;
    recomputeReasons();
}

void AssistConversations::outsideEnded() {
    outsideRunning = std::max(outsideRunning - 1, 0);
    recomputeReasons();
}

bool AssistConversations::anythingRunning() const {
    return outsideRunning > 0 ||
           std::any_of(running.cbegin(), running.cend(),
                       [](const RunningRequest& entry) { return !entry.conversation.expired(); });
}

bool AssistConversations::isRunning(const AssistConversation& conversation) const {
    return std::any_of(running.cbegin(), running.cend(), [&](const RunningRequest& entry) {
        return entry.conversation.lock().get() == &conversation;
    });
}

void AssistConversations::limitMayHaveChanged() {
    const int now = limit();
    if (now == lastLimit) return;
    lastLimit = now;
    recomputeReasons();
}

void AssistConversations::updateConfiguration(const AppConfiguration& configuration) {
    for (const auto& conversation : everyWindowOwner()) {
        if (conversation->ownRunner.settings)
            conversation->ownRunner.settings->setConfiguration(configuration);
    }
    // The model chip shows the model the next question uses: read once the new settings are in force
    // (the delegate takes them after telling the runners).
    QTimer::singleShot(0, this, [this] {
        for (const auto& conversation : everyWindowOwner()) conversation->refreshChips();
    });
}

}  // namespace quenmar
