// The conversation store through the real runner and the scripted fake engine: the envelope of every
// reply, the store key (read, made, refused), what each operation sends and reads back, and runs beside
// the runner's own requests.

#include "app/conversations/ConversationsStore.h"
#include "app/conversations/KeychainConversationsKey.h"
#include "app/conversations/SavedConversation.h"
#include "app/engine/AssistSession.h"
#include "app/engine/EngineTestSupport.h"
#include "support/FakeKeychain.h"
#include "support/GTestQtPrinters.h"
#include "support/conversations/ConversationsTesting.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <thread>

namespace quenmar::test {
namespace {

using testing::FakeKeychain;
using Op = FakeKeychain::Operation;

// Expected when conversations are saved but no key is stored for them. The tests compare the whole
// message, so a change of wording in the store has to be made here too.
const QString kKeyMissing = QStringLiteral(
    "The saved conversations cannot be read on this computer because their key is missing. Delete them to "
    "start "
    "again.");
// Shared by two cases in KeychainFailures: a keychain read that fails, and a stored value that is
// not UTF-8.
const QString kKeyUnreadable = QStringLiteral(
    "The key for the saved conversations could not be read from the keyring. Nothing was changed.");

// Only the count varies. "exists" stays true even for 0, so a test that gets a key made with this
// reply shows that the count decides, not the presence of the database file.
QByteArray statusReply(int conversations) {
    return QStringLiteral(
               R"({"ok":true,"path":"/data/Quenmar/conversations.db","exists":true,"conversations":%1,)"
               R"("bytes":2048})")
        .arg(conversations)
        .toUtf8();
}

// Joins a store to the scripted engine and an in-memory keychain. Members are built in the order
// they are declared, so the engine and the keychain have to stay above the key object and the
// store that use them.
class ConversationsStoreTest : public ::testing::Test {
protected:
    FakeEngineRunner fake;
    FakeKeychain keychain;
    std::shared_ptr<KeychainConversationsKey> keys = std::make_shared<KeychainConversationsKey>(keychain);
    // The retention setting the store sends along: 30 goes out as the number 30, and no value goes
    // out as "forever".
    std::optional<int> days = 30;
    // The lambda looks at the member when the store asks, so a test can change the setting after
    // the store is built and see the next save send the new one.
    ConversationsStore store{fake.runner, keys, [this] { return days; }};

    // Needed by tests that are not about making a key. With an empty keychain, list would first
    // run "status" to find out whether a key may be made, and that extra run would need a reply of
    // its own.
    void storeKey(const QByteArray& key = "stored-key") { storeConversationsKey(keychain, key); }

    // Every operation answers `reply`, reading its input first.
    void answerAll(const QByteArray& reply, int exitStatus = 0) {
        // The "..." stands for whatever operation follows, so one reply serves them all. Reading
        // the input matters: an engine that closes its input early makes the operation fail,
        // whatever it answers.
        fake.engine.setScript(
            FakeEngineScript().when({"conversations", "..."}).readInput().out(reply).exit(exitStatus));
    }

    // Picks runs by their exact argument list, so a run with anything beyond the two words is not
    // found. The engine keeps its runs when a new script is set, so the list grows over a whole
    // test.
    QList<FakeEngineRun> runs(const QString& operation) const {
        QList<FakeEngineRun> found;
        for (const FakeEngineRun& run : fake.engine.runs())
            if (run.arguments == QStringList{"conversations", operation}) found << run;
        return found;
    }
};

// Uses remove because its success needs no members beyond "ok", which leaves the envelope alone to
// decide the result.
TEST_F(ConversationsStoreTest, TheEnvelopeOfEveryReply) {
    storeKey();
    struct Case {
        const char* name;
        QByteArray output;
        int exitStatus = 0;
        std::optional<QString> failure = std::nullopt;  // none: success
    };
    // One message for all output that is not a single JSON object with a Boolean "ok", and also
    // for an "error" that is not text.
    const QString noAnswer = QStringLiteral("Conversations could not be used: the engine gave no answer.");
    // The exit status outranks the output. With status 1 even {"ok":true} is a failure, and with
    // status 3 the engine's "Disk full." gives way to the general message.
    const Case cases[] = {
        {"ok", R"({"ok":true})"},
        {"ok with other members", R"({"ok":true,"error":null,"more":[1]})"},
        {"the engine's error", R"({"ok":false,"error":"The store is locked."})", 0, "The store is locked."},
        {"no error text", R"({"ok":false})", 0, "Conversations could not be used."},
        // A blank error would leave the user with an empty message.
        {"empty error text", R"({"ok":false,"error":""})", 0, "Conversations could not be used."},
        {"blank error text", R"({"ok":false,"error":" \n "})", 0, "Conversations could not be used."},
        {"empty output", "", 0, noAnswer},
        {"an array", "[]", 0, noAnswer},
        {"not JSON", "ok", 0, noAnswer},
        {"two documents", R"({"ok":true}{"ok":true})", 0, noAnswer},
        {"ok is not Boolean", R"({"ok":1})", 0, noAnswer},
        {"error is not text", R"({"ok":false,"error":5})", 0, noAnswer},
        {"the engine stopped", R"({"ok":true})", 1, "Conversations could not be used: the engine stopped."},
        {"stopped with its own words", R"({"ok":false,"error":"Disk full."})", 3,
         "Conversations could not be used: the engine stopped."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerAll(c.output, c.exitStatus);
        const auto result = store.remove("A");
        if (c.failure) {
            ASSERT_FALSE(result.has_value());
            // A bad envelope counts as a failure. The other kind, unexpectedReply, is for replies
            // that say ok but carry members of the wrong shape, as RepliesOfTheWrongShape checks.
            EXPECT_EQ(result.error().kind(), ConversationsStoreError::Case::failure);
            EXPECT_EQ(result.error().message(), *c.failure);
        } else {
            // GoogleTest evaluates the streamed text only when the check fails, so error() is not
            // asked of a successful result.
            EXPECT_TRUE(result.has_value()) << result.error().message().toStdString();
        }
    }
}

// Deleting everything needs no key, so the keychain plays no part and the message can come only
// from the engine that was not found. The store puts its own prefix before the runner's
// explanation.
TEST_F(ConversationsStoreTest, WithoutAnEngineEveryOperationSaysSo) {
    RewriteRunner::Dependencies dependencies;
    dependencies.location.projectRoot = fake.root.path();  // no packaged engine, no src/cli.js
    ConversationsStore lost(RewriteRunner::create(std::move(dependencies)), keys);
    const auto result = lost.removeAll();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(
        result.error().message(),
        "Conversations could not be used: Quenmar could not find its rewrite engine. Rebuild the development "
        "app or reinstall the packaged application.");
}

TEST_F(ConversationsStoreTest, TheKeyTravelsOnlyInTheEnvironmentOfKeyedOperations) {
    // Even when the application itself was started with a key in its environment.
    ScopedVariable inherited("QUENMAR_CONVERSATIONS_KEY", QByteArray("inherited"));
    // This value differs from the inherited one. Finding "secret-key" in the list run therefore
    // proves that the inherited value was replaced, and finding no variable in the other runs
    // proves that it was removed.
    storeKey("secret-key");
    // The list needs a reply of its own because "conversations" has to be an array there, while
    // the status reads an integer under the same name. The deletes ignore the extra members of the
    // status reply.
    fake.engine.setScript(FakeEngineScript()
                              .when({"conversations", "list"})
                              .readInput()
                              .out(R"({"ok":true,"conversations":[]})")
                              .when({"conversations", "..."})
                              .readInput()
                              .out(statusReply(0)));
    ASSERT_TRUE(store.list().has_value());
    ASSERT_TRUE(store.status().has_value());
    ASSERT_TRUE(store.removeAll().has_value());
    ASSERT_TRUE(store.remove("X").has_value());

    const FakeEngineRun list = runs("list").value(0);
    EXPECT_EQ(list.environment.value("QUENMAR_CONVERSATIONS_KEY"), "secret-key");
    // Command-line arguments can show up in the system's process list, so the key must not be
    // passed that way.
    EXPECT_FALSE(list.arguments.join(' ').contains("secret-key"));
    EXPECT_EQ(list.workingDirectory, fake.root.path());
    // Compares the whole object, so a further member in the list's input would fail here as well.
    EXPECT_EQ(inputObject(list), QJsonObject({{"retentionDays", 30}}));
    for (const QString operation : {"status", "delete-all", "delete"}) {
        SCOPED_TRACE(operation.toStdString());
        const FakeEngineRun run = runs(operation).value(0);
        EXPECT_FALSE(run.environment.contains("QUENMAR_CONVERSATIONS_KEY"));
        // No connection secret reaches a conversations run either.
        EXPECT_FALSE(run.environment.contains("QUENMAR_CONNECTION_SECRETS"));
    }
    // "status" and "delete-all" read an input that ends at once.
    EXPECT_EQ(runs("status").value(0).input, QByteArray());
    // The recorded input is optional. Being equal to an empty byte array takes a recorded input
    // that held nothing, which a missing one would not satisfy.
    EXPECT_EQ(runs("delete-all").value(0).input, QByteArray());
    EXPECT_EQ(inputObject(runs("delete").value(0)), QJsonObject({{"id", "X"}}));
}

// Follows list through an empty keychain. The store first runs "status"; a count of 0 leads to a
// new key and then the list run, while a count of 3 or a failed status ends the operation before
// the list is run.
TEST_F(ConversationsStoreTest, KeyForUseWhenNoKeyIsStored) {
    struct Case {
        const char* name;
        std::optional<int> saved;  // none: "status" fails
        QString refusal;           // empty: a key is made
    };
    // Only a status that says nothing is saved allows a key: one made over saved conversations could never
    // read them.
    const Case cases[] = {
        {"nothing saved", 0, {}},
        {"status fails", std::nullopt, "Conversations could not be used: the engine stopped."},
        {"conversations saved", 3, kKeyMissing},
    };
    // Each round has its own keychain, so the key made in the first case cannot satisfy the later
    // ones. The engine is shared, and its recorded runs carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKeychain emptyKeychain;
        ConversationsStore fresh(fake.runner, std::make_shared<KeychainConversationsKey>(emptyKeychain));
        FakeEngineScript script;
        script.when({"conversations", "status"}).readInput();
        if (c.saved) {
            script.out(statusReply(*c.saved));
        } else {
            // No output and exit status 1 make the status itself fail, so the store cannot know
            // whether anything is saved and has to refuse.
            script.exit(1);
        }
        script.when({"conversations", "..."}).readInput().out(R"({"ok":true,"conversations":[]})");
        fake.engine.setScript(script);

        // Runs from earlier rounds are still recorded. The first case starts at 0 and adds one
        // list run, so both refused cases start at 1 and have to end at 1.
        const qsizetype listsBefore = runs("list").size();
        const auto listed = fresh.list();
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(listed.has_value()) << listed.error().message().toStdString();
            const auto made =
                emptyKeychain.item(KeychainConversationsKey::service, KeychainConversationsKey::account);
            ASSERT_TRUE(made.has_value());
            // The item is readable once the device has been unlocked after a start, and it does
            // not move to another device.
            EXPECT_EQ(made->accessibility, platform::KeychainAccessibility::afterFirstUnlockThisDeviceOnly);
            // The last list run belongs to this round. The key it was given has to be the stored
            // one, or the next start could not read what this run wrote.
            EXPECT_EQ(runs("list").last().environment.value("QUENMAR_CONVERSATIONS_KEY"),
                      QString::fromUtf8(*made->data));
        } else {
            ASSERT_FALSE(listed.has_value());
            EXPECT_EQ(listed.error().message(), c.refusal);
            EXPECT_EQ(emptyKeychain.itemCount(), 0);
            EXPECT_EQ(runs("list").size(), listsBefore);
            // Deleting and reading the status need no key.
            EXPECT_TRUE(fresh.remove("A").has_value());
            EXPECT_TRUE(fresh.removeAll().has_value());
            // Status succeeds whenever the script gives it a count, even with conversations saved
            // and no key, so only the scripted exit makes it fail.
            EXPECT_EQ(fresh.status().has_value(), c.saved.has_value());
        }
    }
}

TEST_F(ConversationsStoreTest, KeychainFailures) {
    // The status says that nothing is saved, which would allow a new key. A store that took a
    // failed read for a missing key would therefore add one, and the add count below would show
    // it.
    answerAll(statusReply(0));
    // A read that fails: the keychain's own status is not shown, and nothing is made.
    keychain.failNext(Op::copy, platform::errSecAuthFailed);
    auto listed = store.list();
    ASSERT_FALSE(listed.has_value());
    EXPECT_EQ(listed.error().message(), kKeyUnreadable);
    // A key added after a failed read could clash with one that is still there but could not be
    // reached for the moment.
    EXPECT_EQ(keychain.callCount(Op::add), 0);
    // A value that is not UTF-8 cannot be read either.
    storeKey(QByteArray("\xff\xfe", 2));
    // The scripted keychain failure was used up by the first list. This read does succeed, but the
    // byte 0xFF occurs nowhere in valid UTF-8, so the value cannot become a key.
    listed = store.list();
    ASSERT_FALSE(listed.has_value());
    EXPECT_EQ(listed.error().message(), kKeyUnreadable);

    // Making it fails.
    FakeKeychain locked;
    // This keychain is empty and the status reports 0, so the store gets as far as adding a key,
    // and that step is the one that fails.
    ConversationsStore refused(fake.runner, std::make_shared<KeychainConversationsKey>(locked));
    locked.failNext(Op::add, platform::errSecAuthFailed);
    listed = refused.list();
    ASSERT_FALSE(listed.has_value());
    // Unlike a failed read, a failed add does show the keychain's status. The keychain's sentence
    // is put in parentheses with its own full stop, which explains the punctuation at the end.
    EXPECT_EQ(listed.error().message(),
              "Conversations could not be used: the key could not be made (Could not access the API key in "
              "the keyring (status -25293).).");
}

// The key matters only when something is saved. With a count of 0, or with a status that fails,
// the state is ready although no key exists; with a count of 2 the stored item decides between
// ready, missing and unreadable.
TEST_F(ConversationsStoreTest, KeyStateNeverMakesAKey) {
    struct Case {
        const char* name;
        std::optional<int> saved;
        std::optional<QByteArray> stored;  // none: no item
        bool readFails = false;
        ConversationsStore::KeyState state;
    };
    using enum ConversationsStore::KeyState;
    const Case cases[] = {
        {"nothing saved, no key", 0, std::nullopt, false, ready},
        {"status fails", std::nullopt, std::nullopt, false, ready},
        {"saved, key stored", 2, "k", false, ready},
        {"saved, no key", 2, std::nullopt, false, missing},
        {"saved, empty key", 2, "", false, missing},
        {"saved, read fails", 2, "k", true, unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKeychain own;
        // An empty value and no value are different here: "" stores an item without content, and
        // std::nullopt stores no item. Both have to come out as missing.
        if (c.stored) storeConversationsKey(own, *c.stored);
        // The key "k" is in place in this case, so only the failed read can turn the state from
        // ready to unreadable.
        if (c.readFails) own.failNext(Op::copy, platform::errSecInteractionNotAllowed);
        ConversationsStore probe(fake.runner, std::make_shared<KeychainConversationsKey>(own));
        if (c.saved) {
            answerAll(statusReply(*c.saved));
        } else {
            answerAll("", 1);
        }
        EXPECT_EQ(probe.keyState(), c.state);
        // Asking for the state must leave the keychain as it was, even where list would have gone
        // on to make a key.
        EXPECT_EQ(own.callCount(Op::add), 0);
    }
}

TEST(KeychainConversationsKey, MakesAFreshKeyAndTouchesNoStoredOne) {
    FakeKeychain keychain;
    KeychainConversationsKey keys(keychain);
    const auto made = keys.makeKey();
    ASSERT_TRUE(made.has_value());
    // Base64 turns 3 bytes into 4 characters. The 32 bytes are 10 groups of 3, giving 40
    // characters, and 2 bytes left over, which give 3 characters and one "=": 44 in all.
    EXPECT_EQ(made->size(), 44);
    EXPECT_TRUE(made->endsWith('='));
    EXPECT_EQ(QByteArray::fromBase64(made->toLatin1()).size(), 32);
    // Reads the key back through the keychain, so makeKey must have stored it and not just
    // returned it.
    EXPECT_EQ(keys.existingKey().value(), *made);
    // A stored key is never replaced.
    const auto again = keys.makeKey();
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), APIKeyStoreError::keychain(platform::errSecDuplicateItem));
    EXPECT_EQ(keys.existingKey().value(), *made);
    // Adding without updating is what protects the stored key: the keychain refuses a second item,
    // where an update would replace the only key to the saved conversations.
    EXPECT_EQ(keychain.callCount(Op::update), 0);

    // No random bytes: -108, whatever the generator said.
    KeychainConversationsKey noRandom(keychain, [](QByteArray&) { return false; });
    // The keychain still holds the key from above, yet the error is not the duplicate one. The
    // random bytes are therefore asked for before anything is added.
    EXPECT_EQ(noRandom.makeKey().error(), APIKeyStoreError::keychain(platform::errSecAllocate));
}

TEST(KeychainConversationsKey, AnEmptyItemTakesTheNewKey) {
    // An empty value reads as no key; adding beside it would fail with -25299 for ever.
    FakeKeychain keychain;
    storeConversationsKey(keychain, "");
    KeychainConversationsKey keys(keychain);
    // There are two levels here: value() says that the read succeeded, and the std::nullopt inside
    // says that it found no key.
    EXPECT_EQ(keys.existingKey().value(), std::nullopt);
    const auto made = keys.makeKey();
    ASSERT_TRUE(made.has_value()) << made.error().message().toStdString();
    EXPECT_EQ(keys.existingKey().value(), *made);
}

TEST_F(ConversationsStoreTest, SaveSendsTheDocumentNestedAndItsIntegersExactly) {
    storeKey();
    answerAll(R"({"ok":true})");
    // Above 2^53 a double would lose the last digit.
    const QByteArray document = R"({"format":"mac-1","files":[{"size":9007199254740993}],"fraction":0.25})";
    // 2^53 is 9007199254740992 and the size in the document is one more, so a passage through
    // double would turn the final 3 into a 2.
    ASSERT_TRUE(store.save("ID-1", "Disk space", {"pg:orders", "files"}, document).has_value());
    days = std::nullopt;
    ASSERT_TRUE(store.save("ID-1", "Disk space", {}, document).has_value());

    const QList<FakeEngineRun> saves = runs("save");
    ASSERT_EQ(saves.size(), 2);
    ASSERT_TRUE(saves[0].input);
    // Looks at the raw text that was sent, since the exact digits are the point and a parsed
    // number could hide how they were written.
    EXPECT_TRUE(saves[0].input->contains("9007199254740993")) << saves[0].input->toStdString();
    const QJsonObject input = inputObject(saves[0]);
    EXPECT_EQ(input.value("id"), "ID-1");
    EXPECT_EQ(input.value("title"), "Disk space");
    EXPECT_EQ(input.value("sources"), QJsonArray({"pg:orders", "files"}));
    // The document has to arrive as a nested JSON object, not as a string that contains JSON.
    EXPECT_EQ(input.value("document"), QJsonDocument::fromJson(document).object());
    EXPECT_EQ(input.value("retentionDays"), 30);
    EXPECT_EQ(inputObject(saves[1]).value("retentionDays"), "forever");

    // The script would still answer ok, so this failure must come from the store, which cannot
    // nest text that does not parse.
    const auto notJson = store.save("ID-1", "t", {}, "{no");
    ASSERT_FALSE(notJson.has_value());
    EXPECT_EQ(notJson.error().message(),
              "Conversations could not be used: the conversation could not be written.");
}

TEST_F(ConversationsStoreTest, AnInputTheEngineDoesNotTakeFailsTheOperation) {
    storeKey();
    // The engine closes its input, waits 50 ms and then answers ok. The save must fail all the
    // same, because the engine cannot have taken the whole conversation.
    fake.engine.setScript(
        FakeEngineScript().when({"conversations", "save"}).closeInput().sleepMs(50).out(R"({"ok":true})"));
    // 1 << 20 is 1048576 characters, well above the 64 KiB a Linux pipe holds by default. A short
    // document could fit in the pipe's buffer and be written without the closed end being noticed.
    const QByteArray large = R"({"text":")" + QByteArray(1 << 20, 'x') + R"("})";
    const auto saved = store.save("ID-1", "t", {}, large);
    ASSERT_FALSE(saved.has_value());
    EXPECT_TRUE(saved.error().message().startsWith(
        "Conversations could not be used: The Quenmar engine stopped reading its input"))
        << saved.error().message().toStdString();
}

TEST_F(ConversationsStoreTest, SavedThenLoadedAndReopenedComesBackEqual) {
    storeKey();
    answerAll(R"({"ok":true})");
    // A conversation as the keeper writes it, with a size beyond what a double holds exactly.
    SavedConversation original;
    original.session.selectedText = "df -h says 97%";
    original.session.turns = {AssistTurn{"user", "Why is the disk full?"}, AssistTurn{"assistant", "Logs."}};
    original.session.compactedTurnCount = 2;
    original.transcript = {SavedTranscriptEntry{"message", "you", "Why is the disk full?", std::nullopt}};
    original.files = {SavedFile{"huge.log", 9007199254740993, QString(64, u'a'), std::nullopt}};
    original.context = AssistContext();
    // The numbers agree with each other: 3700 used and 6300 remaining make 10000, of which 3700 is
    // 0.37, or 37 percent.
    original.context->fraction = 0.37;
    original.context->percent = 37;
    original.context->used = 3700;
    original.context->remaining = 6300;
    original.name = "Disk";
    ASSERT_TRUE(store.save("ID-7", "Disk", {}, original.encoded()).has_value());
    // The engine gives back what it was handed.
    const QJsonValue sent = inputObject(runs("save").value(0)).value("document");
    // The replies below are built from the text that was really sent, so the comparison covers
    // both directions: encoding into the save and decoding out of load and reopen.
    const QByteArray sentText = encodeJsonValue(sent).value();
    answerAll(R"({"ok":true,"conversation":{"id":"ID-7","document":)" + sentText + "}}");
    const auto loaded = store.load("ID-7");
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message().toStdString();
    EXPECT_TRUE(loaded->contains("9007199254740993"));
    EXPECT_EQ(readSavedConversation(*loaded).value(), original);
    EXPECT_EQ(inputObject(runs("load").value(0)), QJsonObject({{"id", "ID-7"}}));

    answerAll(R"({"ok":true,"conversations":[{"id":"ID-7","updatedAt":"2024-05-01T10:00:00Z","document":)" +
              sentText + "}]}");
    // The arguments are the ids wanted, whether to fill up with others, the ids to skip and the
    // limit, as the input checked below shows. ID-8 is asked for but not in the reply, so the
    // result has one entry, not one for each id.
    const auto reopened = store.reopen({"ID-7", "ID-8"}, true, {"ID-1"}, 8);
    ASSERT_TRUE(reopened.has_value());
    ASSERT_EQ(reopened->size(), 1);
    EXPECT_EQ(reopened->first().id, "ID-7");
    EXPECT_EQ(reopened->first().updatedAt, "2024-05-01T10:00:00Z");
    EXPECT_EQ(readSavedConversation(reopened->first().document).value(), original);
    EXPECT_EQ(inputObject(runs("reopen").value(0)), QJsonObject({{"retentionDays", 30},
                                                                 {"ids", QJsonArray{"ID-7", "ID-8"}},
                                                                 {"fill", true},
                                                                 {"skip", QJsonArray{"ID-1"}},
                                                                 {"limit", 8}}));
}

TEST_F(ConversationsStoreTest, RepliesOfTheWrongShape) {
    storeKey();
    // The first row has no title and is accepted. The second also lacks "createdAt", and that one
    // gap fails the whole list. The index in the message counts from 0, so the second row is
    // conversations[1].
    answerAll(
        R"({"ok":true,"conversations":[{"id":"A","createdAt":"c","updatedAt":"u","sources":[],"bytes":3},)"
        R"({"id":"B","updatedAt":"u","sources":[],"bytes":3}]})");
    const auto listed = store.list();
    ASSERT_FALSE(listed.has_value());
    EXPECT_EQ(listed.error().kind(), ConversationsStoreError::Case::unexpectedReply);
    EXPECT_EQ(listed.error().message(),
              "The engine's answer could not be read: \"conversations[1].createdAt\" is missing.");

    answerAll(R"({"ok":true,"conversations":[{"id":"A","title":"T","createdAt":"c","updatedAt":"u",)"
              R"("sources":["pg:x"],"bytes":3,"unreadable":true}]})");
    // The row is filled by position: id, title, created, updated, sources, bytes, unreadable.
    // Reordering the members of Row would break this line or silently change its meaning.
    EXPECT_EQ(store.list().value(),
              (QList<ConversationsStore::Row>{{"A", "T", "c", "u", {"pg:x"}, 3, true}}));

    struct LoadCase {
        const char* name;
        QByteArray reply;
        QString message;
    };
    const QString none = QStringLiteral("Conversations could not be used: the engine gave no conversation.");
    // A conversation that is null, not an object or without a document means that the engine gave
    // none. Only a reply without the member at all counts as one that cannot be read.
    const LoadCase loads[] = {
        {"null conversation", R"({"ok":true,"conversation":null})", none},
        {"no document", R"({"ok":true,"conversation":{"id":"A"}})", none},
        {"not an object", R"({"ok":true,"conversation":[1]})", none},
        {"no conversation", R"({"ok":true})",
         "The engine's answer could not be read: \"conversation\" is missing."},
    };
    for (const LoadCase& c : loads) {
        SCOPED_TRACE(c.name);
        answerAll(c.reply);
        const auto loaded = store.load("A");
        ASSERT_FALSE(loaded.has_value());
        EXPECT_EQ(loaded.error().message(), c.message);
    }

    answerAll(R"({"ok":true,"conversations":[{"document":{}},{"id":5,"document":{}},{"id":"A"},)"
              R"({"id":"B","document":{"n":1}},7,{"id":"C","updatedAt":3,"document":"text"}]})");
    // Reopening skips bad entries where list would fail. Of the six, four are dropped: no id, an
    // id that is a number, no document, and a bare 7. B and C stay with an empty date, since
    // theirs is absent or not text, and C shows that a document may be any JSON value, kept with
    // its quotes.
    EXPECT_EQ(store.reopen({}, true, {}, 8).value(),
              (QList<ConversationsStore::Stored>{{"B", "", R"({"n":1})"}, {"C", "", R"("text")"}}));
    answerAll(R"({"ok":true,"conversations":{}})");
    EXPECT_EQ(store.reopen({}, true, {}, 8).error().kind(), ConversationsStoreError::Case::unexpectedReply);

    // The text "3" is not converted to a number. A wrong count could otherwise pass for a real
    // one, and the count decides whether a key may be made.
    answerAll(R"({"ok":true,"path":"/p","exists":true,"conversations":"3","bytes":1})");
    EXPECT_EQ(store.status().error().message(),
              "The engine's answer could not be read: \"conversations\" is not an integer.");
}

TEST_F(ConversationsStoreTest, RunsBesideAQuestionAndOutlivesItsStop) {
    storeKey();
    // The files keep the two runs in step. Each run touches one when it has started, the question
    // then hangs until it is cancelled, and the list waits for "gate", so both are certain to be
    // running when Stop comes.
    fake.engine.setScript(FakeEngineScript()
                              .when({"assist-chat"})
                              .readInput()
                              .touch(fake.engine.path("asking"))
                              .hang()
                              .when({"conversations", "list"})
                              .readInput()
                              .touch(fake.engine.path("listing"))
                              .waitForFile(fake.engine.path("gate"))
                              .out(R"({"ok":true,"conversations":[]})"));
    Collected<Result<AssistAnswer, RewriteRunnerError>> answer;
    fake.runner->runAssistChat(AssistSession(), "Why?", AnswerDetail::normal, {}, answer.handler());
    ASSERT_TRUE(fake.engine.waitFor("asking"));

    std::optional<Result<QList<ConversationsStore::Row>, ConversationsStoreError>> listed;
    // list blocks its caller until the engine answers, so it needs a thread of its own while the
    // test goes on to cancel the question.
    std::thread queue([&] { listed = store.list(); });
    ASSERT_TRUE(fake.engine.waitFor("listing"));
    // The question's Stop ends the question only.
    fake.runner->cancel();
    ASSERT_TRUE(answer.waitFor());
    EXPECT_EQ(answer.first().error().kind(), RewriteRunnerError::Case::cancelled);
    // Opened only after the question has ended, so the list was still unfinished when the cancel
    // took effect.
    fake.engine.open("gate");
    // The thread writes `listed`, so it has to be joined before the result is read.
    queue.join();
    ASSERT_TRUE(listed.has_value());
    EXPECT_TRUE(listed->has_value());
}

}  // namespace
}  // namespace quenmar::test
