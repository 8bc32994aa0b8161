/*
 * Gathers the answers for a list of web steps and builds one report when the last is in. The
 * constructor settles the steps, decide() files answers by approval id, and isComplete() merely
 * compares the two sizes. That comparison relies on unique ids in `items` and on no foreign id
 * entering `decisions`.
 */
#include "app/assistwindow/core/AssistWebApproval.h"

#include <QSet>

#include <algorithm>

namespace quenmar {

AssistWebApproval::AssistWebApproval(const QList<PendingWebApproval>& pending) {
    QSet<QString> seen;
    for (const PendingWebApproval& item : pending) {
        if (seen.contains(item.approvalId)) continue;
        seen.insert(item.approvalId);
        items.append(item);
    }
}

AssistWebApproval::Outcome AssistWebApproval::decide(const std::optional<QString>& id, bool approved,
                                                     bool all) {
    if (!id || decisions.contains(*id)) return {};
    const bool known = std::any_of(items.cbegin(), items.cend(),
                                   [&](const PendingWebApproval& item) { return item.approvalId == *id; });
    if (!known) return {};

    Outcome outcome;
    if (all) {
        for (const PendingWebApproval& item : items) {
            // Earlier answers stand: with steps a, b and c, and a already skipped, a press for all
            // on b decides b and c.
            if (!decisions.contains(item.approvalId)) outcome.decided.append(item.approvalId);
        }
        allowedAll = true;
    } else {
        outcome.decided.append(*id);
    }
    outcome.resultText = approved && all ? QStringLiteral("Allowed (all)")
                         : approved      ? QStringLiteral("Allowed")
                                         : QStringLiteral("Skipped");
    for (const QString& decided : outcome.decided) decisions.insert(decided, approved);

    if (isComplete()) {
        QList<WebApprovalDecision> report;
        // Walks the list, not the hash, because a QHash has no dependable order.
        for (const PendingWebApproval& item : items) {
            WebApprovalDecision decision{item.approvalId, decisions.value(item.approvalId), std::nullopt};
            if (allowedAll) decision.all = true;
            report.append(decision);
        }
        outcome.report = report;
    }
    return outcome;
}

}  // namespace quenmar
