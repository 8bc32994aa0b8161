#pragma once

// The state of one Assist conversation: the selection it began from, its turns, the attached sources and
// their reports, web-search approvals, added files and the questions asked. Sent to the engine with each
// chat question (in part) and kept in saved conversations (in part). A plain value: copies never share.

#include "app/conversations/core/AssistProgress.h"
#include "app/conversations/core/AssistRequestRecord.h"
#include "app/conversations/core/AssistSource.h"
#include "app/conversations/core/UuidSource.h"
#include "app/engine/AssistAddedFile.h"
#include "app/engine/AssistSourceReports.h"
#include "app/engine/AssistSourceStatus.h"
#include "app/engine/AssistTurn.h"
#include "app/engine/PendingWebApproval.h"
#include "app/engine/WebApprovalDecision.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct AssistSession {
    // How many questions the request history keeps.
    static constexpr qsizetype kRequestHistoryLimit = 24;

    QString logSessionKey;
    QString selectedText;
    QString openingAnswer;
    QList<AssistTurn> turns;
    std::optional<QString> compactedBrief;
    qint64 compactedTurnCount = 0;
    QMap<QString, AssistSourceStatus> sourceStatuses;  // by command word
    QList<AssistSource> sources;                       // in attach order
    std::optional<QStringList> knowledge;              // absent: the automatic knowledge sources apply
    bool sourceEverUsed = false;
    bool webSearchOff = false;
    std::optional<QString> agentState;
    QList<AssistAddedFile> addedFiles;
    QList<PendingWebApproval> pendingWebItems;
    std::optional<QString> pendingWebQuestion;
    QList<WebApprovalDecision> webApprovals;
    QStringList databaseReports;
    QMap<QString, QStringList> sourceReports;  // by source key ("pg:orders")
    QList<QStringList> turnSources;            // per turn, the source keys that answered it
    QMap<QString, QString> lastSources;        // by command word, the connection last attached or detached
    bool showsReasoning = false;
    QList<AssistRequestRecord> requestHistory;  // oldest first
    bool askedWithFiles = false;
    qint64 asideTurns = 0;
    std::optional<QString> asideBrief;
    qint64 asideBriefTurns = 0;
    std::optional<QString> asideKey;

    // The source key that stands for the files the user added.
    static QString filesSourceKey() { return QStringLiteral("files"); }

    // The session after Clear, under a new log session: the selection, the opening answer and what is
    // attached stay with their statuses, as do the reasoning switch and the files-apart bookkeeping; the
    // turns, reports, approvals, added files and request history go. Every field is decided there, so a
    // new field does not build until it has its decision.
    AssistSession clearedCopy(const QString& newLogSessionKey) const;

    // Enters a question as "pending" and returns its new identifier. Its context is the newest answered
    // ("completed" or "incomplete") request; only the newest 24 records are kept.
    QString beginRequest(const QString& question, bool filesApart,
                         const UuidSource& uuids = randomUuidSource());
    // Takes the engine's wording and context for a pending request from a "request" progress line.
    void resolveRequest(const AssistProgress& progress);
    // Closes a pending request with a final status; anything else is ignored.
    void finishRequest(const QString& id, const QString& status);
    // Files the turns the engine returned behind any set-aside turns, with the sources that answered.
    void recordTurns(const QList<AssistTurn>& returned, bool filesApart);
    void recordReports(const QStringList& reports, const QList<AssistSourceReports>& bySource);

    // The turns to send with the next question: without the set-aside ones while they are in force.
    QList<AssistTurn> turnsSent() const;

    // Attaches a system. A new connection of an attached kind replaces the old one and the conversation
    // forgets what it learnt from a connection it no longer reads; another database on the same "pg"
    // server counts as the same connection. With filesApart on, turns answered from added files are held
    // aside while systems are attached.
    void attachSource(const AssistSource& source, bool filesApart);
    // The attached connection that attaching `source` would replace and leave behind.
    std::optional<AssistSource> connectionLeftBehind(const AssistSource& source) const;
    // Removes the first attached source with that command and what was gathered from it.
    std::optional<AssistSource> detachSource(const QString& command);
    // Removes a knowledge source by name, or every one when no name is given. True when the list shrank.
    bool detachKnowledge(const std::optional<QString>& name, const QStringList& automatic);
    // Makes `names` (each once) the knowledge sources; returns the ones dropped. A changed list starts the
    // conversation over, or with systems attached drops the reports read from the dropped sources.
    QStringList replaceKnowledge(const QStringList& names, const QStringList& automatic);

    // Whether a conversation about added files is kept apart from one about systems: on unless
    // QUENMAR_ADDED_FILES_APART says otherwise; read on every use.
    static bool addedFilesApart();

private:
    // How many leading turns are held aside: in force while a source is attached and the turns were set
    // aside under the present log session.
    qsizetype asideCount() const;
    void markSourceChange();
    // Drops the turns answered from a source, and the brief that may repeat what it said.
    void forgetTurns(const QString& sourceKey);
    // The reports of the attached sources, in attach order, leaving out those of one command.
    QStringList reportsOfSources(const std::optional<QString>& exceptCommand = std::nullopt) const;
    // The part of a connection name before its first "/" ("db1" of "db1/orders").
    static QString serverName(const QString& name);
};

}  // namespace quenmar
