/*
 * Turns a chat reply into the answer the conversation works with. Most fields the reply may lack
 * become empty values, so later code needs no test for them.
 */
#include "app/engine/AssistAnswer.h"

namespace quenmar {

QString AssistAnswer::normalizedOutcome(const std::optional<QString>& outcome) {
    // An empty optional equals no string, so the value is read only when there is one. The match
    // is exact: "Failed" gives "completed".
    if (outcome == QStringLiteral("failed") || outcome == QStringLiteral("incomplete")) return *outcome;
    return QStringLiteral("completed");
}

AssistAnswer AssistAnswer::from(const AssistChatResponsePayload& reply, const std::optional<QString>& note) {
    AssistAnswer answer;
    answer.text = reply.answer;
    answer.supporting = reply.supporting.value_or(QString());
    answer.reasoning = reply.reasoning.value_or(QString());
    answer.context = AssistContext::from(reply.status, reply.contextWindow);
    answer.turns = reply.turns;
    // The brief is passed on as it came, like the agent state below, so a missing one can still be
    // told from an empty one.
    answer.compactedBrief = reply.compactedBrief;
    answer.compactedTurnCount = reply.compactedTurnCount;
    answer.note = note;
    answer.databaseQueries = reply.databaseQueries.value_or(QList<AssistDatabaseQuery>{});
    answer.databaseReports = reply.databaseReports.value_or(QStringList{});
    answer.clarificationOptions = reply.clarificationOptions.value_or(QList<AssistClarificationOption>{});
    answer.requestOutcome = normalizedOutcome(reply.requestOutcome);
    answer.sourceReports = reply.sourceReports.value_or(QList<AssistSourceReports>{});
    answer.agentState = reply.agentState;
    answer.pendingApproval = reply.pendingApproval.value_or(QList<PendingWebApproval>{});
    answer.sourceStatus = reply.sourceStatus.value_or(QList<AssistSourceStatus>{});
    return answer;
}

}  // namespace quenmar
