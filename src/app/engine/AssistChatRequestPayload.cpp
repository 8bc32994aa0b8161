/*
 * Gathers one chat request from the session and the settings of this question, then writes it as
 * JSON. make() decides what is sent: it copies the session's state, picks the request being
 * answered and sets several fields only when they depart from the ordinary case. toJson() makes no
 * such choices and only writes what make() left in the payload.
 */
#include "app/engine/AssistChatRequestPayload.h"

#include <QJsonArray>

#include <algorithm>

namespace quenmar {

AssistChatRequestPayload AssistChatRequestPayload::make(const AssistSession& session, const QString& question,
                                                        bool progress, bool streamAnswer,
                                                        AnswerDetail detail) {
    AssistChatRequestPayload payload;
    payload.selectedText = session.selectedText;
    payload.openingAnswer = session.openingAnswer;
    payload.turns = session.turnsSent();
    payload.compactedBrief = session.compactedBrief;
    payload.compactedTurnCount = session.compactedTurnCount;
    payload.question = question;
    // The newest source fills the single field, also when several are sent: with A then B, source
    // is B and sources is A, B.
    if (!session.sources.isEmpty()) payload.source = session.sources.last();
    payload.databaseReports = session.databaseReports;
    if (session.sources.size() >= 2) {
        payload.sources = session.sources;
        // With one source its reports stay home: the engine reads them from databaseReports.
        QList<AssistSourceReports> reports;
        // Gives one record for each source, in the order of the sources list.
        for (const AssistSource& source : session.sources) {
            reports.append(
                AssistSourceReports{source.command, source.name, session.sourceReports.value(source.key())});
        }
        payload.sourceReports = reports;
    }
    payload.knowledge = session.knowledge;
    payload.requestHistory = session.requestHistory;
    // Searches from the end, so the latest pending request wins: with pending, completed, pending
    // the third one's id is taken. When none is pending, no id is set here.
    for (auto it = session.requestHistory.crbegin(); it != session.requestHistory.crend(); ++it) {
        if (it->status == requestStatus::pending()) {
            payload.requestID = it->id;
            break;
        }
    }
    // One source with the command "es" is enough for the log key to go along; without one the key
    // is not copied.
    const bool readsLogs =
        std::any_of(session.sources.cbegin(), session.sources.cend(),
                    [](const AssistSource& source) { return source.command == QStringLiteral("es"); });
    if (readsLogs) payload.logSessionKey = session.logSessionKey;
    payload.showReasoning = session.showsReasoning;
    payload.progress = progress;
    // Any one of three things makes this true: a source attached now, the session's own record of
    // earlier use, or knowledge that is not empty.
    payload.sourceEverUsed = !session.sources.isEmpty() || session.sourceEverUsed ||
                             (session.knowledge && !session.knowledge->isEmpty());
    // Only the refusal is written; a session that allows the search leaves the field alone rather
    // than setting it to true.
    if (session.webSearchOff) payload.webSearch = false;
    if (!session.sourceEverUsed) payload.agentState = session.agentState;
    if (!session.webApprovals.isEmpty()) payload.webApprovals = session.webApprovals;
    payload.webApprovalSupported = true;
    if (streamAnswer) payload.streamAnswer = true;
    if (!session.addedFiles.isEmpty()) payload.files = session.addedFiles;
    // The normal level is left unset, so only a different one is named in the request.
    if (detail != AnswerDetail::normal) payload.detail = rawValue(detail);
    return payload;
}

// Fields written with a plain insert are there in every request, even when empty or false; the
// optional ones go through a presence test. A new payload field has to be added here too, or it
// never reaches the JSON.
QJsonObject AssistChatRequestPayload::toJson() const {
    using recordjson::insertIfPresent;
    QJsonObject object;
    object.insert(QStringLiteral("selectedText"), selectedText);
    object.insert(QStringLiteral("openingAnswer"), openingAnswer);
    object.insert(QStringLiteral("turns"), recordjson::array(turns));
    insertIfPresent(object, QStringLiteral("compactedBrief"), compactedBrief);
    object.insert(QStringLiteral("compactedTurnCount"), compactedTurnCount);
    object.insert(QStringLiteral("question"), question);
    if (source) object.insert(QStringLiteral("source"), source->toJson());
    object.insert(QStringLiteral("databaseReports"), QJsonArray::fromStringList(databaseReports));
    insertIfPresent(object, QStringLiteral("sources"), sources);
    insertIfPresent(object, QStringLiteral("sourceReports"), sourceReports);
    insertIfPresent(object, QStringLiteral("knowledge"), knowledge);
    object.insert(QStringLiteral("requestHistory"), recordjson::array(requestHistory));
    insertIfPresent(object, QStringLiteral("requestID"), requestID);
    insertIfPresent(object, QStringLiteral("logSessionKey"), logSessionKey);
    object.insert(QStringLiteral("showReasoning"), showReasoning);
    object.insert(QStringLiteral("progress"), progress);
    object.insert(QStringLiteral("sourceEverUsed"), sourceEverUsed);
    insertIfPresent(object, QStringLiteral("webSearch"), webSearch);
    insertIfPresent(object, QStringLiteral("agentState"), agentState);
    insertIfPresent(object, QStringLiteral("webApprovals"), webApprovals);
    object.insert(QStringLiteral("webApprovalSupported"), webApprovalSupported);
    insertIfPresent(object, QStringLiteral("streamAnswer"), streamAnswer);
    insertIfPresent(object, QStringLiteral("files"), files);
    insertIfPresent(object, QStringLiteral("detail"), detail);
    return object;
}

}  // namespace quenmar
