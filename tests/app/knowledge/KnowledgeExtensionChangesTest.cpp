// The knowledge change commands through real engine processes, with the order in which stored secrets
// change; the argument builders, the unverified downloads, the offer for the PostgreSQL documentation and
// the sentence after a load.

#include "app/knowledge/core/KnowledgeChangeCommands.h"

#include "app/engine/EngineTestSupport.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace knowledge_extension_changes_test {
namespace {

using namespace KnowledgeExtension;

// Fixed locales keep the digit grouping the same on every machine. They live at namespace scope
// because the cases below hold them by reference.
const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);

// A form for the source "central", whose name returns in the secret keys "kb/central" and
// "kbwiki/central". An empty password means none was given, and an empty SSL mode leaves that
// option out of the command.
KnowledgeStoreForm storeForm(const QString& password, const QString& sslMode = {}) {
    return {"central", "db.example", 5432, "kb", "reader", password, sslMode};
}

// Holds a real process between start and answer, to show that stored secrets are untouched until
// the engine has said yes. A refused change must leave them exactly as they were; an accepted one
// then changes them, and the cases spell out what is reported when the keyring fails at that
// point.
TEST(KnowledgeExtensionChanges, SecretsChangeOnlyAfterTheEngineAccepted) {
    enum class Command { addStore, addStoreWithoutPassword, remove };
    // The two failing lists name the secret keys for which the fake store refuses to save or to
    // remove. The log records attempts, so a refused save still appears in it, while the values
    // show what really changed.
    struct Case {
        const char* name;
        Command command;
        int exit;
        QStringList failingSaves;
        QStringList failingRemovals;
        QString expected;  // "ok" or the error's message
        QStringList log;
        QMap<QString, QString> valuesAfter;
    };
    const QString refused = "Quenmar: the server refused the login";
    const QString saveFailed = "The password of central could not be kept: the keyring is locked.";
    const QString removeFailed = "The password of central could not be deleted: the keyring refused access.";
    // Three entries to begin with: the store password and the wiki sign-in of the source, and
    // "pg/x", which belongs to neither and must survive each case.
    const QMap<QString, QString> before{{"kb/central", "old"}, {"kbwiki/central", "wiki"}, {"pg/x", "p"}};
    const QMap<QString, QString> removed{{"pg/x", "p"}};
    QMap<QString, QString> saved = before;
    saved.insert("kb/central", "s3cret pw");
    // In the add cases an engine refusal leaves the log empty, and a keyring failure after success
    // gives the keyring's message and keeps "old". In the remove cases both secrets are tried in
    // order, and the failure of the first does not stop the second. A store password left behind
    // is reported, a wiki sign-in left behind still ends as "ok".
    const Case cases[] = {
        {"added", Command::addStore, 0, {}, {}, "ok", {"save kb/central"}, saved},
        {"add refused", Command::addStore, 1, {}, {}, refused, {}, before},
        {"added, password not saved",
         Command::addStore,
         0,
         {"kb/central"},
         {},
         saveFailed,
         {"save kb/central"},
         before},
        {"added without a password", Command::addStoreWithoutPassword, 0, {}, {}, "ok", {}, before},
        {"removed",
         Command::remove,
         0,
         {},
         {},
         "ok",
         {"remove kb/central", "remove kbwiki/central"},
         removed},
        {"remove refused", Command::remove, 1, {}, {}, refused, {}, before},
        // The engine has removed the source: its wiki sign-in goes too, even when the store password
        // cannot be removed.
        {"store password stays",
         Command::remove,
         0,
         {},
         {"kb/central"},
         "left: " + removeFailed,
         {"remove kb/central", "remove kbwiki/central"},
         {{"kb/central", "old"}, {"pg/x", "p"}}},
        {"wiki sign-in stays",
         Command::remove,
         0,
         {},
         {"kbwiki/central"},
         "ok",
         {"remove kb/central", "remove kbwiki/central"},
         {{"kbwiki/central", "wiki"}, {"pg/x", "p"}}},
        {"neither removed",
         Command::remove,
         0,
         {},
         {"kb/central", "kbwiki/central"},
         "left: " + removeFailed,
         {"remove kb/central", "remove kbwiki/central"},
         before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new runner for each case, so the secret log and the recorded runs start empty.
        FakeEngineRunner fake;
        fake.secrets->values = before;
        fake.secrets->failingSaves = c.failingSaves;
        fake.secrets->failingRemovals = c.failingRemovals;
        // The script first reads its input, then creates "started" and waits for "gate", so the
        // test can look at the secrets while the engine has the request but has not answered. The
        // refusal text goes to the error output and comes with exit code 1 in those cases.
        fake.engine.setScript(FakeEngineScript()
                                  .whenAny()
                                  .readInput()
                                  .touch(fake.engine.path("started"))
                                  .waitForFile(fake.engine.path("gate"))
                                  .out(R"({"ok":true})")
                                  .err(c.exit ? refused.toUtf8() : QByteArray())
                                  .exit(c.exit));
        Collected<Result<void, ExtensionRunError>> done;
        switch (c.command) {
            case Command::addStore:
                addStore(storeForm("s3cret pw"), fake.runner, done.handler());
                break;
            case Command::addStoreWithoutPassword:
                addStore(storeForm(""), fake.runner, done.handler());
                break;
            // Removal has its own result type, which is turned into the one the add commands use,
            // so the checks below can be shared.
            case Command::remove:
                // A source the engine removed is reported as removed, with the secret it left.
                KnowledgeExtension::remove(
                    "central", fake.runner,
                    [&done](Result<KnowledgeExtension::Removal, ExtensionRunError> removed) {
                        // A removal that succeeded but left a secret is turned into an error with
                        // "left: " in front. That prefix keeps it apart from a removal the engine
                        // refused, whose message is passed on unchanged.
                        if (removed && removed.value().secretLeft)
                            done.add(ExtensionRunError(
                                ExtensionFailure::failed("left: " + *removed.value().secretLeft)));
                        else if (removed)
                            done.add({});
                        else
                            done.add(removed.error());
                    });
                break;
        }
        // From here the engine is known to be running and held at the gate. Without this wait an
        // empty log would prove nothing, as the process might not have started yet.
        ASSERT_TRUE(fake.engine.waitFor("started"));
        {
            // The secrets may be used from another thread, hence the lock. The braces release it
            // before the gate opens, so the change that follows is not held up by the test.
            std::lock_guard guard(fake.secrets->mutex);
            EXPECT_TRUE(fake.secrets->log.isEmpty());
        }
        fake.engine.open("gate");
        ASSERT_TRUE(done.waitFor());
        const auto result = done.first();
        // Success has no value to compare, so it is written as "ok" and can share one column with
        // the error messages.
        EXPECT_EQ(result ? QStringLiteral("ok") : result.error().message(), c.expected);
        EXPECT_EQ(fake.secrets->log, c.log);
        EXPECT_EQ(fake.secrets->values, c.valuesAfter);

        const FakeEngineRun run = fake.engine.runs().last();
        switch (c.command) {
            case Command::addStore:
                // Just the last two arguments are checked here; the whole list has its own test
                // among the builders.
                EXPECT_EQ(run.arguments.mid(run.arguments.size() - 2),
                          (QStringList{"--password-stdin", "--json"}));
                EXPECT_EQ(run.input, QByteArray("s3cret pw"));
                break;
            case Command::addStoreWithoutPassword:
                // Without a password the flag must be missing too: with it the engine would be
                // told to expect a password on an input that is empty.
                EXPECT_FALSE(run.arguments.contains("--password-stdin"));
                EXPECT_EQ(run.input, QByteArray());
                break;
            case Command::remove:
                EXPECT_EQ(run.arguments, (QStringList{"knowledge", "remove", "central", "--json"}));
                EXPECT_EQ(run.input, QByteArray());
                break;
        }
        // The password travels on standard input only.
        EXPECT_FALSE(run.environment.value("QUENMAR_CONNECTION_SECRETS").contains("s3cret"));
        EXPECT_FALSE(run.arguments.join(' ').contains("s3cret"));
    }
}

TEST(KnowledgeExtensionChanges, ManifestImport) {
    // The wording depends on how much of the reply can be read, while success depends on the exit
    // code. A reply that is no use still counts as an import when the code is 0.
    struct Case {
        QByteArray reply;
        int exit;
        QString expected;
    };
    const QString plain = "Imported the update manifest.";
    // The long sentence needs an object with a list of nothing but strings. An empty list
    // qualifies and reads "no technologies"; one number among the names, a single string, a bare
    // array or plain text falls back to the short sentence. With exit code 2 and no output at all,
    // the general failure text stands in.
    const Case cases[] = {
        {R"({"technologies":["postgresql","mysql"]})", 0,
         "Imported the update manifest (postgresql, mysql). Versions with a newer release now show an update "
         "marker."},
        {R"({"technologies":[]})", 0,
         "Imported the update manifest (no technologies). Versions with a newer release now show an update "
         "marker."},
        {R"({"technologies":["postgresql",3]})", 0, plain},
        {R"({"technologies":"postgresql"})", 0, plain},
        {R"(["postgresql"])", 0, plain},
        {"Imported.", 0, plain},
        {"", 0, plain},
        {"", 2, "error: The extension failed without saying why."},
    };
    // One runner serves all the cases. The script is replaced each time and the latest run is the
    // one checked, so earlier runs do not disturb it.
    FakeEngineRunner fake;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        fake.engine.setScript(FakeEngineScript().whenAny().out(c.reply).exit(c.exit));
        Collected<Result<QString, ExtensionRunError>> done;
        // The path has a space in it and must arrive as a single argument, without quotes around
        // it.
        importManifest("/tmp/my manifest.json", fake.runner, done.handler());
        ASSERT_TRUE(done.waitFor());
        const auto result = done.first();
        EXPECT_EQ(result ? result.value() : "error: " + result.error().message(), c.expected);
        EXPECT_EQ(fake.engine.runs().last().arguments,
                  (QStringList{"knowledge", "manifest", "import", "/tmp/my manifest.json", "--json"}));
    }
}

// Pins the exact order of the arguments, since these lists go to the engine as they are. The
// builders are called without a process, so a wrong list shows up here before the tests with a
// real one.
TEST(KnowledgeExtensionBuilders, ArgumentLists) {
    struct Case {
        const char* name;
        QStringList arguments;
        QStringList expected;
    };
    // Some rules are easy to miss. Sync is dropped when there is no folder, even if it was asked
    // for. Versions are sorted by number, so 9 comes before 10, and the same text twice is kept
    // once. In the odd list -1 comes first, then the texts that count as 0 in their given order,
    // then +3, then 16 and 016, which have equal value but different text and therefore both stay.
    const Case cases[] = {
        {"store with password",
         addStoreCommand(storeForm("pw")).arguments,
         {"knowledge", "add", "central", "--store", "postgres", "--host", "db.example", "--port", "5432",
          "--database", "kb", "--user", "reader", "--password-stdin", "--json"}},
        {"store with SSL mode, no password",
         addStoreCommand(storeForm("", "verify-full")).arguments,
         {"knowledge", "add", "central", "--store", "postgres", "--host", "db.example", "--port", "5432",
          "--database", "kb", "--user", "reader", "--ssl-mode", "verify-full", "--json"}},
        {"bundle import",
         importArguments("pg", "/b/x.qnb", false),
         {"knowledge", "import", "pg", "--bundle", "/b/x.qnb", "--json"}},
        {"bundle replace",
         importArguments("pg", "/b/x.qnb", true),
         {"knowledge", "import", "pg", "--bundle", "/b/x.qnb", "--replace", "--json"}},
        {"add documents",
         addDocumentsArguments("notes", {"/d1", "/d2"}, {"/f.md"}),
         {"knowledge", "add", "notes", "--folder", "/d1", "--folder", "/d2", "--file", "/f.md", "--json"}},
        {"add nothing", addDocumentsArguments("notes", {}, {}), {"knowledge", "add", "notes", "--json"}},
        {"import with sync",
         importDocumentsArguments("notes", {"/d"}, {"/f.md"}, true),
         {"knowledge", "import", "notes", "--folder", "/d", "--file", "/f.md", "--sync", "--json"}},
        {"sync without folders",
         importDocumentsArguments("notes", {}, {"/f.md"}, true),
         {"knowledge", "import", "notes", "--file", "/f.md", "--json"}},
        {"import without sync",
         importDocumentsArguments("notes", {"/d"}, {}, false),
         {"knowledge", "import", "notes", "--folder", "/d", "--json"}},
        {"documentation added",
         postgresqlDocsArguments({"17", "13", "16", "13"}, false),
         {"knowledge", "add", "postgresql-docs", "--postgresql", "13,16,17", "--json"}},
        {"documentation imported",
         postgresqlDocsArguments({"9", "10"}, true),
         {"knowledge", "import", "postgresql-docs", "--postgresql", "9,10", "--json"}},
        // Texts that are no whole number count as 0 and keep their order; signs and leading zeros count.
        {"odd versions",
         postgresqlDocsArguments({"16", "beta", "+3", "-1", "9.6", "016", "99999999999999999999"}, false),
         {"knowledge", "add", "postgresql-docs", "--postgresql", "-1,beta,9.6,99999999999999999999,+3,16,016",
          "--json"}},
        {"no versions",
         postgresqlDocsArguments({}, false),
         {"knowledge", "add", "postgresql-docs", "--postgresql", "", "--json"}},
        {"confirmed",
         confirmedArguments({"knowledge", "add", "postgresql-docs", "--json"},
                            {{"a.tar.gz", "11"}, {"b.tar.gz", "22"}}),
         {"knowledge", "add", "postgresql-docs", "--json", "--allow-unverified-docs-tarball",
          "--unverified-sha256", "a.tar.gz=11", "--unverified-sha256", "b.tar.gz=22"}},
    };
    // The case name is printed on failure, as the lists themselves look much alike.
    for (const Case& c : cases) EXPECT_EQ(c.arguments, c.expected) << c.name;
    // The password is sent as UTF-8, so each of the two umlauts becomes two bytes. The literal is
    // split after the first one so that the letters behind it are not read as part of the hex
    // escape.
    EXPECT_EQ(addStoreCommand(storeForm("pässwörd")).input, QByteArray("p\xc3\xa4ssw\xc3\xb6rd"));
    // No password gives no input at all, which is not the same as an input of zero bytes.
    EXPECT_EQ(addStoreCommand(storeForm("")).input, std::nullopt);
}

// Finds file names and checksums in the engine's error text, which later become the arguments that
// confirm a download. The match is strict, because a name or checksum read wrongly would confirm
// something else.
TEST(KnowledgeExtensionBuilders, UnverifiedFiles) {
    const QString a(64, QLatin1Char('a'));
    // Both checksums have 64 digits. This one ends in a letter after 63 zeros, so a reader that
    // stops early or takes decimal digits alone would fail on it.
    const QString f = QString(63, QLatin1Char('0')) + "f";
    // Puts together the one sentence the parser knows. The cases differ from it in a single place,
    // which shows what made a match fail.
    const auto line = [](const QString& file, const QString& place, const QString& sha) {
        return file + " has no published sha256 on " + place + "; downloaded over https, sha256 " + sha;
    };
    struct Case {
        const char* name;
        QString error;
        QList<UnverifiedFile> expected;
    };
    // The first case has words before the first sentence, a line break between the two and a full
    // stop after the second checksum, none of which may end up in the results. Upper-case digits,
    // or a semicolon or line break within the place, mean no match. A no-break space ends the word
    // before it, so the name found is "x.tar.gz" without "file".
    const Case cases[] = {
        {"two files in text order",
         "Refused: " + line("postgresql-16.4.tar.gz", "ftp.postgresql.org", a) + "\n" +
             line("postgresql-17.0.tar.gz", "the mirror", f) + ".",
         {{"postgresql-16.4.tar.gz", a}, {"postgresql-17.0.tar.gz", f}}},
        {"upper-case digits", line("x.tar.gz", "host", a.toUpper()), {}},
        {"place with a semicolon", line("x.tar.gz", "a;b", a), {}},
        {"place with a line break", line("x.tar.gz", "a\nb", a), {}},
        {"name after a no-break space", "file\u00a0" + line("x.tar.gz", "host", a), {{"x.tar.gz", a}}},
        {"nothing", "The engine stopped without saying why.", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(unverifiedFiles(c.error), c.expected) << c.name;
}

TEST(KnowledgeExtensionBuilders, PostgresqlDocsOffer) {
    // Joins the name and the further members into one object, so the members text has to start
    // with a comma or be empty. For example "notes" with a kind gives
    // {"name":"notes","kind":"documents"}. The value is taken without a check, so a source that
    // cannot be read is a mistake in the case itself.
    const auto source = [](const char* name, const char* members) {
        return KnowledgeSource::fromJson(
                   QJsonDocument::fromJson(QByteArray(R"({"name":")") + name + "\"" + members + "}").object())
            .value();
    };
    struct Case {
        const char* name;
        QList<KnowledgeSource> sources;
        PostgresqlDocsOffer expected;
    };
    // The order of the questions matters. A shipped source is included even though it also names a
    // store, while a store without that flag means the name is taken, as does the documents kind.
    // What remains is a bundle, offered for an update with the versions it lists, or none. When
    // the name occurs twice the first one decides, so the shipped flag of the second has no
    // effect.
    const Case cases[] = {
        {"none", {source("notes", R"(,"kind":"documents")")}, PostgresqlDocsOffer::add()},
        {"empty list", {}, PostgresqlDocsOffer::add()},
        {"shipped in a central store",
         {source("postgresql-docs", R"(,"shipped":true,"store":"postgres")")},
         PostgresqlDocsOffer::included()},
        {"documents",
         {source("postgresql-docs", R"(,"kind":"documents")")},
         PostgresqlDocsOffer::nameTaken()},
        {"central store",
         {source("postgresql-docs", R"(,"store":"postgres")")},
         PostgresqlDocsOffer::nameTaken()},
        {"bundle without versions", {source("postgresql-docs", "")}, PostgresqlDocsOffer::update({})},
        {"bundle with versions, first of two",
         {source("notes", ""), source("postgresql-docs", R"(,"versions":["16","17"],"shipped":false)"),
          source("postgresql-docs", R"(,"shipped":true)")},
         PostgresqlDocsOffer::update({"16", "17"})},
    };
    for (const Case& c : cases) EXPECT_EQ(postgresqlDocsOffer(c.sources), c.expected) << c.name;
}

// Turns the engine's JSON into the text for the user. The tests cover four shapes: a loaded
// bundle, nothing to add, a documents source, and replies that cannot be read, which end in the
// short "Loaded pg."
TEST(KnowledgeExtensionLoadedSentence, Sentences) {
    struct Case {
        const char* name;
        QByteArray result;
        QString expected;
        // A case that names no locale gets the English one. The member is a reference, so it may
        // be bound to the constants above but not to a temporary made in the table.
        const QLocale& locale = english;
    };
    // The type of "documents" picks the sentence: an object means a documents source with its
    // totals, anything else a bundle. Fractions are cut in the totals, so 1234.9 gives 1,234,
    // while the self-check rates are rounded, 0.825 to 83%. One wrong element empties its whole
    // list: the number 3 in "added" drops key 17 as well. "Nothing to add" needs built to be false
    // and something skipped. Skipped file types are sorted by name, docx before exe before png.
    const Case cases[] = {
        {"bundle", R"({"chunks":1234,"documents":56,"seconds":12})",
         "Loaded 1,234 sections of 56 pages into pg in 12 s. Press Test to check it."},
        {"without seconds, fractions dropped", R"({"chunks":1234.9,"documents":56.5})",
         "Loaded 1,234 sections of 56 pages into pg. Press Test to check it."},
        {"German", R"({"chunks":1234,"documents":5600,"seconds":3})",
         "Loaded 1.234 sections of 5.600 pages into pg in 3 s. Press Test to check it.", german},
        {"pages of another type", R"({"chunks":3,"documents":"56","seconds":"1"})",
         "Loaded 3 sections of 0 pages into pg. Press Test to check it."},
        {"version keys and warnings",
         R"({"chunks":10,"documents":2,"versionKeys":{"added":[{"key":"17","docVersion":"17.2"},{}],
            "replaced":[{"key":"16","docVersion":"16.4","was":"16.3"},{"key":"15"}],
            "skipped":[{"key":"14"},{"key":"13","reason":"already there"}]},
            "warnings":["slow disk","low memory"]})",
         "Loaded 10 sections of 2 pages into pg. Press Test to check it.\nAdded 17: documentation 17.2\n"
         "Added ?: documentation unknown\nReplaced 16: documentation 16.4 replaced 16.3\n"
         "Replaced 15: documentation unknown\nSkipped 14: not newer\nSkipped 13: already there\n"
         "Warning: slow disk\nWarning: low memory"},
        {"malformed lists read as empty",
         R"({"chunks":1,"versionKeys":{"added":[{"key":"17"},3],"skipped":{"key":"1"}},"warnings":["a",1]})",
         "Loaded 1 sections of 0 pages into pg. Press Test to check it."},
        {"nothing new", R"({"built":false,"skipped":[{"key":"16"}]})",
         "Nothing to add: version 16 is up to date."},
        {"nothing new, two versions",
         R"({"built":false,"skipped":[{"key":"16"},{"key":17,"reason":"is newer"}]})",
         "Nothing to add: version 16 is up to date; version ? is newer."},
        {"nothing skipped", R"({"built":false,"skipped":[]})", "Loaded pg."},
        {"built", R"({"built":true,"skipped":[{"key":"16"}]})", "Loaded pg."},
        {"not JSON", "done", "Loaded pg."},
        {"empty", "", "Loaded pg."},
        // A count beyond 64 bits is no count.
        {"chunks 1e300", R"({"chunks":1e300,"documents":5})", "Loaded pg."},
        {"chunks 1e300, nothing new", R"({"chunks":1e300,"built":false,"skipped":[{"key":"9"}]})",
         "Nothing to add: version 9 is up to date."},
        {"documents, no changes", R"({"chunks":35000,"documents":{"total":1200,"added":0,"removed":"2"}})",
         "pg now has 1,200 documents, 35,000 sections."},
        {"documents with changes",
         R"({"chunks":35000,"documents":{"total":1200,"added":3,"updated":1.7,"unchanged":5,"removed":1,"failed":2}})",
         "pg now has 1,200 documents, 35,000 sections (3 added, 1 updated, 5 unchanged, 1 removed, 2 could "
         "not "
         "be read)."},
        {"documents, everything",
         R"({"chunks":12,"documents":{},"skippedTypes":{"png":2,"exe":1.5,"docx":3},
            "selfCheck":{"count":40,"hitAt1":0.825,"hitAt5":0.95,
            "weakest":[{"heading":"H1"}]},"unindexed":{"sections":2,"documents":1},"warnings":["one"]})",
         "pg now has 0 documents, 12 sections.\nSkipped files: 3 docx, 0 exe, 2 png\n"
         "Test questions: right section first for 83%, in the top 5 for 95% (40 questions)\n"
         "Not searchable: 2 sections in 1 document, stored in full\nWarning: one"},
        {"documents, unreadable self-check",
         R"({"chunks":1,"documents":{"total":1},"selfCheck":{"count":"x"},"skippedTypes":{}})",
         "pg now has 1 documents, 1 sections."},
    };
    for (const Case& c : cases) {
        // The result is decoded from UTF-8 first, and "pg" is the source name that appears in the
        // sentences.
        EXPECT_EQ(loadedSentence(QString::fromUtf8(c.result), "pg", c.locale), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace knowledge_extension_changes_test
}  // namespace quenmar::test
