#pragma once

// Standard input of "assist-chat": the whole state the engine needs to answer one question of a
// conversation. Values that are absent are left out of the JSON, never written as null.

#include "app/assist/core/AnswerDetail.h"
#include "app/conversations/core/AssistRequestRecord.h"
#include "app/conversations/core/AssistSource.h"
#include "app/engine/AssistAddedFile.h"
#include "app/engine/AssistSession.h"
#include "app/engine/AssistSourceReports.h"
#include "app/engine/AssistTurn.h"
#include "app/engine/WebApprovalDecision.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct AssistChatRequestPayload {
    QString selectedText;
    QString openingAnswer;
    QList<AssistTurn> turns;
    std::optional<QString> compactedBrief;
    qint64 compactedTurnCount = 0;
    QString question;
    std::optional<AssistSource> source;  // the last attached source
    QStringList databaseReports;
    std::optional<QList<AssistSource>> sources;               // only with two or more attached
    std::optional<QList<AssistSourceReports>> sourceReports;  // only with two or more attached
    std::optional<QStringList> knowledge;
    QList<AssistRequestRecord> requestHistory;
    std::optional<QString> requestID;      // the newest pending request
    std::optional<QString> logSessionKey;  // only while an "es" source is attached
    bool showReasoning = false;
    bool progress = false;
    bool sourceEverUsed = false;
    std::optional<bool> webSearch;  // false when the user switched web search off; never true
    std::optional<QString> agentState;
    std::optional<QList<WebApprovalDecision>> webApprovals;
    bool webApprovalSupported = true;  // the application can ask the user to approve web searches
    std::optional<bool> streamAnswer;  // true or left out
    std::optional<QList<AssistAddedFile>> files;
    std::optional<QString> detail;  // "brief" or "detailed"; left out for normal

    // Builds the payload from the state the run was started with; the session is not changed.
    static AssistChatRequestPayload make(const AssistSession& session, const QString& question, bool progress,
                                         bool streamAnswer, AnswerDetail detail);

    QJsonObject toJson() const;
};

}  // namespace quenmar
