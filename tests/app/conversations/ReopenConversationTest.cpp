/*
 * Checks what a conversation keeps when it is saved and reopened. The save helper hands an
 * AssistSession to SavedConversation::make, and reopened then builds a session, notes for the
 * reader and a map of remembered files from that record. Added files come back when their texts
 * were saved; otherwise notes name them and their fingerprints are remembered. Sources are named
 * but not attached again, and the reopened session gets a log key of its own. The last test covers
 * the time and size texts for given locales.
 */
#include "app/conversations/LocaleTexts.h"
#include "app/conversations/ReopenedConversation.h"
#include "app/conversations/SavedConversation.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

const QString kEmptySha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The files are added as b.txt, then a.txt, so a test can tell the order of adding from sorted
// order. Both turns carry a "files" tag, one tag list per turn.
AssistSession sessionWithFiles() {
    AssistSession session;
    session.logSessionKey = "OLD";
    session.selectedText = "selected";
    session.openingAnswer = "opening";
    session.turns = {{"user", "q"}, {"assistant", "a"}};
    session.turnSources = {{"files"}, {"files"}};
    session.addedFiles = {{"b.txt", "bee"}, {"a.txt", "ay"}};
    session.agentState = "state";
    return session;
}

// Transcript, context, name and group stay empty here. CarriesTheRestUnchanged needs them and
// therefore calls make directly.
SavedConversation save(const AssistSession& session, bool keepFileTexts,
                       const QMap<QString, SavedFile>& remembered = {},
                       const QStringList& forgottenSystems = {}) {
    return SavedConversation::make(session, {}, std::nullopt, keepFileTexts, remembered, forgottenSystems,
                                   std::nullopt, std::nullopt);
}

// Ignores the time it is given, so the expected note depends on neither the clock nor the locale.
QString fixedTime(const QDateTime&) {
    return "Tuesday";
}

TEST(ReopenConversation, FileTextsNotKept) {
    const SavedConversation saved = save(sessionWithFiles(), false);
    ASSERT_EQ(saved.files.size(), 2);
    // A file without its text is still saved by name, size and fingerprint, which is what a later
    // comparison with a newly added file needs. The size is 3 for the three bytes of "bee".
    EXPECT_EQ(saved.files[0], (SavedFile{"b.txt", 3, SavedFile::fingerprint("bee"), std::nullopt}));
    // With added files whose texts are not kept, the agent state is already dropped at saving, not
    // just at reopening.
    EXPECT_FALSE(saved.session.agentState);

    const ReopenedConversation reopened = saved.reopened(std::nullopt);
    EXPECT_TRUE(reopened.session.addedFiles.isEmpty());
    EXPECT_FALSE(reopened.session.agentState);
    // File notes follow the order of adding, b.txt before a.txt. The expected sizes come from
    // fileSizeText itself because its default locale decides their wording.
    EXPECT_EQ(reopened.notes, (QStringList{"Reopened.",
                                           "This conversation used b.txt (" + fileSizeText(3) +
                                               "). Add it again to go on asking about it.",
                                           "This conversation used a.txt (" + fileSizeText(2) +
                                               "). Add it again to go on asking about it."}));
    // Keys come out sorted by name, so a.txt leads here although b.txt was added first.
    EXPECT_EQ(reopened.remembered.keys(), (QStringList{"a.txt", "b.txt"}));

    EXPECT_EQ(SavedConversation::againNote("b.txt", reopened.remembered.value("b.txt"), {"b.txt", "bee"}),
              "b.txt has the same content as when this conversation used it.");
    // "bed" is three bytes long, just like "bee", so the size cannot reveal the change; the
    // fingerprint has to.
    EXPECT_EQ(SavedConversation::againNote("b.txt", reopened.remembered.value("b.txt"), {"b.txt", "bed"}),
              "b.txt has changed since this conversation used it.");
}

TEST(ReopenConversation, FileTextsKept) {
    const SavedConversation saved = save(sessionWithFiles(), true);
    // Stops the test before files[1] would be read out of range.
    ASSERT_GE(saved.files.size(), 2);
    EXPECT_EQ(saved.files[1].text, QString("ay"));
    // A save time turns the first note into "Reopened from ...", worded by the function passed in.
    // Without one, as in the test above, the note is just "Reopened."
    const ReopenedConversation reopened = saved.reopened(QDateTime::currentDateTime(), fixedTime);
    EXPECT_EQ(reopened.session.addedFiles, (QList<AssistAddedFile>{{"b.txt", "bee"}, {"a.txt", "ay"}}));
    EXPECT_EQ(reopened.session.agentState, QString("state"));
    EXPECT_EQ(reopened.notes, QStringList{"Reopened from Tuesday."});
    // Nothing needs remembering, since the session itself holds both files again.
    EXPECT_TRUE(reopened.remembered.isEmpty());
}

TEST(ReopenConversation, AgentStateWithoutAddedFiles) {
    AssistSession session;
    session.agentState = "state";
    // The switch for file texts has no bearing on the agent state when no files were added, so
    // both values must give the same result.
    for (bool keep : {false, true}) {
        const SavedConversation saved = save(session, keep);
        EXPECT_EQ(saved.session.agentState, QString("state"));
        EXPECT_EQ(saved.reopened(std::nullopt).session.agentState, QString("state"));
    }
}

TEST(ReopenConversation, SystemsAreNamedAndNotReattached) {
    AssistSession session;
    session.logSessionKey = "OLD";
    session.sources = {{"pg", "db1/orders"}, {"es", "logs"}};
    session.sourceStatuses.insert("pg", AssistSourceStatus{"pg", "db1/orders", "Up", "", true, std::nullopt});
    session.lastSources = {{"pg", "db1/orders"}};
    session.pendingWebQuestion = "waiting";
    session.asideTurns = 2;
    session.askedWithFiles = true;

    const SavedConversation saved = save(session, false, {}, {"old-db", "logs"});
    // Attached sources come first, in attach order, then the forgotten systems as passed in.
    // Duplicates stay: "logs" is listed once as a source and once as forgotten, and gets two notes
    // below.
    EXPECT_EQ(saved.systems, (QStringList{"db1/orders", "logs", "old-db", "logs"}));
    // The test never sets this flag on the session; having sources attached is enough to set it in
    // the saved one.
    EXPECT_TRUE(saved.session.sourceEverUsed);

    const ReopenedConversation reopened = saved.reopened(std::nullopt);
    EXPECT_EQ(reopened.systems, saved.systems);
    EXPECT_EQ(reopened.notes,
              (QStringList{"Reopened.", "Was reading db1/orders. Attach it again to go on asking it.",
                           "Was reading logs. Attach it again to go on asking it.",
                           "Was reading old-db. Attach it again to go on asking it.",
                           "Was reading logs. Attach it again to go on asking it."}));
    const AssistSession& fresh = reopened.session;
    EXPECT_TRUE(fresh.sources.isEmpty());
    EXPECT_TRUE(fresh.sourceStatuses.isEmpty());
    EXPECT_FALSE(fresh.pendingWebQuestion);
    EXPECT_EQ(fresh.asideTurns, 0);
    EXPECT_FALSE(fresh.askedWithFiles);
    // Unlike the attached sources, the record of the last ones used is carried over.
    EXPECT_EQ(fresh.lastSources, session.lastSources);

    // A fresh log session each time.
    EXPECT_EQ(fresh.logSessionKey.size(), 72);
    EXPECT_EQ(fresh.logSessionKey, fresh.logSessionKey.toUpper());
    // Reopening the same saved conversation twice gives two keys, so the key is made in reopened
    // and is not part of the record.
    EXPECT_NE(fresh.logSessionKey, saved.reopened(std::nullopt).session.logSessionKey);
}

// Remembered files are saved as forgotten, except same.txt, which the session has added again.
// Their texts are dropped even though texts are to be kept.
TEST(ReopenConversation, ForgottenFiles) {
    AssistSession session;
    session.addedFiles = {{"same.txt", "now"}};
    // Each file gets a text, so that the check for a missing text below has something to catch.
    const auto file = [](const QString& name) { return SavedFile{name, 4, QString(64, 'b'), "text"}; };
    const QMap<QString, SavedFile> remembered = {
        {"same.txt", file("same.txt")},
        {"b.md", file("b.md")},
        {"a.md", file("a.md")},
        {"B.md", file("B.md")},
        // Names sort by their composed form: this "é" comes after "z", not between "e" and "f".
        {"e\u0301.md", file("e\u0301.md")},
        {"z.md", file("z.md")},
        {"f.md", file("f.md")},
    };
    const SavedConversation saved = save(session, true, remembered);
    QStringList names;
    for (const SavedFile& forgotten : saved.forgotten) {
        names.append(forgotten.name);
        EXPECT_FALSE(forgotten.text);
    }
    // Capitals sort before small letters, so B.md leads. A plain walk through the map would put
    // the decomposed "é" before "f"; its composed form U+00E9 sorts after "z" (U+007A). The name
    // itself is stored as it was, still decomposed.
    EXPECT_EQ(names, (QStringList{"B.md", "a.md", "b.md", "f.md", "z.md", "e\u0301.md"}));
}

TEST(ReopenConversation, FileBothTextlessAndForgottenIsRememberedOnce) {
    SavedConversation saved;
    saved.files = {{"x.txt", 1, "old", std::nullopt}, {"y.txt", 1, "y", "y"}};
    saved.forgotten = {{"x.txt", 2, "forgotten", std::nullopt}};
    const ReopenedConversation reopened = saved.reopened(std::nullopt);
    EXPECT_EQ(reopened.remembered.size(), 1);
    // Both lists hold x.txt under the same name, and the forgotten entry, with size 2, replaces
    // the one from the files, with size 1.
    EXPECT_EQ(reopened.remembered.value("x.txt").sha256, "forgotten");
    // One text-less file keeps every added file out, and the agent state with them.
    EXPECT_TRUE(reopened.session.addedFiles.isEmpty());
    EXPECT_EQ(reopened.notes.size(), 3);
}

TEST(ReopenConversation, SourceEverUsed) {
    const struct {
        bool flag;
        std::optional<QStringList> knowledge;
        bool saved;
    } cases[] = {
        {false, std::nullopt, false},
        {false, QStringList{}, false},
        {false, QStringList{"Wiki"}, true},
        {true, std::nullopt, true},
    };
    for (const auto& c : cases) {
        AssistSession session;
        session.sourceEverUsed = c.flag;
        session.knowledge = c.knowledge;
        EXPECT_EQ(save(session, false).session.sourceEverUsed, c.saved);
    }
}

TEST(ReopenConversation, EmptyAndChangedFileTexts) {
    AssistSession session;
    session.addedFiles = {{"empty.txt", ""}, {"one.txt", "abc"}};
    const SavedConversation saved = save(session, false);
    ASSERT_GE(saved.files.size(), 2);
    // An empty file is saved like others, with size 0 and the hash of zero bytes.
    EXPECT_EQ(saved.files[0], (SavedFile{"empty.txt", 0, kEmptySha256, std::nullopt}));
    EXPECT_EQ(SavedFile::fingerprint({}), kEmptySha256);
    EXPECT_EQ(saved.files[1].sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    session.addedFiles[1].text = "abd";
    // "abd" is as long as "abc", so this again shows that the fingerprint depends on content. The
    // record saved earlier keeps its old value for the comparison.
    const SavedConversation changed = save(session, false);
    ASSERT_GE(changed.files.size(), 2);
    EXPECT_NE(changed.files[1].sha256, saved.files[1].sha256);
    // Sizes count UTF-8 bytes.
    session.addedFiles = {{"u.txt", "\u00E9\u20AC"}};
    const SavedConversation multibyte = save(session, false);
    ASSERT_FALSE(multibyte.files.isEmpty());
    // "é" takes two bytes and "€" three, which makes 5, although the string has only two
    // characters.
    EXPECT_EQ(multibyte.files[0].size, 5);
}

// The brief stored is the one a session with every system detached would keep.
TEST(ReopenConversation, BriefOfTheDetachedCopy) {
    AssistSession answeredBySystem;
    answeredBySystem.sources = {{"pg", "db"}};
    answeredBySystem.turns = {{"user", "q"}, {"assistant", "a"}};
    answeredBySystem.turnSources = {{"pg:db"}, {"pg:db"}};
    answeredBySystem.compactedBrief = "about the database";
    answeredBySystem.compactedTurnCount = 4;
    SavedConversation saved = save(answeredBySystem, false);
    // Both turns were answered by pg:db, so detaching it would remove them and the brief that may
    // repeat them. The brief and its count go together.
    EXPECT_FALSE(saved.session.compactedBrief);
    EXPECT_EQ(saved.session.compactedTurnCount, 0);
    // Turns are stored as the session has them.
    EXPECT_EQ(saved.session.turns.size(), 2);
    EXPECT_EQ(saved.session.turnSources, answeredBySystem.turnSources);

    AssistSession setAside;
    setAside.logSessionKey = "KEY";
    setAside.turns = {{"user", "file q"}, {"assistant", "file a"}};
    setAside.turnSources = {{"files"}, {"files"}};
    setAside.compactedBrief = "about the file";
    setAside.compactedTurnCount = 6;
    setAside.attachSource({"pg", "db"}, true);
    // Attaching the source has moved the brief about the file aside. Without this the test would
    // not show that saving brings it back.
    ASSERT_FALSE(setAside.compactedBrief);
    saved = save(setAside, false);
    // Saving restores the brief with its count of 6, as detaching the last source would, though
    // the live session still has the source attached.
    EXPECT_EQ(saved.session.compactedBrief, QString("about the file"));
    EXPECT_EQ(saved.session.compactedTurnCount, 6);
    EXPECT_EQ(saved.systems, QStringList{"db"});
    EXPECT_EQ(saved.reopened(std::nullopt).session.compactedBrief, QString("about the file"));
}

TEST(ReopenConversation, CarriesTheRestUnchanged) {
    AssistSession session;
    session.knowledge = QStringList{"Wiki"};
    session.webSearchOff = true;
    session.showsReasoning = true;
    session.databaseReports = {"r"};
    session.sourceReports = {{"pg:db", {"r"}}};
    session.requestHistory = {{"A", "q", "completed", std::nullopt}};
    const QList<SavedTranscriptEntry> transcript = {{"message", "you", "q", std::nullopt}};
    const AssistContext context{0.5, 50, 100, 100, "ok", "200 tokens", true};
    const SavedConversation saved = SavedConversation::make(session, transcript, context, false, {}, {},
                                                            QString("Title"), QString("Group"));
    EXPECT_EQ(saved.transcript, transcript);
    EXPECT_EQ(saved.context, context);
    EXPECT_EQ(saved.name, QString("Title"));
    EXPECT_EQ(saved.group, QString("Group"));

    const ReopenedConversation reopened = saved.reopened(std::nullopt);
    EXPECT_EQ(reopened.transcript, transcript);
    EXPECT_EQ(reopened.context, context);
    EXPECT_EQ(reopened.name, QString("Title"));
    EXPECT_EQ(reopened.group, QString("Group"));
    const AssistSession& fresh = reopened.session;
    EXPECT_EQ(fresh.knowledge, session.knowledge);
    EXPECT_TRUE(fresh.webSearchOff);
    EXPECT_TRUE(fresh.showsReasoning);
    // Set because "Wiki" is in the knowledge list; the test does not set it.
    EXPECT_TRUE(fresh.sourceEverUsed);
    EXPECT_EQ(fresh.databaseReports, session.databaseReports);
    EXPECT_EQ(fresh.sourceReports, session.sourceReports);
    EXPECT_EQ(fresh.requestHistory, session.requestHistory);
}

TEST(LocaleTexts, SavedTimeAndFileSize) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // Built in local time and printed in local time, so the result is the same in whatever zone
    // the test runs.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7), Qt::LocalTime);
    EXPECT_EQ(savedTimeText(when, english).toStdString(), "Mar 5, 2024, 2:07 PM");
    EXPECT_EQ(savedTimeText(when, german).toStdString(), "5. M\u00E4rz 2024, 14:07");
    // A short time has no seconds, also where the locale's short format would show them.
    EXPECT_EQ(savedTimeText(when, QLocale::c()).toStdString(), "5 Mar 2024, 14:07");
    EXPECT_EQ(fileSizeText(0, english), "0 bytes");
    EXPECT_EQ(fileSizeText(999, english), "999 bytes");
    // Units step by 1000, not 1024: 999 is still in bytes, and 1234 becomes 1.23 with two
    // decimals.
    EXPECT_EQ(fileSizeText(1234, english), "1.23 kB");
    // Three billion does not fit a signed 32-bit integer, so this also checks that sizes are not
    // cut short. German writes a decimal comma.
    EXPECT_EQ(fileSizeText(3000000000, german), "3,00 GB");
}

}  // namespace
}  // namespace quenmar
