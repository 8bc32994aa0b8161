/*
 * Checks the step between what a person types or picks in the knowledge sheets and the values or
 * questions made from it. Typed store fields become a form with defaults filled in, chosen paths
 * become folders and files, and sources become alerts whose text depends on their kind. Most
 * expectations on alert text look for a telling fragment, so the rest of the wording can change
 * without breaking them. Only the path test touches the disk.
 */
#include "app/knowledge/KnowledgeQuestions.h"

#include "support/GTestQtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

TEST(KnowledgeQuestions, StoreFormReadsWhatWasTyped) {
    struct Case {
        QString port;
        QString sslMode;
        int expectedPort;
        QString expectedSsl;
    };
    // The port is trimmed and may carry a plus sign. Text that is no integer, or one too large
    // such as 99999999999, falls back to 5432 instead of failing.
    const QList<Case> cases = {
        {"5433", "require", 5433, "require"},
        {" \t6000 ", "disable", 6000, "disable"},
        {"+7000", "verify-ca", 7000, "verify-ca"},
        {"", "", 5432, "verify-full"},             // nothing selected: the verifying default
        {"abc", "prefer", 5432, "prefer"},         // letters
        {"99999999999", "", 5432, "verify-full"},  // no integer that fits
    };
    for (const Case& c : cases) {
        // The fields are filled by position: name, host, port, database, user, password, SSL mode.
        // The blanks around each text show which fields are trimmed; the password must keep its
        // own.
        const KnowledgeStoreForm form = KnowledgeQuestions::storeForm(
            {" team-docs\t", " db.example ", c.port, " knowledge ", " kb_admin ", " secret ", c.sslMode});
        EXPECT_EQ(form.port, c.expectedPort) << c.port.toStdString();
        EXPECT_EQ(form.sslMode, c.expectedSsl) << c.port.toStdString();
        EXPECT_EQ(form.name, "team-docs");
        EXPECT_EQ(form.host, "db.example");
        EXPECT_EQ(form.database, "knowledge");
        EXPECT_EQ(form.user, "kb_admin");
        EXPECT_EQ(form.password, " secret ");  // exactly as typed
    }
    // The sheet starts on the verifying mode, which is one of its items.
    EXPECT_EQ(KnowledgeQuestions::storeRows().last().initial, "verify-full");
    EXPECT_TRUE(KnowledgeQuestions::sslModes().contains(KnowledgeQuestions::defaultSslMode));
}

TEST(KnowledgeQuestions, VersionsNoteOnlyTheOnesAlreadyHere) {
    const auto question = KnowledgeQuestions::chooseVersions({"16"});
    // Stops the test here if the count is off, since boxes[2] is read below.
    ASSERT_EQ(question.boxes.size(), 5);
    // Comparing two booleans checks both directions: version 16 must carry the note and the other
    // versions must not.
    for (const auto& box : question.boxes)
        EXPECT_EQ(box.title.contains("already here"), box.version == "16") << box.title.toStdString();
    EXPECT_EQ(question.boxes[2].title, "PostgreSQL 16 (already here; updated if there is a newer release)");
    EXPECT_TRUE(question.alert.text.contains("downloaded from ftp.postgresql.org over https"));
    EXPECT_EQ(question.alert.buttonTitles(), (QStringList{"Build", "Cancel"}));
}

TEST(KnowledgeQuestions, RemoveMessageByTheFirstMatchingRow) {
    // Sets only the members that the removal message is chosen by, plus the name that the title
    // shows.
    auto source = [](QString store, std::optional<bool> shipped, std::optional<QString> kind) {
        KnowledgeSource made;
        made.name = "s";
        made.store = store;
        made.shipped = shipped;
        made.kind = kind;
        return made;
    };
    // The first two rows would also match the "documents" row, so they pin the order: the postgres
    // store is looked at before the kind, and so is shipped. A source with no kind falls through
    // to the bundle wording.
    const QList<std::pair<KnowledgeSource, QString>> cases = {
        {source("postgres", std::nullopt, "documents"), "its saved password are removed"},  // store first
        {source("sqlite", true, "documents"), "stays in the app"},
        {source("sqlite", std::nullopt, "documents"), "Your documents are never touched"},
        {source("sqlite", std::nullopt, "website"), "The website is not touched"},
        {source("sqlite", std::nullopt, "confluence"), "its saved sign-in are removed"},
        {source("sqlite", std::nullopt, std::nullopt), "The bundle you added it from is not touched"},
    };
    for (const auto& [made, expected] : cases) {
        const ui::Alert alert = KnowledgeQuestions::confirmRemove(made);
        EXPECT_TRUE(alert.text.contains(expected)) << alert.text.toStdString();
        EXPECT_EQ(alert.title, "Remove s?");
        EXPECT_EQ(alert.buttonTitles(), (QStringList{"Remove", "Cancel"}));
    }
}

TEST(KnowledgeQuestions, ChosenPathsSplitIntoFoldersAndFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("a"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("b"));
    // Opening for writing is enough to create the file; its content plays no part.
    QFile file(dir.filePath("c.md"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Folders and files are mixed, with b ahead of a, to show that each list keeps the order of
    // choosing and is not sorted. The path "gone" is never created.
    const QStringList paths = {dir.filePath("b"), dir.filePath("c.md"), dir.filePath("a"),
                               dir.filePath("gone")};
    const KnowledgeDocumentRoots roots = KnowledgeQuestions::chosenRoots(paths);
    EXPECT_EQ(roots.folders, (QStringList{dir.filePath("b"), dir.filePath("a")}));
    EXPECT_EQ(roots.files, (QStringList{dir.filePath("c.md"), dir.filePath("gone")}));  // unreadable: a file
}

TEST(KnowledgeQuestions, DocumentUpdateListsTheRootsAndOffersRemovalOnlyForFolders) {
    // The first inner list holds folders, the second files. The text ends with one bullet per
    // root, folders ahead of files.
    const auto withFolders = KnowledgeQuestions::confirmDocumentUpdate("docs", {{"/a"}, {"/b.md"}}, true);
    EXPECT_EQ(withFolders.alert.title, "Update docs");
    EXPECT_TRUE(withFolders.alert.text.endsWith("added.\n\u2022 /a\n\u2022 /b.md"));
    EXPECT_TRUE(withFolders.boxEnabled);
    // With no folder among the roots the box is disabled, and its tool tip has to say why.
    const auto filesOnly = KnowledgeQuestions::confirmDocumentUpdate("docs", {{}, {"/b.md"}}, false);
    EXPECT_FALSE(filesOnly.boxEnabled);
    EXPECT_TRUE(filesOnly.boxToolTip.startsWith("Only for a source made from folders"));
    // A name of blanks alone becomes empty text, so a caller can test for emptiness after
    // trimming.
    EXPECT_EQ(KnowledgeQuestions::typedName("  my docs\t"), "my docs");
    EXPECT_EQ(KnowledgeQuestions::typedName("   "), "");
}

}  // namespace
}  // namespace quenmar
