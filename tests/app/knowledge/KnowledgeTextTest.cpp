/*
 * Pins the exact wording that knowledge sources, versions, dates, models and errors get when shown
 * to the user. The tests build small records by hand, pass them to free functions with an explicit
 * locale and time zone where those matter, and compare whole strings, so a change of punctuation
 * or spacing fails too. Many cases use absent, empty or malformed values, since each has its own
 * fallback text. The tests share constants and two small builders but no changing state, so they
 * can run in any order.
 */
#include "app/knowledge/core/KnowledgeText.h"

#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quenmar {
namespace knowledge_text_test {
namespace {

using KnowledgeText::VersionDetails;

// Fixed locales and UTC keep the expected texts independent of the settings of the machine that
// runs the tests.
const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);
const QTimeZone utc = QTimeZone::utc();

// For tests in which just the keys matter; each key gets a default-constructed detail.
VersionDetails detailsWithKeys(const QStringList& keys) {
    VersionDetails details;
    for (const QString& key : keys) details.insert(key, KnowledgeVersionDetail{});
    return details;
}

KnowledgeSource source(const QString& name, const QString& store = QStringLiteral("sqlite")) {
    KnowledgeSource made;
    made.name = name;
    made.store = store;
    return made;
}

TEST(KnowledgeText, SortedKeys) {
    // Plain text order would put "10" and "16beta" ahead of "9.6". Here the digits count as
    // numbers, so 9.6 and 9beta come before 10.
    EXPECT_EQ(KnowledgeText::sortedKeys(detailsWithKeys({"16beta", "10", "9beta", "9.6"}), english),
              (QStringList{"9.6", "9beta", "10", "16beta"}));
    EXPECT_EQ(KnowledgeText::sortedKeys(detailsWithKeys({"16beta", "16"}), english),
              (QStringList{"16", "16beta"}));
    // Only whole finite decimals are numbers: "1,000" by value would follow "2", "nan" has no order.
    EXPECT_EQ(KnowledgeText::sortedKeys(detailsWithKeys({"nan", "2", "1,000", "1e1", "0.5"}), english),
              (QStringList{"0.5", "1,000", "2", "1e1", "nan"}));
    // A line break after the digits makes a text, not a number: by value "9.10" would come first.
    EXPECT_EQ(KnowledgeText::sortedKeys(detailsWithKeys({"9.10\n", "9.9"}), english),
              (QStringList{"9.9", "9.10\n"}));
}

// The two ways of comparing form a circle here, so comparing pairs alone would give no consistent
// order. The expected list keeps 9.9a before 9.10 and 9.10 before 9.9, and gives up 9.9 before
// 9.9a.
TEST(KnowledgeText, SortedKeysIsOneOrderWhateverTheInputOrder) {
    // By value "9.10" < "9.9"; by collation "9.9" < "9.9a" < "9.10": the keys still get one order.
    QStringList keys{"9.10", "9.9", "9.9a"};
    // next_permutation stops after the last arrangement in sorted order, so the loop must start
    // from the first one to visit all six.
    std::sort(keys.begin(), keys.end());
    do {
        VersionDetails details;
        for (const QString& key : keys) details.insert(key, KnowledgeVersionDetail{});
        EXPECT_EQ(KnowledgeText::sortedKeys(details, english), (QStringList{"9.9a", "9.10", "9.9"}))
            << keys.join(' ').toStdString();
    } while (std::next_permutation(keys.begin(), keys.end()));
}

TEST(KnowledgeText, VersionLines) {
    VersionDetails details;
    // The three values are the documentation version, the build time and the available update.
    details.insert("16",
                   {QStringLiteral("16.4"), QStringLiteral("2025-03-05T10:00:00Z"), QStringLiteral("16.5")});
    // This time has no zone offset, so it gives no date and the "built" part is left out. The
    // missing version reads as "unknown".
    details.insert("9.6", {std::nullopt, QStringLiteral("2025-03-05T10:00:00"), std::nullopt});
    // 23:30 at five hours behind UTC is 04:30 on the next day, hence March 6 in the expected line.
    // The update is present but empty, so its label is still printed with nothing after it.
    details.insert("10",
                   {QStringLiteral("10.23"), QStringLiteral("2025-03-05T23:30:00.250-05:00"), QString()});
    EXPECT_EQ(KnowledgeText::versionLines(details, english, utc),
              (QStringList{"9.6: documentation unknown",
                           "10: documentation 10.23, built March 6, 2025. Update available: ",
                           "16: documentation 16.4, built March 5, 2025. Update available: 16.5"}));
    EXPECT_TRUE(KnowledgeText::versionLines(std::nullopt, english, utc).isEmpty());
    EXPECT_FALSE(KnowledgeText::hasUpdate(std::nullopt));
    EXPECT_TRUE(KnowledgeText::hasUpdate(details));
    // Leaves "10", with its empty update text, as the one entry that can still report an update.
    details.remove("16");
    EXPECT_TRUE(KnowledgeText::hasUpdate(details));  // an empty update text counts
    details.remove("10");
    EXPECT_FALSE(KnowledgeText::hasUpdate(details));
}

// Runs each time through both formatters, because they treat unreadable input differently:
// builtDate gives no value, while lastImport returns the text unchanged, or "never" when it is
// empty.
TEST(KnowledgeText, Dates) {
    struct Case {
        const char* time;
        std::optional<QString> built;
        const char* lastImport;
    };
    // The first four times are accepted. 00:14 at +01:00 is 23:14 UTC on the day before, 59.999999
    // seconds do not round up to 2:15, and a lower-case t and z are allowed. The rest lack an
    // offset or a time, use a space for the T, name February 30 or hour 24, shorten the offset
    // hour to one digit, or end in a line break.
    const Case cases[] = {
        {"2025-03-05T14:14:00Z", QStringLiteral("March 5, 2025"), "Mar 5, 2025 at 2:14 PM"},
        {"2025-03-05T14:14:59.999999Z", QStringLiteral("March 5, 2025"), "Mar 5, 2025 at 2:14 PM"},
        {"2025-03-05T00:14:00+01:00", QStringLiteral("March 4, 2025"), "Mar 4, 2025 at 11:14 PM"},
        {"2025-03-05t14:14:00z", QStringLiteral("March 5, 2025"), "Mar 5, 2025 at 2:14 PM"},
        {"2025-03-05T14:14:00", std::nullopt, "2025-03-05T14:14:00"},
        {"2025-03-05", std::nullopt, "2025-03-05"},
        {"2025-03-05 14:14:00Z", std::nullopt, "2025-03-05 14:14:00Z"},
        {"2025-02-30T14:14:00Z", std::nullopt, "2025-02-30T14:14:00Z"},
        {"2025-03-05T24:00:00Z", std::nullopt, "2025-03-05T24:00:00Z"},
        {"2025-03-05T14:14:00+1:00", std::nullopt, "2025-03-05T14:14:00+1:00"},
        {"2025-03-05T14:14:00Z\n", std::nullopt, "2025-03-05T14:14:00Z\n"},
        {"yesterday", std::nullopt, "yesterday"},
        {"", std::nullopt, "never"},
    };
    for (const Case& c : cases) {
        const QString time = QString::fromUtf8(c.time);
        EXPECT_EQ(KnowledgeText::builtDate(time, english, utc), c.built) << c.time;
        EXPECT_EQ(KnowledgeText::lastImport(time, english, utc), QString::fromUtf8(c.lastImport)) << c.time;
    }
    EXPECT_EQ(KnowledgeText::builtDate(std::nullopt, english, utc), std::nullopt);
    EXPECT_EQ(KnowledgeText::lastImport(std::nullopt, english, utc), "never");
    // The locale decides the order of the parts, the month name and the 24-hour clock, not just
    // the language.
    EXPECT_EQ(KnowledgeText::builtDate(QStringLiteral("2025-03-05T14:14:00Z"), german, utc),
              QStringLiteral("5. März 2025"));
    EXPECT_EQ(KnowledgeText::lastImport(QStringLiteral("2025-03-05T14:14:00Z"), german, utc),
              "5. März 2025, 14:14");
}

// Covers the joining of version numbers, then the short description built from a label, a
// technology and such a version list.
TEST(KnowledgeText, VersionListAndDocuments) {
    EXPECT_EQ(KnowledgeText::versionList(std::nullopt), "");
    EXPECT_EQ(KnowledgeText::versionList(QStringList{}), "");
    EXPECT_EQ(KnowledgeText::versionList(QStringList{"15"}), "15");
    EXPECT_EQ(KnowledgeText::versionList(QStringList{"15", "16"}), "15 and 16");
    EXPECT_EQ(KnowledgeText::versionList(QStringList{"15", "16", "17"}), "15, 16 and 17");

    struct Case {
        std::optional<QString> label;
        std::optional<QString> technology;
        std::optional<QStringList> versions;
        const char* text;
    };
    // A non-empty label wins over the technology, and without either the versions are ignored. A
    // final " documentation" is cut first and then a final " docs", each once and in any case. So
    // "Kafka Docs DOCUMENTATION" shrinks to "Kafka", but "Kafka documentation docs" loses just its
    // last word. The space is part of what is cut: "docs" alone stays, while " docs" becomes empty
    // and leaves the version "1".
    const Case cases[] = {
        {QStringLiteral("PostgreSQL documentation"), std::nullopt, QStringList{"16", "17"},
         "PostgreSQL 16 and 17"},
        {QString(), QStringLiteral("redis"), std::nullopt, "redis"},
        {std::nullopt, std::nullopt, QStringList{"16"}, "Nothing imported yet"},
        {QString(), QString(), QStringList{"16"}, "Nothing imported yet"},
        {QStringLiteral("Redis Docs"), std::nullopt, std::nullopt, "Redis"},
        {QStringLiteral("docs"), std::nullopt, QStringList{"7"}, "docs 7"},
        {QStringLiteral("Kafka Docs DOCUMENTATION"), std::nullopt, std::nullopt, "Kafka"},
        {QStringLiteral("Kafka documentation docs"), std::nullopt, std::nullopt, "Kafka documentation"},
        {QStringLiteral(" docs"), std::nullopt, QStringList{"1"}, "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KnowledgeText::documents(c.label, c.technology, c.versions), QString::fromUtf8(c.text))
            << c.text;
    }
}

TEST(KnowledgeText, SourcesListing) {
    KnowledgeSource pgdocs = source(QStringLiteral("pgdocs"));
    pgdocs.technology = QStringLiteral("postgresql");
    pgdocs.label = QStringLiteral("PostgreSQL documentation");
    pgdocs.versions = QStringList{"16"};
    // Names the same technology as pgdocs but has a postgres store, and it is not expected among
    // the automatic sources.
    KnowledgeSource central = source(QStringLiteral("central"), QStringLiteral("postgres"));
    central.technology = QStringLiteral("postgresql");
    // Differs from "postgresql" in capitals and is not expected to attach either.
    KnowledgeSource capitalised = source(QStringLiteral("other"));
    capitalised.technology = QStringLiteral("PostgreSQL");
    const QList<KnowledgeSource> known{central, pgdocs, capitalised};
    const QList<AssistSource> postgres{{QStringLiteral("pg"), QStringLiteral("prod")}};

    EXPECT_EQ(KnowledgeText::automaticallyAttached(postgres, known), QList<KnowledgeSource>{pgdocs});
    // No known source has a technology that goes with an es source, so nothing attaches.
    EXPECT_TRUE(KnowledgeText::automaticallyAttached({{QStringLiteral("es"), QStringLiteral("logs")}}, known)
                    .isEmpty());

    // With no explicit choice the automatic sources are listed and marked as such.
    EXPECT_EQ(KnowledgeText::sourcesListing(postgres, std::nullopt, known),
              "/pg prod\n/knowledge pgdocs  PostgreSQL 16  (attached automatically)");
    // An empty list is a choice of no knowledge at all, so it suppresses the automatic source that
    // the missing list above let in.
    EXPECT_EQ(KnowledgeText::sourcesListing(postgres, QStringList{}, known), "/pg prod");
    // Chosen sources are listed without the automatic mark. A name that matches no known source
    // still gets its line, but without a description.
    EXPECT_EQ(KnowledgeText::sourcesListing({}, QStringList{"pgdocs", "gone"}, known),
              "/knowledge pgdocs  PostgreSQL 16\n/knowledge gone");
    EXPECT_EQ(KnowledgeText::sourcesListing({}, std::nullopt, known),
              "Nothing is attached. /help lists what can be.");
}

TEST(KnowledgeText, ReplacementNote) {
    // With nothing replaced, the note ends after the first sentence.
    EXPECT_EQ(KnowledgeText::replacementNote({"a", "b"}, {}), "Looking documentation up from a, b.");
    EXPECT_EQ(
        KnowledgeText::replacementNote({"a"}, {"old"}),
        "Looking documentation up from a. Replaced old: what it returned is no longer used, and earlier "
        "questions are not carried to the documentation now attached.");
    // More than one replaced name changes "it" to "they"; the rest of the wording stays the same.
    EXPECT_EQ(
        KnowledgeText::replacementNote({"a"}, {"x", "y"}),
        "Looking documentation up from a. Replaced x, y: what they returned is no longer used, and earlier "
        "questions are not carried to the documentation now attached.");
}

TEST(KnowledgeText, UnverifiedConfirmation) {
    // A SHA-256 hash is 64 hexadecimal digits, so this has a realistic length. The dialog must
    // show it in full for a person to compare.
    const QString hash(64, QLatin1Char('a'));
    // Ends the message however many files there are, and starts with its own blank line.
    const QString tail = QStringLiteral(
        "\n\nIf you build, the source is recorded as \"not verified by Quenmar\", and the file is checked "
        "again "
        "against this hash.");
    const auto one =
        KnowledgeText::unverifiedConfirmation({{QStringLiteral("postgresql-16.4-docs.tar.gz"), hash}});
    EXPECT_EQ(one.title, "Build from files with no published checksum?");
    EXPECT_EQ(one.message,
              "PostgreSQL publishes no checksum (sha256) for this file, so Quenmar cannot verify it. "
              "Quenmar downloaded it over https from ftp.postgresql.org. Check the hash below yourself:"
              "\n\npostgresql-16.4-docs.tar.gz\n" +
                  hash + tail);
    // Two files switch the sentences to the plural, and each file becomes a block of name and hash
    // set off by a blank line.
    const auto two = KnowledgeText::unverifiedConfirmation(
        {{QStringLiteral("a.tgz"), hash}, {QStringLiteral("b.tgz"), hash}});
    EXPECT_EQ(two.message,
              "PostgreSQL publishes no checksum (sha256) for these files, so Quenmar cannot verify them. "
              "Quenmar downloaded them over https from ftp.postgresql.org. Check the hashes below "
              "yourself:\n\na.tgz\n" +
                  hash + "\n\nb.tgz\n" + hash + tail);
    // An empty list takes the plural wording too. The blank line before the files and the one that
    // opens the tail then meet, which gives four line breaks in a row.
    EXPECT_EQ(
        KnowledgeText::unverifiedConfirmation({}).message,
        "PostgreSQL publishes no checksum (sha256) for these files, so Quenmar cannot verify them. Quenmar "
        "downloaded them over https from ftp.postgresql.org. Check the hashes below yourself:\n\n" +
            tail);
}

TEST(KnowledgeText, KindCountsAndLocation) {
    struct KindCase {
        std::optional<QString> kind;
        const char* store;
        const char* label;
    };
    // The store matters just for bundles: in postgres a bundle is a "Central store", while
    // documents there keep their own label. A missing kind in a sqlite store reads as "Bundle".
    for (const KindCase& c : {KindCase{QStringLiteral("documents"), "postgres", "Documents"},
                              KindCase{QStringLiteral("website"), "sqlite", "Website"},
                              KindCase{QStringLiteral("confluence"), "sqlite", "Confluence"},
                              KindCase{QStringLiteral("bundle"), "postgres", "Central store"},
                              KindCase{std::nullopt, "sqlite", "Bundle"}}) {
        KnowledgeSource made = source(QStringLiteral("s"), QString::fromUtf8(c.store));
        made.kind = c.kind;
        EXPECT_EQ(KnowledgeText::kind(made), QString::fromUtf8(c.label)) << c.label;
    }

    // The second number, the sections, decides whether a source is empty; with none or 0 the 12
    // documents are not mentioned.
    EXPECT_EQ(KnowledgeText::counts(12, std::nullopt, true, english), "empty");
    EXPECT_EQ(KnowledgeText::counts(12, 0, true, english), "empty");
    // A missing document count is shown as 0, and "sections" keeps its plural even for 1.
    EXPECT_EQ(KnowledgeText::counts(std::nullopt, 1, true, english), "0 documents, 1 sections");
    // The flag picks the word "documents" or "pages", and the locale groups the digits.
    EXPECT_EQ(KnowledgeText::counts(1234, 56789, false, english), "1,234 pages, 56,789 sections");
    EXPECT_EQ(KnowledgeText::counts(1234, 56789, false, german), "1.234 pages, 56.789 sections");

    KnowledgeSource central = source(QStringLiteral("c"), QStringLiteral("postgres"));
    central.host = QStringLiteral("db.example");
    central.database = QStringLiteral("kb");
    // No port was set, so 5432, the standard PostgreSQL port, is filled in.
    EXPECT_EQ(KnowledgeText::location(central, nullptr), "db.example:5432/kb");
    central.port = 15432;
    central.database.reset();
    // Without a database the slash stays at the end.
    EXPECT_EQ(KnowledgeText::location(central, nullptr), "db.example:15432/");
    KnowledgeStatus status;
    // An empty location in the status counts as none, so the address built from the source is
    // still used. The non-empty one below replaces it.
    status.location = QString();
    EXPECT_EQ(KnowledgeText::location(central, &status), "db.example:15432/");
    status.location = QStringLiteral("/var/kb.sqlite");
    EXPECT_EQ(KnowledgeText::location(central, &status), "/var/kb.sqlite");
    KnowledgeSource shipped = source(QStringLiteral("s"));
    shipped.shipped = true;
    EXPECT_EQ(KnowledgeText::location(shipped, nullptr), "shipped with the app");
    shipped.shipped = false;
    EXPECT_EQ(KnowledgeText::location(shipped, nullptr), "on this computer");
    // A postgres source without a host has no address to show and falls through to the local text.
    KnowledgeSource hostless = source(QStringLiteral("c"), QStringLiteral("postgres"));
    EXPECT_EQ(KnowledgeText::location(hostless, nullptr), "on this computer");
}

TEST(KnowledgeText, SelfCheckLines) {
    EXPECT_TRUE(KnowledgeText::selfCheckLines(std::nullopt, english, utc).isEmpty());
    KnowledgeSelfCheck check;
    // A hit rate without a question count yields no lines, because the count decides whether there
    // is anything to report.
    check.hitAt1 = 0.9;
    EXPECT_TRUE(KnowledgeText::selfCheckLines(check, english, utc).isEmpty());

    check.count = 1200;
    // A missing rate is printed as 0%, while the 0.874 next to it rounds to 87%.
    check.hitAt1.reset();
    check.hitAt5 = 0.874;
    EXPECT_EQ(
        KnowledgeText::selfCheckLines(check, english, utc),
        QStringList{"Test questions: right section first for 0%, in the top 5 for 87% (1,200 questions)"});

    // 82.5 percent rounds up to 83.
    check.hitAt1 = 0.825;
    // Far too large to be a share, so a question mark takes the place of the number.
    check.hitAt5 = 1e300;
    check.date = QStringLiteral("2025-03-05T10:00:00Z");
    check.weakest = QList<KnowledgeSelfCheck::Weak>{};
    // Makes H1 to H7, with a file for the odd ones. Only the first five are expected in the
    // output, and H4 shows that a missing file drops the brackets as well.
    for (int i = 1; i <= 7; ++i) {
        check.weakest->append({QStringLiteral("H%1").arg(i),
                               i % 2 ? std::optional<QString>(QStringLiteral("d.md")) : std::nullopt});
    }
    // Index 1 is the second entry, H2. It loses its heading but gains a file, to bring out the
    // "(no heading)" text.
    check.weakest->replace(1, {std::nullopt, QStringLiteral("e.md")});
    EXPECT_EQ(
        KnowledgeText::selfCheckLines(check, english, utc),
        (QStringList{"Test questions: right section first for 83%, in the top 5 for ?% (1,200 questions, "
                     "March 5, 2025)",
                     "Weakest areas:", "  H1 (d.md)", "  (no heading) (e.md)", "  H3 (d.md)", "  H4",
                     "  H5 (d.md)"}));
}

TEST(KnowledgeText, ModelStateAndLine) {
    KnowledgeEmbeddingProfile remote;
    remote.kind = QStringLiteral("remote");
    const KnowledgeSourceProfileState inconsistent{QStringLiteral("inconsistent"), std::nullopt};
    const KnowledgeFingerprint minilm{QStringLiteral("minilm"), std::nullopt, 384};

    // For a remote profile the third argument, the fingerprint check, has no effect: false does
    // not give "mismatch" here, and true does not hide the inconsistent state below.
    EXPECT_EQ(KnowledgeText::modelState(remote, std::nullopt, false), "organization service");
    EXPECT_EQ(KnowledgeText::modelState(remote, inconsistent, true), "profile does not match its index");
    // Without a remote profile it is the other way round: the inconsistent state is ignored and
    // the fingerprint check decides between "matches", "mismatch" and "not checked".
    EXPECT_EQ(KnowledgeText::modelState(std::nullopt, inconsistent, std::nullopt), "not checked");
    EXPECT_EQ(KnowledgeText::modelState(KnowledgeEmbeddingProfile{}, std::nullopt, true), "matches");
    EXPECT_EQ(KnowledgeText::modelState(std::nullopt, std::nullopt, false), "mismatch");

    // A remote profile that names no model gets a general phrase. The local fingerprint, minilm,
    // is not used in its place.
    EXPECT_EQ(KnowledgeText::modelLine(remote, std::nullopt, minilm, true),
              "Embedding model: organization model, organization service");
    KnowledgeEmbeddingProfile full = remote;
    full.model = QStringLiteral("e5-large");
    full.revision = QStringLiteral("abc123");
    full.dimensions = 1024;
    EXPECT_EQ(
        KnowledgeText::modelLine(full, inconsistent, std::nullopt, std::nullopt),
        "Embedding model: e5-large, revision abc123, 1024 dimensions, profile does not match its index");

    // Keeps the model, revision and dimensions of the remote profile, so the expected line proves
    // that a local profile's values are passed over in favour of the fingerprint's.
    KnowledgeEmbeddingProfile local = full;
    local.kind = QStringLiteral("local");
    EXPECT_EQ(KnowledgeText::modelLine(local, std::nullopt, minilm, false),
              "Embedding model: minilm, 384 dimensions, mismatch");
    EXPECT_EQ(KnowledgeText::modelLine(std::nullopt, std::nullopt,
                                       KnowledgeFingerprint{QStringLiteral("m"), {}, {}}, std::nullopt),
              "Embedding model: m, not checked");
    // A fingerprint without a model gives "none recorded" and drops the state, even though the
    // check is true.
    EXPECT_EQ(KnowledgeText::modelLine(std::nullopt, std::nullopt, KnowledgeFingerprint{}, true),
              "Embedding model: none recorded");
    // The local profile does name e5-large, but without a fingerprint that is not reported.
    EXPECT_EQ(KnowledgeText::modelLine(local, std::nullopt, std::nullopt, true),
              "Embedding model: none recorded");
}

TEST(KnowledgeText, ProposedName) {
    struct Case {
        const char* path;
        const char* name;
    };
    // The folder and the last extension go, letters become lower case, and each unsuitable
    // character turns into one dash. Dashes, dots and underscores at the start are then cut, but
    // not at the end: "My Notes (2024)" gives "my-notes--2024-", and "@@@" gives nothing. A letter
    // followed by a combining accent counts as one character, so "été" in that form ends as "t-"
    // and not "e-te-".
    const Case cases[] = {
        {"/home/u/My Notes (2024).md", "my-notes--2024-"},
        {"_notes.txt", "notes"},
        {"/docs/Guide.final.pdf", "guide.final"},
        {"/home/u/.bashrc", "bashrc"},
        {"/home/u/README", "readme"},
        {"/tmp/@@@.txt", ""},
        {"/tmp/docs/", "docs"},
        {"/tmp/Ünïcode.md", "n-code"},
        {"/tmp/e\u0301te\u0301.md", "t-"},
        {"/tmp/📘 Guide.md", "guide"},
        {"/tmp/Release-Notes_v2..md", "release-notes_v2."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KnowledgeText::proposedName(QString::fromUtf8(c.path)), QString::fromUtf8(c.name))
            << c.path;
    }
}

// Both checks search the message for fixed phrases and respect capitals, so rewording an error can
// stop it from being recognised.
TEST(KnowledgeText, ErrorTests) {
    EXPECT_TRUE(
        KnowledgeText::isPolicyRefusal(QStringLiteral("Refused by your organization's privacy policy.")));
    // The phrase is accepted with or without the possessive "'s".
    EXPECT_TRUE(KnowledgeText::isPolicyRefusal(QStringLiteral("organization privacy policy forbids it")));
    EXPECT_FALSE(KnowledgeText::isPolicyRefusal(QStringLiteral("Organization's Privacy Policy")));
    EXPECT_TRUE(
        KnowledgeText::isModelMismatch(QStringLiteral("built with another embedding model; use --replace")));
    // The mention of another model is not enough; the message must also contain "--replace".
    EXPECT_FALSE(KnowledgeText::isModelMismatch(QStringLiteral("built with another embedding model")));
    EXPECT_FALSE(KnowledgeText::isModelMismatch(QStringLiteral("Another embedding model; --replace")));
}

}  // namespace
}  // namespace knowledge_text_test
}  // namespace quenmar
