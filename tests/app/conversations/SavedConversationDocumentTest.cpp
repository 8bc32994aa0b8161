/*
 * Checks that a saved conversation survives being written to JSON and read back, and that broken
 * or foreign input is turned down with the right reason. fullDocument and minimalDocument give the
 * two ends of what can be stored, one rich in optional values and one nearly bare. The round trip
 * goes through encoded and readSavedConversation, while the null test hands a parsed object
 * straight to fromJson. The refusal table starts from the full document's JSON and uses changed to
 * alter one value at a time, so its key paths depend on the order in which fullDocument fills its
 * lists.
 */
#include "app/conversations/SavedConversation.h"
#include "support/JsonFixtures.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

SavedConversation fullDocument() {
    SavedQuery ran;
    ran.status = "ran";
    ran.sql = "select *\n  from orders";
    ran.reason = "asked";
    ran.detail = "12 rows";
    ran.exploring = false;
    // The refusal table later takes away only the name of this source. With no source here, the
    // command would be gone as well and the case would no longer test the name alone.
    ran.source = AssistSource{"pg", "db1/orders"};

    SavedConversation document;
    SavedSession& session = document.session;
    session.selectedText = "Total orders";
    session.openingAnswer = "Let me look.";
    session.turns = {{"user", "How many?"}, {"assistant", "42"}};
    session.compactedBrief = "Earlier: greetings.";
    // Beyond what a double holds exactly.
    session.compactedTurnCount = 9007199254740993;
    session.knowledge = QStringList{"Wiki", "Docs"};
    session.sourceEverUsed = true;
    session.webSearchOff = true;
    session.agentState = "{\"step\":3}";
    session.databaseReports = {"orders: 42 rows"};
    // The second key maps to an empty list, which has to come back as a key with no reports and
    // not vanish.
    session.sourceReports = {{"pg:db1/orders", {"orders: 42 rows"}}, {"es:logs", {}}};
    // The middle turn used no source. Its empty list must keep its place, or the third turn's
    // sources would move to the second.
    session.turnSources = {{"pg:db1/orders"}, {}, {"files", "pg:db1/orders"}};
    session.lastSources = {{"pg", "db1/orders"}, {"es", "logs"}};
    session.showsReasoning = true;
    session.requestHistory = {{"A", "How many?", "completed", std::nullopt},
                              {"B", "And now?", "pending", "A"}};

    // The activity has to stay at index 1 with its query at index 0, because the refusal cases
    // reach it by the path transcript, 1, activity, queries, 0.
    document.transcript = {
        {"message", "you", "How many?", std::nullopt},
        {"activity", std::nullopt, std::nullopt,
         SavedActivity{"orders", {ran}, "Counting.", "Complete", true}},
        {"evidence", std::nullopt, "orders table", std::nullopt},
        {"message", "quenmar", "# 42\n\nForty-two.", std::nullopt},
    };
    // The sizes agree with the contents: 5 for "hello" and 0 for the empty file, which also shows
    // a file entry with a fingerprint but no text.
    document.files = {{"notes.txt", 5, SavedFile::fingerprint("hello"), "hello"},
                      {"empty.txt", 0, SavedFile::fingerprint({}), std::nullopt}};
    // A size of 3000000000 is above 2147483647, so a reader that went through a signed 32-bit
    // integer would fail the round trip.
    document.forgotten = {{"Old.md", 3000000000, QString(64, 'a'), std::nullopt}};
    document.systems = {"db1/orders", "logs"};
    // The numbers fit together: 48000 used and 80000 remaining make 128000, and 48000 / 128000 is
    // 0.375, shown as 38 percent. As 3/8, the fraction is exact in binary, so it can be compared
    // with plain equality.
    document.context = SavedContext{0.375, 38, 48000, 80000, "compact", "128k tokens", true};
    document.name = "Orders";
    document.group = "Work";
    return document;
}

// Each transcript entry has a kind and little else, and the session keeps its defaults, so what
// the writer does with unset values shows up in the output.
SavedConversation minimalDocument() {
    SavedConversation document;
    document.transcript = {{"message", std::nullopt, std::nullopt, std::nullopt},
                           {"activity", std::nullopt, std::nullopt, SavedActivity{}},
                           {"chart", std::nullopt, std::nullopt, std::nullopt}};
    // The entry at index 1 was just built with an activity, so dereferencing the optional is
    // valid. The query carries a status and nothing more.
    document.transcript[1].activity->queries = {SavedQuery{"ran", {}, {}, {}, {}, {}}};
    return document;
}

TEST(SavedConversationDocument, RoundTrips) {
    for (const SavedConversation& document : {fullDocument(), minimalDocument()}) {
        const QByteArray bytes = document.encoded();
        const auto read = readSavedConversation(bytes);
        ASSERT_TRUE(read.has_value()) << bytes.toStdString();
        EXPECT_EQ(*read, document);
        // Neither builder sets the format, yet it must be there after reading, since a document
        // without one is refused.
        EXPECT_EQ(read->format, "mac-1");
    }
    // Absent optionals are left out, never written as null.
    EXPECT_FALSE(minimalDocument().encoded().contains("null"));
    // An absent value written as an empty object or list would slip past the text search above, so
    // two keys are also looked up by name.
    const QJsonObject minimal = minimalDocument().toJson();
    EXPECT_FALSE(minimal.contains("context"));
    EXPECT_FALSE(minimal.value("session").toObject().contains("knowledge"));
    // This number is 2^53 + 1. Had toJson stored it as a double, it would come back as
    // 9007199254740992.
    EXPECT_EQ(fullDocument().toJson().value("session").toObject().value("compactedTurnCount").toInteger(),
              9007199254740993);
}

// Every optional key null, and a key nobody knows in every object.
TEST(SavedConversationDocument, NullIsAbsentAndExtraKeysAreIgnored) {
    // The extra keys hold an object, lists, numbers, a text, a boolean and null, so ignoring them
    // can't depend on their type. sourceReports gets none because its keys are data. The second
    // query and the second transcript entry leave optional keys out where the first ones write
    // null, which puts both forms of absence in one document.
    const QJsonObject object = test::jsonObject(R"({
        "format": "mac-1", "extra": {"x": [1]},
        "session": {
            "selectedText": "", "openingAnswer": "", "extra": 1,
            "turns": [{"role": "user", "content": "q", "extra": null}],
            "compactedBrief": null, "compactedTurnCount": 0, "knowledge": null,
            "sourceEverUsed": false, "webSearchOff": false, "agentState": null,
            "databaseReports": [], "sourceReports": {}, "turnSources": [[]], "lastSources": {},
            "showsReasoning": false,
            "requestHistory": [{"id": "A", "question": "q", "status": "pending", "contextRequestID": null,
                                "extra": true}]
        },
        "transcript": [
            {"kind": "message", "role": null, "text": null, "activity": null, "extra": 2},
            {"kind": "activity", "extra": "x",
             "activity": {"source": null, "reasoning": "", "state": "", "showsReasoning": false, "extra": [],
                          "queries": [{"status": "ran", "sql": null, "reason": null, "detail": null,
                                       "exploring": null, "source": null, "extra": 3},
                                      {"status": "ran", "source": {"command": "pg", "name": "db", "extra": 4}}]}}
        ],
        "files": [{"name": "a.txt", "size": 1, "sha256": "ff", "text": null, "extra": 5}],
        "forgotten": [],
        "systems": [],
        "context": {"fraction": 0.5, "percent": 50, "used": 10, "remaining": 10, "state": "ok",
                    "window": null, "windowKnown": true, "extra": 6},
        "name": null,
        "group": null
    })");
    const std::optional<SavedConversation> read = SavedConversation::fromJson(object);
    ASSERT_TRUE(read);

    // Fields not set below must equal their defaults. The empty texts in the JSON match unset
    // strings because Qt compares a null and an empty QString as equal.
    SavedConversation expected;
    expected.session.turns = {{"user", "q"}};
    // One turn without sources, matching [[]] in the JSON, which is different from having no turns
    // at all.
    expected.session.turnSources = {{}};
    expected.session.requestHistory = {{"A", "q", "pending", std::nullopt}};
    SavedActivity activity;
    activity.queries = {SavedQuery{"ran", {}, {}, {}, {}, {}},
                        SavedQuery{"ran", {}, {}, {}, {}, AssistSource{"pg", "db"}}};
    expected.transcript = {{"message", std::nullopt, std::nullopt, std::nullopt},
                           {"activity", std::nullopt, std::nullopt, activity}};
    expected.files = {{"a.txt", 1, "ff", std::nullopt}};
    expected.context = SavedContext{0.5, 50, 10, 10, "ok", std::nullopt, true};
    EXPECT_EQ(*read, expected);
}

// The document with one value replaced (or, with an undefined value, removed) at a path of keys.
QJsonObject changed(QJsonObject object, QStringList path, const QJsonValue& value) {
    // The path is this call's own copy, so taking keys off it leaves the caller's list alone. It
    // must hold at least one key.
    const QString key = path.takeFirst();
    if (path.isEmpty()) {
        if (value.isUndefined()) {
            object.remove(key);
        } else {
            object.insert(key, value);
        }
        return object;
    }
    // Qt hands out JSON values as copies, so each level changes its copy and puts it back into the
    // parent. For files, 0, text the array branch takes "files" and 0, and the nested call sets
    // "text".
    QJsonValue inner = object.value(key);
    if (inner.isArray()) {
        QJsonArray array = inner.toArray();
        // The index must exist, and a key must follow it: an element can be changed inside but not
        // replaced as a whole.
        const int index = path.takeFirst().toInt();
        array[index] = changed(array.at(index).toObject(), path, value);
        object.insert(key, array);
    } else {
        // A key that is not there yet reads as an empty object, so a path can also add new
        // entries.
        object.insert(key, changed(inner.toObject(), path, value));
    }
    return object;
}

TEST(SavedConversationDocument, Refusals) {
    using Refusal = SavedConversationRefusal;
    // Each altered case differs from this object in one place, and the first case shows that the
    // unaltered object is accepted, so a refusal can be put down to that one change.
    const QJsonObject full = fullDocument().toJson();
    const auto bytes = [](const QJsonObject& object) { return QJsonDocument(object).toJson(); };
    // No refusal means the document must be readable. A format that is missing or null counts as
    // unreadable, while any other text than the exact "mac-1", even "MAC-1", counts as another
    // version.
    const struct {
        const char* name;
        QByteArray document;
        std::optional<Refusal> refusal;
    } cases[] = {
        {"the document as written", bytes(full), std::nullopt},
        {"no format", bytes(changed(full, {"format"}, QJsonValue::Undefined)), Refusal::unreadable},
        {"format null", bytes(changed(full, {"format"}, QJsonValue::Null)), Refusal::unreadable},
        {"format in other letter case", bytes(changed(full, {"format"}, "MAC-1")), Refusal::otherVersion},
        {"another format", bytes(changed(full, {"format"}, "mac-2")), Refusal::otherVersion},
        {"count as text", bytes(changed(full, {"session", "compactedTurnCount"}, "3")), Refusal::unreadable},
        {"count with a fraction", bytes(changed(full, {"session", "compactedTurnCount"}, 2.5)),
         Refusal::unreadable},
        {"flag as a number", bytes(changed(full, {"session", "sourceEverUsed"}, 1)), Refusal::unreadable},
        {"required key missing deep inside",
         bytes(
             changed(full, {"transcript", "1", "activity", "queries", "0", "status"}, QJsonValue::Undefined)),
         Refusal::unreadable},
        {"optional value of another type", bytes(changed(full, {"files", "0", "text"}, 7)),
         Refusal::unreadable},
        {"null inside a list of texts", bytes(changed(full, {"systems"}, QJsonArray{"a", QJsonValue::Null})),
         Refusal::unreadable},
        {"map of reports holding a text", bytes(changed(full, {"session", "sourceReports", "pg:x"}, "r")),
         Refusal::unreadable},
        {"source without a name",
         bytes(changed(full, {"transcript", "1", "activity", "queries", "0", "source", "name"},
                       QJsonValue::Undefined)),
         Refusal::unreadable},
        {"not JSON", "{\"format\": \"mac-1\",", Refusal::unreadable},
        {"a list", "[]", Refusal::unreadable},
        {"nothing", "", Refusal::unreadable},
    };
    for (const auto& c : cases) {
        const auto read = readSavedConversation(c.document);
        if (c.refusal) {
            // The error may be read only when there is no value, so a wrongly accepted document
            // has to end the test here.
            ASSERT_FALSE(read.has_value()) << c.name;
            EXPECT_EQ(read.error(), *c.refusal) << c.name;
        } else {
            EXPECT_TRUE(read.has_value()) << c.name;
        }
    }
    // Refusal is an alias of SavedConversationRefusal, so this builds the refusal from its own
    // enumerator to get at the message. The whole sentence is compared, and rewording it means
    // changing it here too.
    EXPECT_EQ(SavedConversationRefusal(Refusal::unreadable).message(),
              "This conversation cannot be read: what is stored is not a conversation Quenmar can open.");
    EXPECT_EQ(SavedConversationRefusal(Refusal::otherVersion).message(),
              "This conversation was saved by another version of Quenmar and cannot be opened here.");
}

}  // namespace
}  // namespace quenmar
