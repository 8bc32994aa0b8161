#include "app/conversations/SavedConversation.h"

#include "common/Utf8.h"

#include <QJsonDocument>

namespace quenmar {

using recordjson::insertIfPresent;

QString SavedConversationRefusal::message() const {
    switch (kind_) {
        case unreadable:
            return QStringLiteral(
                "This conversation cannot be read: what is stored is not a conversation Quenmar can open.");
        case otherVersion:
            return QStringLiteral(
                "This conversation was saved by another version of Quenmar and cannot be opened here.");
    }
    return {};
}

QJsonObject SavedFile::toJson() const {
    QJsonObject object{
        {QStringLiteral("name"), name}, {QStringLiteral("size"), size}, {QStringLiteral("sha256"), sha256}};
    insertIfPresent(object, QStringLiteral("text"), text);
    return object;
}

std::optional<SavedFile> SavedFile::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    SavedFile file;
    file.name = reader.text(QStringLiteral("name"));
    file.size = reader.integer(QStringLiteral("size"));
    file.sha256 = reader.text(QStringLiteral("sha256"));
    file.text = reader.optionalText(QStringLiteral("text"));
    if (!reader.ok()) return std::nullopt;
    return file;
}

SavedActivity SavedActivity::from(const AssistActivity& activity, bool showsReasoning) {
    return SavedActivity{activity.source, activity.queries, activity.reasoning, activity.state,
                         showsReasoning};
}

AssistActivity SavedActivity::activity() const {
    return AssistActivity{source, queries, reasoning, state};
}

QJsonObject SavedActivity::toJson() const {
    QJsonObject object{{QStringLiteral("queries"), recordjson::array(queries)},
                       {QStringLiteral("reasoning"), reasoning},
                       {QStringLiteral("state"), state},
                       {QStringLiteral("showsReasoning"), showsReasoning}};
    insertIfPresent(object, QStringLiteral("source"), source);
    return object;
}

std::optional<SavedActivity> SavedActivity::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    SavedActivity activity;
    activity.source = reader.optionalText(QStringLiteral("source"));
    activity.queries = reader.records<SavedQuery>(QStringLiteral("queries"));
    activity.reasoning = reader.text(QStringLiteral("reasoning"));
    activity.state = reader.text(QStringLiteral("state"));
    activity.showsReasoning = reader.flag(QStringLiteral("showsReasoning"));
    if (!reader.ok()) return std::nullopt;
    return activity;
}

QJsonObject SavedTranscriptEntry::toJson() const {
    QJsonObject object{{QStringLiteral("kind"), kind}};
    insertIfPresent(object, QStringLiteral("role"), role);
    insertIfPresent(object, QStringLiteral("text"), text);
    if (activity) object.insert(QStringLiteral("activity"), activity->toJson());
    return object;
}

std::optional<SavedTranscriptEntry> SavedTranscriptEntry::fromJson(const QJsonValue& value,
                                                                   JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    SavedTranscriptEntry entry;
    entry.kind = reader.text(QStringLiteral("kind"));
    entry.role = reader.optionalText(QStringLiteral("role"));
    entry.text = reader.optionalText(QStringLiteral("text"));
    entry.activity = reader.optionalRecord<SavedActivity>(QStringLiteral("activity"));
    if (!reader.ok()) return std::nullopt;
    return entry;
}

QJsonObject SavedSession::toJson() const {
    QJsonObject object{{QStringLiteral("selectedText"), selectedText},
                       {QStringLiteral("openingAnswer"), openingAnswer},
                       {QStringLiteral("turns"), recordjson::array(turns)},
                       {QStringLiteral("compactedTurnCount"), compactedTurnCount},
                       {QStringLiteral("sourceEverUsed"), sourceEverUsed},
                       {QStringLiteral("webSearchOff"), webSearchOff},
                       {QStringLiteral("databaseReports"), QJsonArray::fromStringList(databaseReports)},
                       {QStringLiteral("sourceReports"), recordjson::object(sourceReports)},
                       {QStringLiteral("turnSources"), recordjson::array(turnSources)},
                       {QStringLiteral("lastSources"), recordjson::object(lastSources)},
                       {QStringLiteral("showsReasoning"), showsReasoning},
                       {QStringLiteral("requestHistory"), recordjson::array(requestHistory)}};
    insertIfPresent(object, QStringLiteral("compactedBrief"), compactedBrief);
    insertIfPresent(object, QStringLiteral("knowledge"), knowledge);
    insertIfPresent(object, QStringLiteral("agentState"), agentState);
    return object;
}

std::optional<SavedSession> SavedSession::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    SavedSession session;
    session.selectedText = reader.text(QStringLiteral("selectedText"));
    session.openingAnswer = reader.text(QStringLiteral("openingAnswer"));
    session.turns = reader.records<AssistTurn>(QStringLiteral("turns"));
    session.compactedBrief = reader.optionalText(QStringLiteral("compactedBrief"));
    session.compactedTurnCount = reader.integer(QStringLiteral("compactedTurnCount"));
    session.knowledge = reader.optionalTexts(QStringLiteral("knowledge"));
    session.sourceEverUsed = reader.flag(QStringLiteral("sourceEverUsed"));
    session.webSearchOff = reader.flag(QStringLiteral("webSearchOff"));
    session.agentState = reader.optionalText(QStringLiteral("agentState"));
    session.databaseReports = reader.texts(QStringLiteral("databaseReports"));
    session.sourceReports = reader.textListMap(QStringLiteral("sourceReports"));
    session.turnSources = reader.textLists(QStringLiteral("turnSources"));
    session.lastSources = reader.textMap(QStringLiteral("lastSources"));
    session.showsReasoning = reader.flag(QStringLiteral("showsReasoning"));
    session.requestHistory = reader.records<AssistRequestRecord>(QStringLiteral("requestHistory"));
    if (!reader.ok()) return std::nullopt;
    return session;
}

QJsonObject SavedConversation::toJson() const {
    QJsonObject object{{QStringLiteral("format"), format},
                       {QStringLiteral("session"), session.toJson()},
                       {QStringLiteral("transcript"), recordjson::array(transcript)},
                       {QStringLiteral("files"), recordjson::array(files)},
                       {QStringLiteral("forgotten"), recordjson::array(forgotten)},
                       {QStringLiteral("systems"), QJsonArray::fromStringList(systems)}};
    if (context) object.insert(QStringLiteral("context"), context->toJson());
    insertIfPresent(object, QStringLiteral("name"), name);
    insertIfPresent(object, QStringLiteral("group"), group);
    return object;
}

std::optional<SavedConversation> SavedConversation::fromJson(const QJsonValue& value,
                                                             JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    SavedConversation conversation;
    conversation.format = reader.text(QStringLiteral("format"));
    conversation.session = reader.record<SavedSession>(QStringLiteral("session"));
    conversation.transcript = reader.records<SavedTranscriptEntry>(QStringLiteral("transcript"));
    conversation.files = reader.records<SavedFile>(QStringLiteral("files"));
    conversation.forgotten = reader.records<SavedFile>(QStringLiteral("forgotten"));
    conversation.systems = reader.texts(QStringLiteral("systems"));
    conversation.context = reader.optionalRecord<SavedContext>(QStringLiteral("context"));
    conversation.name = reader.optionalText(QStringLiteral("name"));
    conversation.group = reader.optionalText(QStringLiteral("group"));
    if (!reader.ok()) return std::nullopt;
    return conversation;
}

QByteArray SavedConversation::encoded() const {
    return QJsonDocument(withPairedSurrogates(toJson()).toObject()).toJson(QJsonDocument::Compact);
}

Result<SavedConversation, SavedConversationRefusal> readSavedConversation(const QByteArray& bytes) {
    std::optional<SavedConversation> conversation = decodeJsonDocument<SavedConversation>(bytes);
    if (!conversation) return SavedConversationRefusal(SavedConversationRefusal::unreadable);
    if (conversation->format != SavedConversation::currentFormat())
        return SavedConversationRefusal(SavedConversationRefusal::otherVersion);
    return std::move(*conversation);
}

}  // namespace quenmar
