#pragma once

// The result of one chat run, as the conversation works with it.

#include "app/engine/AssistChatResponsePayload.h"
#include "app/engine/AssistContext.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct AssistAnswer {
    QString text;
    QString supporting;
    QString reasoning;
    AssistContext context;
    QList<AssistTurn> turns;
    std::optional<QString> compactedBrief;
    qint64 compactedTurnCount = 0;
    std::optional<QString> note;  // the evidence note
    QList<AssistDatabaseQuery> databaseQueries;
    QStringList databaseReports;
    QList<AssistClarificationOption> clarificationOptions;
    QString requestOutcome;  // "completed", "incomplete" or "failed"
    QList<AssistSourceReports> sourceReports;
    std::optional<QString> agentState;
    QList<PendingWebApproval> pendingApproval;
    QList<AssistSourceStatus> sourceStatus;

    // `note` is the evidence note the runner made from the reply's evidence.
    static AssistAnswer from(const AssistChatResponsePayload& reply, const std::optional<QString>& note);

    // "failed" and "incomplete" are kept; every other word, and none, reads as "completed".
    static QString normalizedOutcome(const std::optional<QString>& outcome);
};

}  // namespace quenmar
