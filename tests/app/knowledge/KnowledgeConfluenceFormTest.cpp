// The Confluence form: which check speaks first, and the exact argument list of every command.

#include "app/knowledge/core/KnowledgeConfluenceForm.h"

#include "support/GTestQtPrinters.h"
#include "support/JsonFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace quenmar {
namespace knowledge_confluence_form_test {
namespace {

using Form = KnowledgeConfluenceForm;

enum class Command { spaces, count, add };

// A form that passes every check: a token form for two chosen spaces.
Form ready() {
    Form form;
    form.name = QStringLiteral("docs");
    form.url = QStringLiteral(" https://wiki.example/confluence ");
    form.secret = QStringLiteral("tok");
    form.chosenSpaces = {QStringLiteral("OPS"), QStringLiteral(" DEV")};
    return form;
}

const QString nameRule = QStringLiteral(
    "A name may contain letters, numbers, dot, dash and underscore, and must start with a letter or number.");
const QString pagesRule =
    QStringLiteral("Pages is a whole number from 1 to 1,000,000, or empty for the default.");

TEST(KnowledgeConfluenceForm, FirstProblemOrArguments) {
    struct Case {
        const char* what;
        Command command;
        std::function<void(Form&)> edit;
        QString problem;  // empty: the form runs, with `arguments`
        QStringList arguments;
    };
    const QStringList spaces{"--space", "OPS", "--space", " DEV"};
    const QStringList url{"--url", "https://wiki.example/confluence"};
    const Case cases[] = {
        {"listing with a token",
         Command::spaces,
         [](Form&) {},
         {},
         QStringList{"knowledge", "confluence", "spaces"} + url + QStringList{"--token-stdin", "--json"}},
        {"a user name is neither checked nor sent with a token",
         Command::spaces,
         [](Form& f) { f.user = QStringLiteral("ann"); },
         {},
         QStringList{"knowledge", "confluence", "spaces"} + url + QStringList{"--token-stdin", "--json"}},
        {"listing needs no scope",
         Command::spaces,
         [](Form& f) { f.chosenSpaces.clear(); },
         {},
         QStringList{"knowledge", "confluence", "spaces"} + url + QStringList{"--token-stdin", "--json"}},
        {"a blank user stops a password listing before the secret",
         Command::spaces,
         [](Form& f) {
             f.auth = Form::Auth::password;
             f.user = QStringLiteral(" \t");
             f.secret.clear();
         },
         "Type the user name.",
         {}},
        {"password sign-in",
         Command::spaces,
         [](Form& f) {
             f.auth = Form::Auth::password;
             f.user = QStringLiteral(" ann ");
             f.caFile = QStringLiteral(" /etc/ca.pem ");
         },
         {},
         QStringList{"knowledge", "confluence", "spaces"} + url +
             QStringList{"--auth", "password", "--user", "ann", "--password-stdin", "--ca-file",
                         "/etc/ca.pem", "--json"}},
        {"a blank address",
         Command::spaces,
         [](Form& f) { f.url = QStringLiteral(" \n"); },
         "Type the address of the wiki, for example https://wiki.example/confluence.",
         {}},
        {"no token",
         Command::spaces,
         [](Form& f) { f.secret.clear(); },
         "Type the personal access token.",
         {}},
        {"no password",
         Command::count,
         [](Form& f) {
             f.auth = Form::Auth::password;
             f.user = QStringLiteral("ann");
             f.secret.clear();
         },
         "Type the password.",
         {}},
        {"a count of spaces, blank CA path",
         Command::count,
         [](Form& f) { f.caFile = QStringLiteral("   "); },
         {},
         QStringList{"knowledge", "confluence", "count"} + url + spaces +
             QStringList{"--token-stdin", "--json"}},
        {"a count needs a scope",
         Command::count,
         [](Form& f) { f.chosenSpaces.clear(); },
         "Choose one or more spaces (List Spaces shows what the account can see), or give a page tree.",
         {}},
        {"a tree ignores the chosen spaces",
         Command::count,
         [](Form& f) {
             f.scope = Form::Scope::tree;
             f.tree = QStringLiteral(" 12345 ");
         },
         {},
         QStringList{"knowledge", "confluence", "count"} + url +
             QStringList{"--under", "12345", "--token-stdin", "--json"}},
        {"a tree needs its root",
         Command::add,
         [](Form& f) { f.scope = Form::Scope::tree; },
         "Type the page id or the address of the root page.",
         {}},
        {"spaces ignore the tree",
         Command::add,
         [](Form& f) { f.tree = QStringLiteral("9"); },
         {},
         QStringList{"knowledge", "add", "docs", "--confluence"} + url + spaces +
             QStringList{"--token-stdin", "--json"}},
        {"a limit with blanks",
         Command::add,
         [](Form& f) { f.maxPages = QStringLiteral(" 12 "); },
         {},
         QStringList{"knowledge", "add", "docs", "--confluence"} + url + spaces +
             QStringList{"--max-pages", "12", "--token-stdin", "--json"}},
        {"a limit of blanks is the default, as in the website sheet",
         Command::add,
         [](Form& f) { f.maxPages = QStringLiteral(" \t "); },
         {},
         QStringList{"knowledge", "add", "docs", "--confluence"} + url + spaces +
             QStringList{"--token-stdin", "--json"}},
        {"a negative limit", Command::add, [](Form& f) { f.maxPages = QStringLiteral("-5"); }, pagesRule, {}},
        {"no pages", Command::add, [](Form& f) { f.maxPages = QStringLiteral("0"); }, pagesRule, {}},
        // The text is what the engine gets: plain digits, nothing another reader could take otherwise.
        {"a plus sign", Command::add, [](Form& f) { f.maxPages = QStringLiteral("+5432"); }, pagesRule, {}},
        {"a leading zero",
         Command::add,
         [](Form& f) { f.maxPages = QStringLiteral("05432"); },
         pagesRule,
         {}},
        {"past the website sheet's maximum",
         Command::add,
         [](Form& f) { f.maxPages = QStringLiteral("1000001"); },
         pagesRule,
         {}},
        {"the maximum",
         Command::add,
         [](Form& f) { f.maxPages = QStringLiteral("1000000"); },
         {},
         QStringList{"knowledge", "add", "docs", "--confluence"} + url + spaces +
             QStringList{"--max-pages", "1000000", "--token-stdin", "--json"}},
        {"a user name read as an option",
         Command::spaces,
         [](Form& f) {
             f.auth = Form::Auth::password;
             f.user = QStringLiteral("--help");
         },
         "The user name may not begin with \u201c-\u201d.",
         {}},
        {"a user name that turns the text around",
         Command::spaces,
         [](Form& f) {
             f.auth = Form::Auth::password;
             f.user = QStringLiteral("ann\u202Enimda");
         },
         "The user name may not contain invisible direction marks.",
         {}},
        {"a user name over two lines",
         Command::spaces,
         [](Form& f) {
             f.auth = Form::Auth::password;
             f.user = QStringLiteral("ann\nroot");
         },
         "The user name must be on one line.",
         {}},
        {"a user name that is an e-mail address",
         Command::spaces,
         [](Form& f) {
             f.auth = Form::Auth::password;
             f.user = QStringLiteral("ann@example.com");
         },
         {},
         QStringList{"knowledge", "confluence", "spaces"} + url +
             QStringList{"--auth", "password", "--user", "ann@example.com", "--password-stdin", "--json"}},
        {"a CA file read as an option",
         Command::spaces,
         [](Form& f) { f.caFile = QStringLiteral("--insecure"); },
         "The CA file may not begin with \u201c-\u201d.",
         {}},
        {"a CA file that is an address with a sign-in",
         Command::spaces,
         [](Form& f) { f.caFile = QStringLiteral("https://ann:S3cret@files.example/ca.pem"); },
         "The CA file must be the path of a file on this computer, not an address.",
         {}},
        {"a page tree read as an option",
         Command::count,
         [](Form& f) {
             f.scope = Form::Scope::tree;
             f.tree = QStringLiteral("-1");
         },
         "The page tree may not begin with \u201c-\u201d.",
         {}},
        {"a page tree address with a sign-in",
         Command::count,
         [](Form& f) {
             f.scope = Form::Scope::tree;
             f.tree = QStringLiteral("https://ann:pw@wiki.example/pages/1");
         },
         "The page tree must not contain a user name or password: use the user name and the password or "
         "token fields instead.",
         {}},
        {"a sign-in inside the address",
         Command::spaces,
         [](Form& f) { f.url = QStringLiteral("https://ann:pw@wiki.example/confluence"); },
         "Address must not contain a user name or password: use the user name and the password or token "
         "fields instead.",
         {}},
        {"an address that is not the web",
         Command::spaces,
         [](Form& f) { f.url = QStringLiteral("wiki.example/confluence"); },
         "Address must be an http:// or https:// address with a host, for example "
         "https://wiki.example/confluence.",
         {}},
        {"a fraction", Command::add, [](Form& f) { f.maxPages = QStringLiteral("12.5"); }, pagesRule, {}},
        {"an exponent", Command::spaces, [](Form& f) { f.maxPages = QStringLiteral("1e3"); }, pagesRule, {}},
        {"a word", Command::count, [](Form& f) { f.maxPages = QStringLiteral("many"); }, pagesRule, {}},
        {"beyond 64 bits",
         Command::add,
         [](Form& f) { f.maxPages = QStringLiteral("9223372036854775808"); },
         pagesRule,
         {}},
        {"a name with a line break",
         Command::add,
         [](Form& f) { f.name = QStringLiteral("docs\n"); },
         nameRule,
         {}},
        {"a name with a leading blank",
         Command::add,
         [](Form& f) { f.name = QStringLiteral(" docs"); },
         nameRule,
         {}},
        {"the name speaks before the address",
         Command::add,
         [](Form& f) {
             f.name = QStringLiteral("-docs");
             f.url.clear();
         },
         nameRule,
         {}},
        {"listing and counting need no name",
         Command::count,
         [](Form& f) { f.name.clear(); },
         {},
         QStringList{"knowledge", "confluence", "count"} + url + spaces +
             QStringList{"--token-stdin", "--json"}},
        {"a secret of blanks counts as typed",
         Command::add,
         [](Form& f) { f.secret = QStringLiteral("   "); },
         {},
         QStringList{"knowledge", "add", "docs", "--confluence"} + url + spaces +
             QStringList{"--token-stdin", "--json"}},
    };
    for (const Case& c : cases) {
        Form form = ready();
        c.edit(form);
        const bool add = c.command == Command::add;
        const bool count = c.command == Command::count;
        EXPECT_EQ(form.problem(add, add || count, true).value_or(QString()), c.problem) << c.what;
        if (!c.problem.isEmpty()) continue;
        const QStringList arguments = add     ? form.addArguments()
                                      : count ? form.countArguments()
                                              : form.spacesArguments();
        EXPECT_EQ(arguments, c.arguments) << c.what;
        EXPECT_FALSE(arguments.contains(form.secret)) << c.what;
    }
}

TEST(KnowledgeConfluenceForm, ExistingSourceCommands) {
    EXPECT_EQ(Form::importArguments(QStringLiteral("docs"), Form::Auth::token),
              (QStringList{"knowledge", "import", "docs", "--token-handed", "--json"}));
    EXPECT_EQ(Form::importArguments(QStringLiteral("docs"), Form::Auth::password),
              (QStringList{"knowledge", "import", "docs", "--password-handed", "--json"}));
    EXPECT_EQ(Form::testArguments(QStringLiteral("-x"), Form::Auth::password),
              (QStringList{"knowledge", "confluence", "test", "-x", "--password-handed", "--json"}));
    EXPECT_EQ(Form::secretAccount(QStringLiteral("docs")), "kbwiki/docs");
}

TEST(KnowledgeConfluenceForm, UpdateFormTakesAddressAndSignInOnly) {
    struct Case {
        const char* info;  // nullptr: no info
        QString url;
        Form::Auth auth;
        QString user;
    };
    const Case cases[] = {
        {nullptr, {}, Form::Auth::token, {}},
        {"{}", {}, Form::Auth::token, {}},
        {R"({"baseUrl":"https://w.example","auth":{"method":"password","user":"ann"},"spaces":[{"key":"A"}],
            "roots":[{"id":"1"}]})",
         "https://w.example", Form::Auth::password, "ann"},
        {R"({"auth":{"method":"token","user":"ann"}})", {}, Form::Auth::token, "ann"},
        {R"({"auth":{"method":"Password"}})", {}, Form::Auth::token, {}},
        {R"({"auth":{"user":"bo"}})", {}, Form::Auth::token, "bo"},
    };
    for (const Case& c : cases) {
        const std::optional<KnowledgeConfluenceInfo> info =
            c.info ? KnowledgeConfluenceInfo::fromJson(test::jsonObject(c.info)) : std::nullopt;
        Form expected;
        expected.name = QStringLiteral("docs");
        expected.url = c.url;
        expected.auth = c.auth;
        expected.user = c.user;
        EXPECT_EQ(Form::forSource(QStringLiteral("docs"), info), expected) << (c.info ? c.info : "none");
    }
}

}  // namespace
}  // namespace knowledge_confluence_form_test
}  // namespace quenmar
