#include "app/conversations/SavedConversation.h"

#include <QJsonDocument>

namespace quenmar {

namespace {

using recordjson::insertIfPresent;

JsonDecodeError wrongType(const QString& path, const QString& expected) {
    return JsonDecodeError{JsonDecodeError::Case::wrongType, path, expected};
}

// The shapes of the session's maps and nested lists, read through the reader's nested records so that
// their failures carry a path like any other.
struct TextList {
    QStringList items;

    static std::optional<TextList> fromJson(const QJsonValue& value, JsonDecodeError* error) {
        if (!value.isArray()) {
            if (error) *error = wrongType({}, QStringLiteral("a list"));
            return std::nullopt;
        }
        TextList list;
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (!array.at(i).isString()) {
                if (error)
                    *error = wrongType(QLatin1Char('[') + QString::number(i) + QLatin1Char(']'),
                                       QStringLiteral("a text"));
                return std::nullopt;
            }
            list.items.append(array.at(i).toString());
        }
        return list;
    }
};

QString readEntry(JsonObjectReader& reader, const QString& key, QString*) {
    return reader.text(key);
}

QStringList readEntry(JsonObjectReader& reader, const QString& key, QStringList*) {
    return reader.texts(key);
}

// A JSON object read as a map by text key.
template <class T>
struct TextKeyedMap {
    QMap<QString, T> entries;

    static std::optional<TextKeyedMap> fromJson(const QJsonValue& value, JsonDecodeError* error) {
        JsonObjectReader reader(value, error);
        TextKeyedMap map;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end() && reader.ok(); ++it) {
            map.entries.insert(it.key(), readEntry(reader, it.key(), static_cast<T*>(nullptr)));
        }
        if (!reader.ok()) return std::nullopt;
        return map;
    }
};

QJsonObject jsonObject(const QMap<QString, QString>& map) {
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it) object.insert(it.key(), it.value());
    return object;
}

QJsonObject jsonObject(const QMap<QString, QStringList>& map) {
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), QJsonArray::fromStringList(it.value()));
    return object;
}

}  // namespace

QString message(SavedConversationRefusal refusal) {
    switch (refusal) {
        case SavedConversationRefusal::unreadable:
            return QStringLiteral(
                "This conversation cannot be read: what is stored is not a conversation Quenmar can open.");
        case SavedConversationRefusal::otherVersion:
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
    QJsonArray turnSourcesArray;
    for (const QStringList& keys : turnSources) turnSourcesArray.append(QJsonArray::fromStringList(keys));
    QJsonObject object{{QStringLiteral("selectedText"), selectedText},
                       {QStringLiteral("openingAnswer"), openingAnswer},
                       {QStringLiteral("turns"), recordjson::array(turns)},
                       {QStringLiteral("compactedTurnCount"), compactedTurnCount},
                       {QStringLiteral("sourceEverUsed"), sourceEverUsed},
                       {QStringLiteral("webSearchOff"), webSearchOff},
                       {QStringLiteral("databaseReports"), QJsonArray::fromStringList(databaseReports)},
                       {QStringLiteral("sourceReports"), jsonObject(sourceReports)},
                       {QStringLiteral("turnSources"), turnSourcesArray},
                       {QStringLiteral("lastSources"), jsonObject(lastSources)},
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
    session.sourceReports = reader.record<TextKeyedMap<QStringList>>(QStringLiteral("sourceReports")).entries;
    for (const TextList& keys : reader.records<TextList>(QStringLiteral("turnSources"))) {
        session.turnSources.append(keys.items);
    }
    session.lastSources = reader.record<TextKeyedMap<QString>>(QStringLiteral("lastSources")).entries;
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
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

Result<SavedConversation, SavedConversationRefusal> readSavedConversation(const QByteArray& bytes) {
    std::optional<SavedConversation> conversation = decodeJsonDocument<SavedConversation>(bytes);
    if (!conversation) return SavedConversationRefusal::unreadable;
    if (conversation->format != SavedConversation::currentFormat())
        return SavedConversationRefusal::otherVersion;
    return std::move(*conversation);
}

}  // namespace quenmar
