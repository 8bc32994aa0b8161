#pragma once

// The result line of an "assist-chat" run: the answer, the context-window use, the evidence behind the
// answer, and the conversation state the application keeps and sends back with the next question.

#include "app/engine/AssistClarificationOption.h"
#include "app/engine/AssistDatabaseQuery.h"
#include "app/engine/AssistSourceReports.h"
#include "app/engine/AssistSourceStatus.h"
#include "app/engine/AssistTurn.h"
#include "app/engine/PendingWebApproval.h"
#include "common/RecordJson.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct AssistChatResponsePayload {
    // Context-window use; every key optional.
    struct Status {
        std::optional<double> fraction;
        std::optional<qint64> percent;
        std::optional<qint64> used;
        std::optional<qint64> remaining;
        std::optional<QString> state;
        std::optional<bool> windowKnown;

        QJsonObject toJson() const;
        static std::optional<Status> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    // What the answer rests on.
    struct Evidence {
        bool excerpted = false;
        QStringList matchedTerms;
        qint64 totalLines = 0;
        std::optional<bool> source;     // true: material read from a source; otherwise the selection
        std::optional<bool> chosen;     // the engine chose the read lines the answer rests on
        std::optional<bool> chosenCut;  // some results read did not all fit
        std::optional<QString> note;

        QJsonObject toJson() const;
        static std::optional<Evidence> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    std::optional<QString> requestOutcome;
    QString answer;  // Markdown
    std::optional<QString> supporting;
    std::optional<QString> reasoning;
    Status status;
    Evidence evidence;
    std::optional<QString> contextWindow;
    std::optional<QList<AssistDatabaseQuery>> databaseQueries;
    std::optional<QStringList> databaseReports;
    std::optional<QList<AssistSourceReports>> sourceReports;
    std::optional<QList<AssistSourceStatus>> sourceStatus;
    std::optional<QList<AssistClarificationOption>> clarificationOptions;
    QList<AssistTurn> turns;
    std::optional<QString> compactedBrief;
    qint64 compactedTurnCount = 0;
    std::optional<QString> agentState;
    std::optional<QList<PendingWebApproval>> pendingApproval;

    QJsonObject toJson() const;
    static std::optional<AssistChatResponsePayload> fromJson(const QJsonValue& value,
                                                             JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
