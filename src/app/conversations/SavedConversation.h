#pragma once

// The saved-conversation document ("mac-1"): what is kept of an Assist conversation, written and read
// whole. Required keys must be present, not null and of their type; a missing or null optional key is
// absent; keys not named here are ignored; integers are exact 64-bit values.

#include "app/assistwindow/core/ActivityLines.h"
#include "app/engine/AssistAddedFile.h"
#include "app/engine/AssistContext.h"
#include "app/engine/AssistDatabaseQuery.h"
#include "app/engine/AssistSession.h"
#include "app/engine/AssistTurn.h"
#include "common/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quenmar {

struct ReopenedConversation;

// A database step of an answer, saved as the engine reported it.
using SavedQuery = AssistDatabaseQuery;
// The last context-window report, saved field for field.
using SavedContext = AssistContext;

// One file a conversation used.
struct SavedFile {
    QString name;
    qint64 size = 0;              // bytes of the text in UTF-8
    QString sha256;               // of the text in UTF-8, 64 lower-case hexadecimal digits
    std::optional<QString> text;  // only while file texts are kept

    bool operator==(const SavedFile&) const = default;

    // SHA-256 of the bytes as 64 lower-case hexadecimal digits.
    static QString fingerprint(const QByteArray& bytes);

    QJsonObject toJson() const;
    static std::optional<SavedFile> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

// An activity panel: the activity and whether it showed the reasoning.
struct SavedActivity {
    std::optional<QString> source;
    QList<SavedQuery> queries;
    QString reasoning;
    QString state;
    bool showsReasoning = false;

    bool operator==(const SavedActivity&) const = default;

    static SavedActivity from(const AssistActivity& activity, bool showsReasoning);
    AssistActivity activity() const;

    QJsonObject toJson() const;
    static std::optional<SavedActivity> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

// One item of the visible transcript. Kinds and roles stay text: a reader skips kinds it does not know
// and shows unknown roles as notes.
struct SavedTranscriptEntry {
    QString kind;                 // "message", "activity" or "evidence"
    std::optional<QString> role;  // messages: "you", "quenmar", "note" or "output"
    std::optional<QString> text;  // messages and evidence
    std::optional<SavedActivity> activity;

    bool operator==(const SavedTranscriptEntry&) const = default;

    QJsonObject toJson() const;
    static std::optional<SavedTranscriptEntry> fromJson(const QJsonValue& value,
                                                        JsonDecodeError* error = nullptr);
};

// What the engine needs of a conversation to go on with it.
struct SavedSession {
    QString selectedText;
    QString openingAnswer;
    QList<AssistTurn> turns;
    std::optional<QString> compactedBrief;
    qint64 compactedTurnCount = 0;
    std::optional<QStringList> knowledge;
    bool sourceEverUsed = false;
    bool webSearchOff = false;
    std::optional<QString> agentState;
    QStringList databaseReports;
    QMap<QString, QStringList> sourceReports;  // by source key
    QList<QStringList> turnSources;
    QMap<QString, QString> lastSources;  // by command word
    bool showsReasoning = false;
    QList<AssistRequestRecord> requestHistory;

    bool operator==(const SavedSession&) const = default;

    QJsonObject toJson() const;
    static std::optional<SavedSession> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
};

// Why a stored document cannot be opened.
class SavedConversationRefusal {
public:
    enum class Case {
        unreadable,    // not JSON, or a required key missing, null or of another type
        otherVersion,  // a readable document of another format word
    };
    using enum Case;

    constexpr SavedConversationRefusal(Case kind) : kind_(kind) {}

    Case kind() const { return kind_; }
    // The sentence shown to the user.
    QString message() const;

    bool operator==(const SavedConversationRefusal&) const = default;

private:
    Case kind_;
};

using DateFormatter = std::function<QString(const QDateTime&)>;

struct SavedConversation {
    // The one format word this version writes and reads.
    static QString currentFormat() { return QStringLiteral("mac-1"); }

    QString format = currentFormat();
    SavedSession session;
    QList<SavedTranscriptEntry> transcript;
    QList<SavedFile> files;      // added and attached when saved, in the order added
    QList<SavedFile> forgotten;  // used earlier, no longer attached; never with text; by name
    QStringList systems;         // attached when saved, then read earlier
    std::optional<SavedContext> context;
    std::optional<QString> name;
    std::optional<QString> group;

    bool operator==(const SavedConversation&) const = default;

    QJsonObject toJson() const;
    static std::optional<SavedConversation> fromJson(const QJsonValue& value,
                                                     JsonDecodeError* error = nullptr);
    // The document's bytes: UTF-8 JSON.
    QByteArray encoded() const;

    // The document of a live conversation. `remembered` are the files it used earlier, by name;
    // `forgottenSystems` the connections it read earlier and no longer has attached.
    static SavedConversation make(const AssistSession& session, const QList<SavedTranscriptEntry>& transcript,
                                  const std::optional<AssistContext>& context, bool keepFileTexts,
                                  const QMap<QString, SavedFile>& remembered,
                                  const QStringList& forgottenSystems, const std::optional<QString>& name,
                                  const std::optional<QString>& group);

    // A fresh session without attached systems, the transcript, and the notes that say what must be
    // attached or added again. `savedAt` is when the store last updated the document.
    ReopenedConversation reopened(const std::optional<QDateTime>& savedAt,
                                  const DateFormatter& formatter = savedTimeFormatter()) const;

    // Whether a file added again has the content the conversation used.
    static QString againNote(const QString& name, const SavedFile& remembered, const AssistAddedFile& now);

    // The user's locale, abbreviated date and short time.
    static DateFormatter savedTimeFormatter();
};

// Decodes stored bytes and checks the format word.
Result<SavedConversation, SavedConversationRefusal> readSavedConversation(const QByteArray& bytes);

}  // namespace quenmar
