#include "AssistFixture.h"
#include "app/assist/AssistFileRecords.h"
#include "app/assist/core/AssistFiles.h"

#include <gtest/gtest.h>

namespace quenmar::testing {
namespace {

TEST(AssistFiles, SizeText) {
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "1 KB"},          {511, "1 KB"},        {1536, "2 KB"},      {2559, "2 KB"},
        {2560, "3 KB"},       {1048575, "1024 KB"}, {1048576, "1 MB"},   {1572864, "1.5 MB"},
        {2097152, "2 MB"},    {1100000, "1 MB"},    {1101005, "1.1 MB"}, {1310720, "1.3 MB"},
        {10433331, "9.9 MB"}, {10433332, "10 MB"},
    };
    for (const auto& each : cases) EXPECT_EQ(AssistFiles::sizeText(each.bytes), each.text) << each.bytes;
}

TEST(AssistFiles, LinesText) {
    EXPECT_EQ(AssistFiles::linesText(1), "1 line");
    EXPECT_EQ(AssistFiles::linesText(0), "0 lines");
    EXPECT_EQ(AssistFiles::linesText(4), "4 lines");
    EXPECT_EQ(AssistFiles::linesText(1234567), "1,234,567 lines");
    EXPECT_EQ(AssistFiles::lineCount(""), 1);
    EXPECT_EQ(AssistFiles::lineCount("a\nb\n"), 3);
}

TEST(AssistFiles, UniqueName) {
    const struct {
        const char* name;
        QStringList taken;
        const char* unique;
    } cases[] = {
        {"log.txt", {}, "log.txt"},
        {"log.txt", {"log.txt"}, "log.txt (2)"},
        {"log.txt", {"log.txt", "log.txt (2)"}, "log.txt (3)"},
        {"Log.txt", {"log.txt"}, "Log.txt"},
        {"a\nb\n\nc", {}, "a b  c"},
        {"a\r\nb", {"a b"}, "a b (2)"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(AssistFiles::uniqueName(each.name, each.taken), each.unique) << each.name;
    EXPECT_EQ(AssistFiles::detachQuestion({"prod", "docs"}), "Detach prod, docs to ask about files?");
}

TEST(AssistFiles, EngineNamesOfTheSelection) {
    EXPECT_EQ(AssistFiles::engineNames(" \n"), QStringList{});
    EXPECT_EQ(AssistFiles::engineNames("plain words"), QStringList{"selection"});
}

TEST(AssistFiles, NoteForOneFile) {
    const QString note = AssistFiles::addedNote({{"app.log", QString(1533, 'x') + "\n\n\n"}});
    EXPECT_EQ(
        note,
        "Added app.log (4 lines, 2 KB). Your questions can use it until you remove it or clear the "
        "conversation.\n\nAsk reads the whole file: the model searches and reads the lines it needs, and an "
        "answer from part of a file says which lines were read. The text goes only to your AI service, never "
        "into a web search.\n\nGetting started with files:\n"
        "\u2022 Give a short summary of this file.\n"
        "\u2022 List every error or warning in this file, with its line number.\n"
        "\u2022 Where is <a name or word> mentioned? Quote the lines.");
}

TEST(AssistFiles, NoteForTwoFilesComparesThemInOrder) {
    const QString note = AssistFiles::addedNote({{"a.txt", ""}, {"b.txt", "x"}});
    EXPECT_TRUE(note.startsWith(
        "Added 2 files: a.txt (1 line, 1 KB), b.txt (1 line, 1 KB). Your questions can use "
        "them until you remove them or clear the conversation.\n\nAsk reads every file whole"));
    EXPECT_TRUE(
        note.endsWith("\u2022 Where is <a name or word> mentioned? Quote the lines.\n"
                      "\u2022 Compare a.txt and b.txt, and list what differs."));
    EXPECT_EQ(note.count("\u2022 "), 4);
    EXPECT_TRUE(note.contains("these files"));
}

// --- Adding files to a conversation --------------------------------------------------------------------

class AddedFilesTest : public AssistFixture {};

TEST_F(AddedFilesTest, FilesAreReadOneAtATimeAndAnnouncedOnce) {
    const auto conversation = openChat();
    conversation->session->selectedText = "plain words";
    conversation->session->agentState = "state";
    // The window hands on the files dropped or chosen as addresses; the conversation reads their paths.
    windowOf(*conversation)
        .addFilesHandler({QUrl::fromLocalFile("/tmp/one"), QUrl::fromLocalFile("/tmp/bad"),
                          QUrl::fromLocalFile("/tmp/selection")});
    EXPECT_TRUE(queries->askFileReads.empty());  // the task starts later
    settle();
    ASSERT_EQ(queries->askFileReads.size(), 1u);
    queries->askFileReads[0].completion(AskFileContent{"one", "1"});
    settle();
    ASSERT_EQ(queries->askFileReads.size(), 2u);  // the next read starts only after the first
    queries->askFileReads[1].completion(AskFileFailure("bad could not be read: the engine stopped."));
    settle();
    ASSERT_EQ(queries->askFileReads.size(), 3u);
    EXPECT_EQ(queries->askFileReads[2].path, "/tmp/selection");
    queries->askFileReads[2].completion(AskFileContent{"selection", QString("2") + QChar(0xD800)});
    settle();

    // Half a surrogate pair is kept as U+FFFD.
    const QList<AssistAddedFile> expected{{"one", "1"},
                                          {"selection (2)", QString("2") + QChar::ReplacementCharacter}};
    EXPECT_EQ(conversation->session->addedFiles, expected);
    EXPECT_FALSE(conversation->session->agentState);
    EXPECT_EQ(notesOf(*conversation),
              (QStringList{"bad could not be read: the engine stopped.", AssistFiles::addedNote(expected)}));
    EXPECT_EQ(windowOf(*conversation).chipState().addedFiles, (QStringList{"one", "selection (2)"}));
    EXPECT_EQ(keeper->saves, 1);
}

TEST_F(AddedFilesTest, AClearedSessionTakesNoFurtherFiles) {
    const auto conversation = openChat();
    windowOf(*conversation)
        .addFilesHandler({QUrl::fromLocalFile("/tmp/one"), QUrl::fromLocalFile("/tmp/two")});
    settle();
    ASSERT_EQ(queries->askFileReads.size(), 1u);
    conversation->session.reset();
    queries->askFileReads[0].completion(AskFileContent{"one", "1"});
    settle();
    EXPECT_EQ(queries->askFileReads.size(), 1u);
    EXPECT_TRUE(notesOf(*conversation).isEmpty());
    EXPECT_EQ(keeper->saves, 0);
}

TEST_F(AddedFilesTest, ARememberedFileAddedAgainGetsTheAgainNote) {
    const auto conversation = openChat();
    conversation->saveState.rememberedFiles.insert(
        "one", SavedFile{"one", 1, SavedFile::fingerprint("1"), std::nullopt});
    const auto file = conversation->receiveAddedFile(AskFileContent{"one", "1"});
    ASSERT_TRUE(file);
    EXPECT_TRUE(conversation->saveState.rememberedFiles.isEmpty());
    EXPECT_EQ(notesOf(*conversation),
              QStringList{"one has the same content as when this conversation used it."});
}

TEST_F(AddedFilesTest, DetachingForFiles) {
    const auto conversation = openChat();
    conversation->session->sources = {{"pg", "prod"}};
    conversation->session->knowledge = QStringList{"docs"};
    windowOf(*conversation).detachAllHandler();
    EXPECT_TRUE(conversation->session->sources.isEmpty());
    EXPECT_EQ(conversation->session->knowledge, QStringList{});
    EXPECT_EQ(
        notesOf(*conversation),
        QStringList{"No longer reading prod, docs. What it returned is no longer used; attach it again to "
                    "start afresh."});
    EXPECT_TRUE(windowOf(*conversation).attachedSources().isEmpty());
    EXPECT_EQ(keeper->saves, 1);

    // With nothing attached: no note, still saved.
    windowOf(*conversation).detachAllHandler();
    EXPECT_EQ(notesOf(*conversation).size(), 1);
    EXPECT_EQ(keeper->saves, 2);
}

}  // namespace
}  // namespace quenmar::testing
