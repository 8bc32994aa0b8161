// The extension catalogue read through the fake engine, its records, the tips text and the packaging flag.

#include "app/engine/EngineTestSupport.h"
#include "app/extensions/ExtensionCatalog.h"
#include "app/extensions/core/ExtensionsPackaging.h"
#include "support/FakeExtensionRuns.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using CatalogResult = Result<ExtensionCatalogState, ExtensionRunError>;

// Turns the asynchronous read into a return value: the handler collects the reply, waitFor holds
// the test until it is there, and the result goes back by value because the collector ends with
// this call.
CatalogResult readCatalog(FakeEngineRunner& fake) {
    Collected<CatalogResult> results;
    ExtensionCatalog::state(*fake.runner, results.handler());
    EXPECT_TRUE(results.waitFor());
    return results.first();
}

// Mirrors kEntry field by field, so a decoded catalogue can be compared whole; a change to one
// must be made in the other. Only the tips vary: nullopt for a reply without them, an empty list
// for a reply that lists none.
ExtensionDescription entry(std::optional<QStringList> tips) {
    return ExtensionDescription{"pg", "PostgreSQL", "<connection>", "Ask your databases", {"orders"}, tips};
}

// Left without its closing brace so that each case can end it: adding "}]}" closes the entry, the
// array and the reply, while a case with tips first adds a "tips" key.
const char* const kEntry =
    R"({"command":"pg","label":"PostgreSQL","argument":"<connection>","summary":"Ask your databases","sources":["orders"])";

struct DecodeCase {
    const char* name;
    QByteArray output;
    std::optional<ExtensionCatalogState> state;  // none: fails with `message`
    // Compared only when `state` is empty, so the cases that succeed leave it blank.
    QString message;
};

TEST(ExtensionCatalogTest, RepliesThroughTheEngine) {
    const QByteArray pg(kEntry);
    // Absent and null tips both decode to nullopt, while [] stays a list. An absent "managed" is
    // nullopt too, not false, and the unknown key "x" is passed over. One entry without its
    // argument fails the whole catalogue, and the error carries the engine's output, trimmed at
    // both ends, or a fixed sentence when there was none.
    const QList<DecodeCase> cases{
        {"empty list", R"({"extensions":[]})", ExtensionCatalogState{{}, std::nullopt, std::nullopt}, {}},
        {"managed with a reason",
         R"({"extensions":[],"managed":true,"reason":"Policy says no","x":1})",
         ExtensionCatalogState{{}, true, "Policy says no"},
         {}},
        {"tips missing",
         R"({"extensions":[)" + pg + "}]}",
         ExtensionCatalogState{{entry(std::nullopt)}, std::nullopt, std::nullopt},
         {}},
        {"tips null",
         R"({"extensions":[)" + pg + R"(,"tips":null}]})",
         ExtensionCatalogState{{entry(std::nullopt)}, std::nullopt, std::nullopt},
         {}},
        {"tips empty",
         R"({"extensions":[)" + pg + R"(,"tips":[]}]})",
         ExtensionCatalogState{{entry(QStringList{})}, std::nullopt, std::nullopt},
         {}},
        {"entry without argument",
         R"({"extensions":[{"command":"pg","label":"P","summary":"s","sources":[]}]})", std::nullopt,
         R"({"extensions":[{"command":"pg","label":"P","summary":"s","sources":[]}]})"},
        {"empty object", "{}", std::nullopt, "{}"},
        {"text on standard output", "  Something went wrong \n", std::nullopt, "Something went wrong"},
        {"nothing at all", "", std::nullopt, "The engine listed no extensions."},
    };
    // Shared by the whole table, so that its record of runs adds up for the checks after the loop.
    FakeEngineRunner fake;
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        fake.engine.setScript(FakeEngineScript().when({"extensions"}).out(c.output));
        const CatalogResult result = readCatalog(fake);
        if (c.state) {
            // An ASSERT leaves the whole test, not just this case, which keeps value() below from
            // being called on a failed result.
            ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
            EXPECT_EQ(result.value(), *c.state);
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), ExtensionRunError(ExtensionFailure::failed(c.message)));
        }
    }
    // Every read was the argument list alone, with no input.
    for (const FakeEngineRun& run : fake.engine.runs()) {
        EXPECT_EQ(run.arguments, QStringList{"extensions"});
        EXPECT_FALSE(run.input.has_value());
    }
    // Nine cases must give exactly nine runs, so a reply that fails to decode is not asked for a
    // second time.
    EXPECT_EQ(fake.engine.runCount(), cases.size());
}

TEST(ExtensionCatalogTest, OneReadKeepsABoundedCatalogue) {
    // Builds a reply of `count` entries. The labels L0, L1, L2 number them even when `sameWord`
    // gives them all the command "pg", which lets a test see which duplicate was kept.
    const auto entries = [](int count, bool sameWord) {
        QStringList items;
        for (int i = 0; i < count; ++i)
            items << QStringLiteral(
                         R"({"command":"%1","label":"L%2","argument":"","summary":"s","sources":[]})")
                         .arg(sameWord ? QStringLiteral("pg") : QStringLiteral("w%1").arg(i))
                         .arg(i);
        return QStringLiteral(R"({"extensions":[%1]})").arg(items.join(u','));
    };
    // The first entry of each word is kept.
    auto repeated = ExtensionCatalog::decode(entries(3, true));
    ASSERT_TRUE(repeated.has_value());
    ASSERT_EQ(repeated->list.size(), 1);
    EXPECT_EQ(repeated->list.at(0).label, QStringLiteral("L0"));
    // No more than the maximum of words, in the engine's order.
    auto many = ExtensionCatalog::decode(entries(200, false));
    ASSERT_TRUE(many.has_value());
    ASSERT_EQ(many->list.size(), ExtensionCatalog::kMaximumEntries);
    // Words count from w0, so a last word of w63 means that 64 of the 200 entries were kept.
    EXPECT_EQ(many->list.last().command, QStringLiteral("w63"));
    // 100,000 entries are refused before anything is parsed.
    const QString hundredThousand = entries(100000, false);
    QElapsedTimer clock;
    clock.start();
    const auto flood = ExtensionCatalog::decode(hundredThousand);
    ASSERT_FALSE(flood.has_value());
    EXPECT_EQ(flood.error().message(),
              QStringLiteral("The engine's list of extensions is too long to read (over 1 MB)."));
    EXPECT_LT(clock.elapsed(), 2000);
    // What is not a catalogue is its message, cut to what a status line holds.
    const auto prose = ExtensionCatalog::decode(QString(5000, u'x'));
    ASSERT_FALSE(prose.has_value());
    // Of the 5000 characters 300 are kept and an ellipsis (U+2026) is added, which makes 301.
    EXPECT_EQ(prose.error(), ExtensionRunError(ExtensionFailure::failed(QString(300, u'x') + QChar(0x2026))));
}

TEST(ExtensionCatalogTest, GatewayFailuresPassOnUnchanged) {
    FakeEngineRunner fake;
    // What the engine wrote to standard error becomes the message, without its line break; the
    // exit code 3 does not appear in it.
    fake.engine.setScript(FakeEngineScript().when({"extensions"}).err("Quenmar: catalogue broken\n").exit(3));
    CatalogResult result = readCatalog(fake);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ExtensionRunError(ExtensionFailure::failed("Quenmar: catalogue broken")));

    // No engine at all: the gateway's own case, not a decoding failure.
    RewriteRunner::Dependencies dependencies;
    dependencies.location.packagedEnginePath = fake.root.path() + "/missing-engine";
    dependencies.location.projectRoot = fake.root.path();
    const auto missing = RewriteRunner::create(std::move(dependencies));
    // Collected by hand, since readCatalog takes the fake engine's runner and this one is built
    // from its own dependencies.
    Collected<CatalogResult> results;
    ExtensionCatalog::state(*missing, results.handler());
    ASSERT_TRUE(results.waitFor());
    ASSERT_FALSE(results.first().has_value());
    // The pointer is checked before the next line reads through it; it is set here because the
    // error came from the runner and not from the reply.
    ASSERT_NE(results.first().error().runnerError(), nullptr);
    EXPECT_EQ(results.first().error().runnerError()->kind(), RewriteRunnerError::Case::invalidProjectRoot);
}

TEST(ExtensionCatalogTest, OneMetadataReadWithoutInputOrSecrets) {
    quenmar::testing::FakeExtensionRuns runs;
    // Replies are keyed by the argument list. This one must reach the handler before state()
    // returns, because nothing below waits for it.
    runs.replies.emplace(QStringList{"extensions"},
                         QString(R"({"extensions":[],"managed":true,"reason":"policy"})"));
    std::optional<CatalogResult> result;
    ExtensionCatalog::state(runs, [&](CatalogResult r) { result = std::move(r); });
    ASSERT_EQ(runs.runs.size(), 1u);
    EXPECT_EQ(runs.runs[0].arguments, QStringList{"extensions"});
    EXPECT_FALSE(runs.runs[0].input.has_value());
    EXPECT_TRUE(runs.runs[0].secrets.isEmpty());
    EXPECT_FALSE(runs.runs[0].keepOutputOnFailure);
    // Two layers are checked: the outer optional says that the handler was called, the inner
    // result that the read succeeded.
    ASSERT_TRUE(result && result->has_value());
    EXPECT_TRUE((*result)->isManaged());
    EXPECT_EQ((*result)->reason, QString("policy"));
}

TEST(ExtensionCatalogTest, NoneIsUnmanagedAndEmpty) {
    EXPECT_TRUE(ExtensionCatalogState::none().list.isEmpty());
    // An explicit false, unlike the nullopt that a reply without "managed" decodes to.
    EXPECT_EQ(ExtensionCatalogState::none().managed, std::optional<bool>(false));
    EXPECT_FALSE(ExtensionCatalogState::none().reason.has_value());
}

TEST(ExtensionCatalogTest, TipsText) {
    // Missing and empty tips give the same empty text, so the heading is not shown with nothing
    // under it.
    EXPECT_EQ(extensionTips(entry(std::nullopt)), QString());
    EXPECT_EQ(extensionTips(entry(QStringList{})), QString());
    // The text opens with a blank line, names the extension by its label and not its command, and
    // ends without a line break.
    EXPECT_EQ(
        extensionTips(entry(QStringList{"Add a connection", "Ask /pg orders"})),
        QString("\n\nGetting started with PostgreSQL:\n\u2022 Add a connection\n\u2022 Ask /pg orders"));
}

TEST(ExtensionCatalogTest, PackagingFlag) {
    // Only a plain refusal leaves the extensions out: false, 0, or the words off, no, 0 and false,
    // with "OFF" and "No" showing that case is ignored. Everything else includes them, also a
    // missing or empty value and " off", which is not trimmed. A list holding just "off" counts as
    // included although QVariant turns it into the string "off", so the value's type matters and
    // not only its text.
    const QList<std::pair<std::optional<QVariant>, bool>> cases{
        {std::nullopt, true},     {QVariant(), true},
        {QVariant(true), true},   {QVariant(false), false},
        {QVariant(0), false},     {QVariant(1), true},
        {QVariant("OFF"), false}, {QVariant("No"), false},
        {QVariant("0"), false},   {QVariant("false"), false},
        {QVariant(" off"), true}, {QVariant("yes"), true},
        {QVariant(""), true},     {QVariant(QStringList{"off"}), true},
    };
    for (const auto& [value, included] : cases) {
        // The list case is traced as "off" as well, and an invalid value looks like an empty
        // string here.
        SCOPED_TRACE(value ? value->toString().toStdString() : "missing");
        EXPECT_EQ(ExtensionsPackaging::isIncluded(value), included);
    }
}

}  // namespace
}  // namespace quenmar::test
