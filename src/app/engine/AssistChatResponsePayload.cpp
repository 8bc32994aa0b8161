/*
 * Converts the reply of a chat run between C++ structs and JSON, in both directions. The outer
 * object embeds the objects that Status and Evidence write for themselves, while turns, queries
 * and reports are lists of further records. Writer and reader of a struct share nothing but their
 * key strings, so a key renamed on one side only no longer survives a round trip. Decoding fills a
 * local struct, asks the reader once at the end whether it succeeded, and returns either the whole
 * struct or nullopt.
 */
#include "app/engine/AssistChatResponsePayload.h"

#include <QJsonArray>

namespace quenmar {

using recordjson::insertIfPresent;

// With no field set this returns an empty object. The outer toJson still writes it under "status",
// so that key is there even when nothing was reported about the window.
QJsonObject AssistChatResponsePayload::Status::toJson() const {
    QJsonObject object;
    insertIfPresent(object, QStringLiteral("fraction"), fraction);
    insertIfPresent(object, QStringLiteral("percent"), percent);
    insertIfPresent(object, QStringLiteral("used"), used);
    insertIfPresent(object, QStringLiteral("remaining"), remaining);
    insertIfPresent(object, QStringLiteral("state"), state);
    insertIfPresent(object, QStringLiteral("windowKnown"), windowKnown);
    return object;
}

// Absent values stay nullopt instead of turning into 0 or false, because AssistContext::from picks
// the defaults: a missing windowKnown counts as true there, and a missing percent is worked out
// from the fraction.
std::optional<AssistChatResponsePayload::Status> AssistChatResponsePayload::Status::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Status status;
    status.fraction = reader.optionalNumber(QStringLiteral("fraction"));
    status.percent = reader.optionalInteger(QStringLiteral("percent"));
    status.used = reader.optionalInteger(QStringLiteral("used"));
    status.remaining = reader.optionalInteger(QStringLiteral("remaining"));
    status.state = reader.optionalText(QStringLiteral("state"));
    status.windowKnown = reader.optionalFlag(QStringLiteral("windowKnown"));
    // Tested after the last read, so a struct that was only partly filled before a failure is
    // dropped and the caller gets nullopt.
    if (!reader.ok()) return std::nullopt;
    return status;
}

QJsonObject AssistChatResponsePayload::Evidence::toJson() const {
    // These three members are not optional, so their keys are written for every answer, even as
    // false, an empty array or 0.
    QJsonObject object{{QStringLiteral("excerpted"), excerpted},
                       {QStringLiteral("matchedTerms"), QJsonArray::fromStringList(matchedTerms)},
                       {QStringLiteral("totalLines"), totalLines}};
    insertIfPresent(object, QStringLiteral("source"), source);
    insertIfPresent(object, QStringLiteral("chosen"), chosen);
    insertIfPresent(object, QStringLiteral("chosenCut"), chosenCut);
    insertIfPresent(object, QStringLiteral("note"), note);
    return object;
}

std::optional<AssistChatResponsePayload::Evidence> AssistChatResponsePayload::Evidence::fromJson(
    const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Evidence evidence;
    evidence.excerpted = reader.flag(QStringLiteral("excerpted"));
    evidence.matchedTerms = reader.texts(QStringLiteral("matchedTerms"));
    evidence.totalLines = reader.integer(QStringLiteral("totalLines"));
    // The three optional flags keep absent apart from false, although selectionNote and
    // evidenceNote compare them with true and so treat both alike. Collapsing them here would
    // change what toJson writes back.
    evidence.source = reader.optionalFlag(QStringLiteral("source"));
    evidence.chosen = reader.optionalFlag(QStringLiteral("chosen"));
    evidence.chosenCut = reader.optionalFlag(QStringLiteral("chosenCut"));
    evidence.note = reader.optionalText(QStringLiteral("note"));
    if (!reader.ok()) return std::nullopt;
    return evidence;
}

// QJsonObject keeps its keys sorted, so the order of these inserts does not shape the output. What
// matters is the choice between insert, for members that always have a value, and insertIfPresent,
// for optional ones.
QJsonObject AssistChatResponsePayload::toJson() const {
    QJsonObject object;
    insertIfPresent(object, QStringLiteral("requestOutcome"), requestOutcome);
    object.insert(QStringLiteral("answer"), answer);
    insertIfPresent(object, QStringLiteral("supporting"), supporting);
    insertIfPresent(object, QStringLiteral("reasoning"), reasoning);
    object.insert(QStringLiteral("status"), status.toJson());
    object.insert(QStringLiteral("evidence"), evidence.toJson());
    insertIfPresent(object, QStringLiteral("contextWindow"), contextWindow);
    insertIfPresent(object, QStringLiteral("databaseQueries"), databaseQueries);
    insertIfPresent(object, QStringLiteral("databaseReports"), databaseReports);
    insertIfPresent(object, QStringLiteral("sourceReports"), sourceReports);
    insertIfPresent(object, QStringLiteral("sourceStatus"), sourceStatus);
    insertIfPresent(object, QStringLiteral("clarificationOptions"), clarificationOptions);
    // The turn list and the count go out even when empty or 0, while compactedBrief and agentState
    // may be left out. AssistChatRequestPayload has members with the same four names, which carry
    // this state into the next run.
    object.insert(QStringLiteral("turns"), recordjson::array(turns));
    insertIfPresent(object, QStringLiteral("compactedBrief"), compactedBrief);
    object.insert(QStringLiteral("compactedTurnCount"), compactedTurnCount);
    insertIfPresent(object, QStringLiteral("agentState"), agentState);
    insertIfPresent(object, QStringLiteral("pendingApproval"), pendingApproval);
    return object;
}

// The reader call for each key follows the member's type: text, integer, record and records for
// plain members, the optional forms for std::optional ones. A member that becomes optional has to
// change both here and in toJson.
std::optional<AssistChatResponsePayload> AssistChatResponsePayload::fromJson(const QJsonValue& value,
                                                                             JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    AssistChatResponsePayload payload;
    payload.requestOutcome = reader.optionalText(QStringLiteral("requestOutcome"));
    payload.answer = reader.text(QStringLiteral("answer"));
    payload.supporting = reader.optionalText(QStringLiteral("supporting"));
    payload.reasoning = reader.optionalText(QStringLiteral("reasoning"));
    // Both nested structs are assigned by value with no test at this point, so the ok() check at
    // the end is what keeps a failed decode from reaching the caller as a default-filled struct.
    payload.status = reader.record<Status>(QStringLiteral("status"));
    payload.evidence = reader.record<Evidence>(QStringLiteral("evidence"));
    payload.contextWindow = reader.optionalText(QStringLiteral("contextWindow"));
    payload.databaseQueries = reader.optionalRecords<AssistDatabaseQuery>(QStringLiteral("databaseQueries"));
    payload.databaseReports = reader.optionalTexts(QStringLiteral("databaseReports"));
    payload.sourceReports = reader.optionalRecords<AssistSourceReports>(QStringLiteral("sourceReports"));
    payload.sourceStatus = reader.optionalRecords<AssistSourceStatus>(QStringLiteral("sourceStatus"));
    payload.clarificationOptions =
        reader.optionalRecords<AssistClarificationOption>(QStringLiteral("clarificationOptions"));
    payload.turns = reader.records<AssistTurn>(QStringLiteral("turns"));
    payload.compactedBrief = reader.optionalText(QStringLiteral("compactedBrief"));
    payload.compactedTurnCount = reader.integer(QStringLiteral("compactedTurnCount"));
    payload.agentState = reader.optionalText(QStringLiteral("agentState"));
    payload.pendingApproval = reader.optionalRecords<PendingWebApproval>(QStringLiteral("pendingApproval"));
    if (!reader.ok()) return std::nullopt;
    return payload;
}

}  // namespace quenmar
