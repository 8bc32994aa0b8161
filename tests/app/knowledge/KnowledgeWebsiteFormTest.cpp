/*
 * Checks how the website form becomes engine command lines: which input it refuses and with which
 * message, which arguments it builds for preview, add, settings and refresh, and how it is filled
 * again from a saved status. The problem check and the argument builders are separate steps, and
 * the builders pass on text the check would refuse, so a caller has to ask for the problem first.
 * Expected values are written out in full, because the order of the arguments and the wording of
 * the messages are both part of what is tested.
 */
#include "app/knowledge/core/KnowledgeWebsiteForm.h"

#include "support/GTestQtPrinters.h"
#include "support/JsonFixtures.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::jsonObject;
using Scope = KnowledgeWebsiteForm::Scope;
using Embedding = KnowledgeWebsiteForm::Embedding;

const QString nameRule = QStringLiteral(
    "A name may contain letters, numbers, dot, dash and underscore, and must start with a letter or number.");
const QString addressMessage =
    QStringLiteral("Type the address of the documentation, for example https://example.com/docs/.");

// Builds the expected text from the field's label. Link depth has a lower bound only, requests at
// once go from 1 to 16, and any other label gets the range of the page limit.
QString limitMessage(const char* label) {
    const QString range = QString::fromUtf8(label) == "Link depth"         ? "of 0 or more"
                          : QString::fromUtf8(label) == "Requests at once" ? "from 1 to 16"
                                                                           : "from 1 to 1,000,000";
    return QString::fromUtf8(label) + " is a whole number " + range + ", or empty for the default.";
}
const QString httpAddress =
    "Address must be an http:// or https:// address with a host, for example https://example.com/docs/.";

// The smallest form that passes with both name and address required. Each case starts from it and
// breaks one thing, so the expected problem has a single cause unless the case is about order.
KnowledgeWebsiteForm filled() {
    return {.name = "docs", .url = "https://d.example/docs/"};
}

TEST(KnowledgeWebsiteForm, Problems) {
    struct Case {
        std::function<void(KnowledgeWebsiteForm&)> edit;
        // These two flags switch the name and address checks on or off, as a sheet that does not
        // ask for a field must not be blocked by it. With its flag off, "-docs" passes as a name,
        // and so does an address with a password inside.
        bool needsName;
        bool needsAddress;
        // Empty means that the form may be sent. Otherwise the whole message is compared, not just
        // the fact that there is one.
        std::optional<QString> problem;
    };
    const Case cases[] = {
        {[](auto&) {}, true, true, std::nullopt},
        // The order: name, address, then the limits in theirs.
        {[](auto& f) { f = {.maxDepth = "x"}; }, true, true, nameRule},
        {[](auto& f) { f = {.name = "docs", .maxDepth = "x"}; }, true, true, addressMessage},
        {[](auto& f) { f.url = " \t\u2003"; }, false, true, addressMessage},
        {[](auto& f) { f = {.maxDepth = "x"}; }, false, false, limitMessage("Link depth")},
        {[](auto& f) {
             // The fields are set in the opposite order to the one expected in the answer: the
             // page limit is reported first because the form checks it first, whatever was typed
             // first.
             f.concurrency = "y";
             f.maxPages = "x";
         },
         true, true, limitMessage("Pages")},
        {[](auto& f) { f.name = "docs\n"; }, true, true, nameRule},
        {[](auto& f) { f.name = " docs"; }, true, true, nameRule},
        {[](auto& f) { f.name = "-docs"; }, true, true, nameRule},
        {[](auto& f) { f.name = "3.docs_a-b"; }, true, true, std::nullopt},
        {[](auto& f) { f.name = "-docs"; }, false, true, std::nullopt},
        {[](auto& f) { f.maxPages = "  25 "; }, true, true, std::nullopt},
        // Blanks read as empty, the default, as in the Confluence sheet.
        {[](auto& f) { f.maxDepth = "   "; }, true, true, std::nullopt},
        {[](auto& f) { f.maxDepth = "0"; }, true, true, std::nullopt},
        {[](auto& f) { f.maxDepth = "-1"; }, true, true, limitMessage("Link depth")},
        {[](auto& f) { f.maxDepth = "2.5"; }, true, true, limitMessage("Link depth")},
        {[](auto& f) { f.maxDepth = "ten"; }, true, true, limitMessage("Link depth")},
        // Plain digits only: the text is what the engine gets.
        {[](auto& f) { f.concurrency = "+3"; }, true, true, limitMessage("Requests at once")},
        {[](auto& f) { f.maxDepth = "03"; }, true, true, limitMessage("Link depth")},
        {[](auto& f) { f.maxPages = "05432"; }, true, true, limitMessage("Pages")},
        {[](auto& f) { f.maxPages = "1000000"; }, true, true, std::nullopt},
        {[](auto& f) { f.maxPages = "1000001"; }, true, true, limitMessage("Pages")},
        {[](auto& f) { f.concurrency = "-3"; }, true, true, limitMessage("Requests at once")},
        {[](auto& f) { f.concurrency = "0"; }, true, true, limitMessage("Requests at once")},
        {[](auto& f) { f.concurrency = "16"; }, true, true, std::nullopt},
        {[](auto& f) { f.concurrency = "17"; }, true, true, limitMessage("Requests at once")},
        {[](auto& f) { f.maxPages = "0"; }, true, true, limitMessage("Pages")},
        {[](auto& f) { f.maxPages = "-1"; }, true, true, limitMessage("Pages")},
        {[](auto& f) { f.maxPages = "1"; }, true, true, std::nullopt},
        // Addresses: http or https with a host, and no sign-in inside.
        {[](auto& f) { f.url = " http://d.example "; }, true, true, std::nullopt},
        {[](auto& f) { f.url = "HTTPS://d.example/x"; }, true, true, std::nullopt},
        {[](auto& f) { f.url = "ftp://d.example/"; }, true, true, httpAddress},
        {[](auto& f) { f.url = "d.example/docs"; }, true, true, httpAddress},
        {[](auto& f) { f.url = "https://"; }, true, true, httpAddress},
        {[](auto& f) { f.url = "file:///etc/passwd"; }, true, true, httpAddress},
        {[](auto& f) { f.url = "https://admin:pw@d.example/"; }, true, true,
         "Address must not contain a user name or password: use an address that is public instead."},
        {[](auto& f) { f.url = "https://admin:pw@d.example/"; }, true, false, std::nullopt},
        {[](auto& f) { f.maxPages = "9223372036854775807"; }, true, true, limitMessage("Pages")},
        // The path prefix is one operand of the engine's command line.
        {[](auto& f) { f.pathPrefix = "/docs/"; }, true, true, std::nullopt},
        {[](auto& f) { f.pathPrefix = "--max-pages=9"; }, true, true,
         "The path prefix may not begin with \u201c-\u201d."},
        {[](auto& f) { f.pathPrefix = "/docs/\n/admin/"; }, true, true,
         "The path prefix must be on one line."},
        {[](auto& f) { f.maxPages = "9223372036854775808"; }, true, true, limitMessage("Pages")},
        {[](auto& f) { f.maxPages = "1\n"; }, true, true, limitMessage("Pages")},
        {[](auto& f) { f.maxPages = "\u0663"; }, true, true, limitMessage("Pages")},
    };
    // The edits are lambdas and cannot be printed, so a failing case is named by its position in
    // the table, counted from 0.
    int row = 0;
    for (const Case& c : cases) {
        KnowledgeWebsiteForm form = filled();
        c.edit(form);
        EXPECT_EQ(form.problem(c.needsName, c.needsAddress), c.problem) << "row " << row;
        ++row;
    }
}

TEST(KnowledgeWebsiteForm, ArgumentLists) {
    KnowledgeWebsiteForm form = filled();
    // The blanks around the address must not reach the engine: each list below holds the trimmed
    // text.
    form.url = QStringLiteral("  https://d.example/docs/\t");
    // Empty limits, an empty prefix and the default embedding add no arguments at all, which
    // leaves those choices to the engine. Only the mode is sent even when it is the default.
    EXPECT_EQ(form.scopeAndLimitArguments(), (QStringList{"--mode", "section"}));
    EXPECT_EQ(form.previewArguments(),
              (QStringList{"knowledge", "website", "preview", "--url", "https://d.example/docs/", "--mode",
                           "section", "--json"}));
    EXPECT_EQ(form.addArguments(), (QStringList{"knowledge", "add", "docs", "--url",
                                                "https://d.example/docs/", "--mode", "section", "--json"}));
    // The settings and refresh lists take the source's name from the argument, not from the form:
    // "site" appears here although the form says "docs".
    EXPECT_EQ(form.settingsArguments("site"),
              (QStringList{"knowledge", "website", "settings", "site", "--mode", "section", "--json"}));
    EXPECT_EQ(form.refreshArguments("site"), (QStringList{"knowledge", "import", "site", "--json"}));

    form.pathPrefix = QStringLiteral(" /docs/v2/ ");
    form.maxPages = QStringLiteral("  25 ");
    // The problem check would refuse "-3" and "+4". They are used here to show that the builders
    // copy the trimmed text as it is, without parsing, correcting or dropping it.
    form.maxDepth = QStringLiteral("-3");
    form.concurrency = QStringLiteral("+4");
    form.embedding = Embedding::builtIn;
    // This choice shows up only in the refresh arguments, as --prune. The preview, add and
    // settings lists below are built from the same form and do not contain it.
    form.removeGone = true;
    // The order is fixed: mode, path prefix, pages, depth, requests at once. The lists below
    // append the embedding after these and --json last.
    const QStringList scopeAndLimits{"--mode",        "section", "--path-prefix", "/docs/v2/",
                                     "--max-pages",   "25",      "--max-depth",   "-3",
                                     "--concurrency", "+4"};
    EXPECT_EQ(form.scopeAndLimitArguments(), scopeAndLimits);
    EXPECT_EQ(form.embeddingArguments(), (QStringList{"--embedding", "bundled"}));
    const QStringList embeddingAndJson{"--embedding", "bundled", "--json"};
    EXPECT_EQ(form.previewArguments(),
              QStringList({"knowledge", "website", "preview", "--url", "https://d.example/docs/"}) +
                  scopeAndLimits + embeddingAndJson);
    EXPECT_EQ(form.addArguments(),
              QStringList({"knowledge", "add", "docs", "--url", "https://d.example/docs/"}) + scopeAndLimits +
                  embeddingAndJson);
    // Saved settings never carry the embedding; a refresh carries neither scope nor limits.
    EXPECT_EQ(form.settingsArguments("site"), QStringList({"knowledge", "website", "settings", "site"}) +
                                                  scopeAndLimits + QStringList{"--json"});
    EXPECT_EQ(form.refreshArguments("site"),
              (QStringList{"knowledge", "import", "site", "--prune", "--json"}));

    // One page only: a typed prefix stays in the form and is not sent.
    form.scope = Scope::page;
    // The limits still go along with a single page; the prefix alone is left out. Keeping it in
    // the form means that it is there again when the user goes back to a whole section.
    EXPECT_EQ(form.scopeAndLimitArguments(), (QStringList{"--mode", "page", "--max-pages", "25",
                                                          "--max-depth", "-3", "--concurrency", "+4"}));
    EXPECT_EQ(form.pathPrefix, " /docs/v2/ ");
}

TEST(KnowledgeWebsiteForm, FilledFromAStatus) {
    const KnowledgeWebsiteForm bare{.name = "site"};
    // Without a status the form holds just the name, with every other field at its default.
    EXPECT_EQ(KnowledgeWebsiteForm::fromStatus("site", std::nullopt), bare);
    struct Case {
        const char* status;
        KnowledgeWebsiteForm form;
    };
    // A status may list several seeds and include paths, but the form has one field for each and
    // takes the first. In page mode the include path is ignored, and "Page" with a capital is not
    // page mode, so the default scope stays. In the last case maxPages is a string, and because of
    // it the readable maxDepth of 2 is given up as well.
    const Case cases[] = {
        {R"({"seeds":["https://d.example/docs/","https://d.example/api/"],"mode":"section",
             "scope":{"includePaths":["/docs/","/api/"]},"limits":{"maxPages":200,"maxDepth":3,"concurrency":2}})",
         {.name = "site",
          .url = "https://d.example/docs/",
          .pathPrefix = "/docs/",
          .maxPages = "200",
          .maxDepth = "3",
          .concurrency = "2"}},
        {R"({"limits":{"maxPages":200}})", {.name = "site", .maxPages = "200"}},
        {R"({"seeds":[],"mode":"page","scope":{"includePaths":["/docs/"]}})",
         {.name = "site", .scope = Scope::page}},
        {R"({"mode":"Page","scope":{"includePaths":[]}})", {.name = "site"}},
        // Limits that cannot be read leave all three fields empty.
        {R"({"seeds":["https://d.example/"],"limits":{"maxPages":"50","maxDepth":2}})",
         {.name = "site", .url = "https://d.example/"}},
    };
    for (const Case& c : cases) {
        // The status is passed on as the optional it was read into, so a line that could not be
        // read would give the bare form and fail the comparison.
        const auto status = KnowledgeWebsiteStatus::fromJson(jsonObject(c.status));
        EXPECT_EQ(KnowledgeWebsiteForm::fromStatus("site", status), c.form) << c.status;
    }
}

TEST(KnowledgeWebsiteForm, FilledFromASummaryStatus) {
    // A summary keeps host and includePaths at its top level, while a full status holds them under
    // scope. The conversion has to move them there, or the form would lose its path prefix. The
    // last refresh has no part in the resulting status.
    const auto summary = KnowledgeWebsiteSummary::fromJson(jsonObject(
        R"({"seeds":["https://d.example/docs/"],"mode":"section","host":"d.example","includePaths":["/docs/"],
            "lastRefresh":{"outcome":"complete","finishedAt":"2025-03-05T10:00:00Z"}})"));
    ASSERT_TRUE(summary);
    const KnowledgeWebsiteStatus status = KnowledgeWebsiteStatus::fromSummary(*summary);
    EXPECT_EQ(status,
              (KnowledgeWebsiteStatus{.seeds = QStringList{"https://d.example/docs/"},
                                      .mode = "section",
                                      .scope = KnowledgeWebsiteStatus::Scope{
                                          .host = "d.example", .includePaths = QStringList{"/docs/"}}}));
    // An empty summary still gives a scope that is present with nothing in it, which does not
    // compare equal to a status without a scope.
    EXPECT_EQ(KnowledgeWebsiteStatus::fromSummary({}),
              (KnowledgeWebsiteStatus{.scope = KnowledgeWebsiteStatus::Scope{}}));
    // The summary carries no limits, so a form filled this way leaves all three limit fields
    // empty.
    EXPECT_EQ(
        KnowledgeWebsiteForm::fromStatus("site", status),
        (KnowledgeWebsiteForm{.name = "site", .url = "https://d.example/docs/", .pathPrefix = "/docs/"}));
}

}  // namespace
}  // namespace quenmar
