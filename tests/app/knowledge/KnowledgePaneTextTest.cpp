/*
 * Checks the pane's wording without any widget or controller. Small JSON records are parsed into a
 * source and a status, as engine output would be, and passed to KnowledgePaneText together with
 * document roots, embedding settings, a locale and a time zone. The row and detail tests show how
 * these inputs combine: which one wins when the source and the status disagree, and what is
 * written when a value is absent. The last test covers the source count and the note taken from a
 * command's output.
 */
#include "app/knowledge/KnowledgePaneText.h"

#include "support/GTestQtPrinters.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace quenmar {
namespace knowledge_pane_text_test {
namespace {

// A fixed locale keeps the expected texts independent of the machine: 1234 is written as 1,234
// everywhere.
const QLocale english(QLocale::English, QLocale::UnitedStates);
const QTimeZone utc = QTimeZone::utc();

// Invalid JSON becomes an empty object here. If fromJson refuses it, the failure is recorded and
// an empty source returned, so the calling test goes on without dereferencing an empty optional.
KnowledgeSource sourceFrom(const char* json) {
    const std::optional<KnowledgeSource> source =
        KnowledgeSource::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
    EXPECT_TRUE(source) << json;
    return source.value_or(KnowledgeSource{});
}

// Handles a refused record like sourceFrom: a recorded failure and an empty status.
KnowledgeStatus statusFrom(const char* json) {
    const std::optional<KnowledgeStatus> status =
        KnowledgeStatus::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
    EXPECT_TRUE(status) << json;
    return status.value_or(KnowledgeStatus{});
}

// Settings for an organization's service whose host, embed.example.org, is what the detail names.
// Model and revision are left to the caller because they decide whether a source's profile matches
// the service.
KnowledgeEmbeddingState serviceState(std::optional<QString> model, std::optional<QString> revision) {
    KnowledgeEmbeddingState state;
    state.mode = QStringLiteral("remote");
    KnowledgeEmbeddingState::Remote remote;
    remote.endpoint = QStringLiteral("https://embed.example.org/v1");
    remote.model = std::move(model);
    remote.revision = std::move(revision);
    state.remote = remote;
    return state;
}

TEST(KnowledgePaneText, Rows) {
    struct Case {
        const char* name;
        const char* source;
        const char* status;  // none: no status record
        QString expected;
    };
    // The parts of a row are joined by three spaces. In the second case the revision 0123456789 is
    // cut to its first eight characters, 01234567. In the fifth the source says 1 document and 2
    // chunks, but the status's 3 and 40 are shown. The last case has an empty errors array, which
    // must not add the error mark.
    const Case cases[] = {
        {"without status: the source's counts, no marks",
         R"({"name":"pg","technology":"postgresql","label":"PostgreSQL docs","versions":["16"],"documents":10,"chunks":1234,"shipped":true})",
         nullptr,
         "pg   Bundle   PostgreSQL 16   10 pages, 1,234 sections   model not checked   shipped with the app"},
        {"without status, on the organization's service",
         R"({"name":"s","embeddingProfile":{"kind":"remote","model":"e5","revision":"0123456789"},"chunks":0})",
         nullptr,
         "s   Bundle   Nothing imported yet   empty   model organization service   Organization: e5 "
         "01234567"},
        {"a website without host", R"({"name":"w","kind":"website","website":{"seeds":["https://x"]}})",
         nullptr, "w   Website   Web pages   empty   model not checked"},
        {"a website with host", R"({"name":"w","kind":"website","website":{"host":"docs.example.org"}})",
         nullptr, "w   Website   Web pages of docs.example.org   empty   model not checked"},
        {"the status wins; every mark", R"({"name":"d","kind":"documents","documents":1,"chunks":2})",
         R"({"name":"d","store":"sqlite","documents":3,"chunks":40,"fingerprintOk":false,"errors":["x"],
             "versionDetail":{"16":{"updateAvailable":"16.5"}},"unindexed":{"sections":1234}})",
         "d   Documents   Your own documents   3 documents, 40 sections   model mismatch   update available  "
         " "
         "1,234 not searchable   error"},
        {"an empty error list is no error",
         R"({"name":"d","kind":"confluence","confluence":{"host":"wiki.example"}})",
         R"({"name":"d","store":"sqlite","errors":[],"fingerprintOk":true})",
         "d   Confluence   Confluence pages of wiki.example   empty   model matches"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KnowledgeSource source = sourceFrom(c.source);
        std::optional<KnowledgeStatus> status;
        if (c.status) status = statusFrom(c.status);
        // A null status stands for a source that has no status record; the row then falls back on
        // the source's own counts.
        EXPECT_EQ(KnowledgePaneText::row(source, status ? &*status : nullptr, english), c.expected);
    }
}

TEST(KnowledgePaneText, MadeFromNamesEachPlaceOnce) {
    const KnowledgeSource source = sourceFrom(R"({"name":"notes","kind":"documents"})");
    // The engine reports /docs twice, once with a trailing slash, and also repeats a file the app
    // already knows.
    const KnowledgeStatus status =
        statusFrom(R"({"name":"notes","store":"sqlite","roots":["/docs/","/engine/root","/a.md","/docs"]})");
    const KnowledgeDocumentRoots roots{{"/docs", "/docs"}, {"/a.md"}};
    const QStringList lines =
        KnowledgePaneText::detail(source, &status, roots, std::nullopt, english, utc).split('\n');
    // The app's own folders come first, then its files, then what only the engine knows. /docs/
    // counts as /docs and /a.md is already listed, so /engine/root is the one place the status
    // adds.
    EXPECT_TRUE(lines.contains("Made from: /docs, /a.md, /engine/root")) << lines.join('|').toStdString();
}

TEST(KnowledgePaneText, DetailOfADocumentsSourceWithEverything) {
    const KnowledgeSource source = sourceFrom(R"({"name":"notes","kind":"documents"})");
    // Fills nearly every optional field. The import time cannot be parsed and must appear as it
    // stands, and the first candidate has neither schema nor entry.
    const KnowledgeStatus status = statusFrom(R"({"name":"notes","store":"sqlite","documents":2,"chunks":9,
        "lastImport":"not a date","roots":["/engine/root"],"location":"/data/notes.sqlite",
        "technologies":[{"technology":"a","chunks":1},{"technology":"b","chunks":2}],
        "embeddingState":{"state":"inconsistent","text":"Rebuild it."},
        "candidates":[{"discard":"quenmar knowledge rebuild notes --discard-candidate"},
                      {"schema":"kb2","entry":"e1","discard":"drop it"}],
        "candidateOf":{"of":"main","schema":"kb3"},"errors":["one","two"]})");
    const KnowledgeDocumentRoots roots{{"/docs"}, {"/a.md"}};
    const QString detail = KnowledgePaneText::detail(source, &status, roots, std::nullopt, english, utc);
    const QStringList lines = detail.split('\n');
    // The first five lines are compared in order; for most of the later ones only their presence
    // is checked.
    EXPECT_EQ(lines.mid(0, 5), (QStringList{"Name: notes", "Kind: Documents", "Documents: your own documents",
                                            "Size: 2 documents, 9 sections", "Last import: not a date"}));
    EXPECT_TRUE(lines.contains("Made from: /docs, /a.md, /engine/root"));
    EXPECT_TRUE(lines.contains("Where: /data/notes.sqlite"));
    EXPECT_TRUE(lines.contains("Profile check: Rebuild it."));
    // Own documents list no holdings, whatever the status holds.
    EXPECT_FALSE(detail.contains("Holds: "));
    // Without a schema the line says "?", and without an entry the parenthesis is left out. The
    // discard command from the record ends the line.
    EXPECT_TRUE(
        lines.contains("Candidate: schema ?, a new index that was built and checked and not switched in. "
                       "quenmar knowledge rebuild notes --discard-candidate"));
    EXPECT_TRUE(
        lines.contains("Candidate: schema kb2 (entry e1), a new index that was built and checked and not "
                       "switched in. drop it"));
    // This record brings no command of its own, so the line builds one from the name of the source
    // it is a candidate of, main.
    EXPECT_TRUE(
        lines.contains("Candidate of main: schema kb3, not switched in. quenmar knowledge rebuild main "
                       "--discard-candidate removes it"));
    // Errors close the detail, joined by semicolons on one line.
    EXPECT_EQ(lines.last(), "Errors: one; two");
    EXPECT_FALSE(detail.contains("Versions:"));
}

TEST(KnowledgePaneText, DetailOfTheServiceProfile) {
    // The profile names a model and dimensions but no revision, so the service must lack a
    // revision too before it counts as a match.
    const KnowledgeSource source =
        sourceFrom(R"({"name":"b","embeddingProfile":{"kind":"remote","model":"e5","dimensions":768}})");
    // Holds a policy and exactly one technology: enough for the policy heading, too few for a list
    // of holdings.
    const KnowledgeStatus withPolicy = statusFrom(R"({"name":"b","store":"sqlite",
        "technologies":[{"technology":"a","label":"A docs","versions":["1"],"documents":1,"chunks":1}],
        "policy":{"decisions":[],"searchable":true}})");
    const QString notSearched =
        "Searched through: no service is configured for this model, so it is not searched";
    struct Case {
        const char* name;
        std::optional<KnowledgeEmbeddingState> embedding;
        QString searched;
    };
    // The source has model e5 and no revision. The service with e5 and no revision matches and its
    // host is shown. With revision r2 the same model no longer matches, and e6 fails on the model.
    // Settings that are not loaded read like a service that does not fit.
    const Case cases[] = {
        {"settings not loaded", std::nullopt, notSearched},
        {"the same model, both revisions absent", serviceState("e5", std::nullopt),
         "Searched through: embed.example.org"},
        {"another revision", serviceState("e5", "r2"), notSearched},
        {"another model", serviceState("e6", std::nullopt), notSearched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines =
            KnowledgePaneText::detail(source, &withPolicy, std::nullopt, c.embedding, english, utc)
                .split('\n');
        EXPECT_TRUE(lines.contains("Embedding: Organization: e5 , 768 dimensions"));
        EXPECT_TRUE(lines.contains(c.searched));
        EXPECT_TRUE(lines.contains("Retrieval policy:"));
        EXPECT_FALSE(lines.join('\n').contains("Holds: "));  // one holding only
    }
    // The built-in profile: none of the service's lines, even with a policy.
    const KnowledgeSource builtIn = sourceFrom(R"({"name":"b"})");
    // The status is the same one as above, so the missing lines can only come from the source's
    // lack of a remote profile.
    const QString detail =
        KnowledgePaneText::detail(builtIn, &withPolicy, std::nullopt, std::nullopt, english, utc);
    EXPECT_FALSE(detail.contains("Embedding: "));
    EXPECT_FALSE(detail.contains("Searched through"));
    EXPECT_FALSE(detail.contains("Retrieval policy"));
}

TEST(KnowledgePaneText, DetailOfAConfluenceSource) {
    // The source's host and counts differ from the status's on purpose, to show which record the
    // detail takes them from.
    const KnowledgeSource source = sourceFrom(R"({"name":"wiki","kind":"confluence","chunks":5,"documents":2,
        "confluence":{"baseUrl":"https://old.example","host":"old.example"}})");
    const KnowledgeStatus status = statusFrom(R"({"name":"wiki","store":"sqlite","chunks":7,"documents":3,
        "fingerprintOk":true,
        "confluence":{"baseUrl":"https://wiki.example","host":"wiki.example","spaces":[{"key":"OPS","name":"Ops"}],
                      "auth":{"method":"token"}}})");
    // Compares the whole text, so an extra, missing or moved line fails. The status wins with 3
    // pages, 7 sections and wiki.example. No import time reads as never, no location as this
    // computer, and fingerprintOk alone does not supply a model name.
    EXPECT_EQ(KnowledgePaneText::detail(source, &status, std::nullopt, std::nullopt, english, utc),
              "Name: wiki\nKind: Confluence\nDocuments: Confluence wiki pages\nSize: 3 pages, 7 sections\n"
              "Last import: never\nWiki: https://wiki.example\nSpaces: OPS\n"
              "Sign-in: personal access token, kept in the keyring\nWhere: on this computer\n"
              "Embedding model: none recorded");
}

TEST(KnowledgePaneText, CountsAndRetainedNotes) {
    EXPECT_EQ(KnowledgePaneText::sourcesStatus(0), "No knowledge sources yet. Choose Add Source…");
    EXPECT_EQ(KnowledgePaneText::sourcesStatus(1), "1 source.");
    // sourcesStatus takes no locale, so its number has no thousands separator, unlike the counts
    // in a row.
    EXPECT_EQ(KnowledgePaneText::sourcesStatus(12345), "12345 sources.");
    // A note needs an object whose retained member is an object with a string text. Empty output,
    // an array, a number as text, a plain string and invalid JSON all give no note instead of an
    // error.
    const std::pair<QString, std::optional<QString>> notes[] = {
        {R"({"retained":{"text":"Kept schema kb_old."}})", "Kept schema kb_old."},
        {"", std::nullopt},
        {"[1]", std::nullopt},
        {R"({"retained":{"text":3}})", std::nullopt},
        {R"({"retained":"x"})", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& [output, note] : notes)
        EXPECT_EQ(KnowledgePaneText::retainedNote(output), note) << output.toStdString();
}

}  // namespace
}  // namespace knowledge_pane_text_test
}  // namespace quenmar
