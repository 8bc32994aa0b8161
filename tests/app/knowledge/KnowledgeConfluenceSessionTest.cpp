// The Confluence session over scripted extension runs: what each command hands the engine, how runs start,
// stop, end and are abandoned, what is kept in the keyring, and the consent before a sign-in goes out over
// plain http.

#include "ConfluenceSessionFixture.h"

#include "support/GTestQtPrinters.h"
#include "support/ui/FakeDialogs.h"

#include <gtest/gtest.h>

#include <functional>

namespace quenmar::test {
namespace knowledge_confluence_session_test {
namespace {

using Session = KnowledgeConfluenceSession;
using Kind = Session::Kind;
using Form = KnowledgeConfluenceForm;
using Outcome = WorkEvent::Outcome;

const QString installedWithMore =
    QStringLiteral(R"({"type":"result","outcome":"partial","installed":true,"stillNotRead":{"pages":3}})");

class KnowledgeConfluenceSessionTest : public ::testing::Test, protected ConfluenceSessionFixture {};

TEST_F(KnowledgeConfluenceSessionTest, EachCommandHandsTheEngineItsArgumentsInputAndSecrets) {
    struct Case {
        const char* what;
        std::function<void(ConfluenceSessionFixture&)> act;
        QStringList arguments;
        std::optional<QByteArray> input;
        ConnectionSecrets secrets;
    };
    const QStringList url{"--url", "https://wiki.example/confluence"};
    const Case cases[] = {
        {"list spaces, a secret of three blanks",
         [](ConfluenceSessionFixture& f) {
             Form form = addForm();
             form.secret = QStringLiteral("   ");
             f.makeAdd(form).listSpaces();
         },
         QStringList{"knowledge", "confluence", "spaces"} + url + QStringList{"--token-stdin", "--json"},
         "   ",
         {}},
        {"count a tree",
         [](ConfluenceSessionFixture& f) {
             Form form = addForm();
             form.scope = Form::Scope::tree;
             form.tree = QStringLiteral("42");
             f.makeAdd(form).countPages();
         },
         QStringList{"knowledge", "confluence", "count"} + url +
             QStringList{"--under", "42", "--token-stdin", "--json"},
         "tok",
         {}},
        {"add",
         [](ConfluenceSessionFixture& f) { f.makeAdd().startIndex(); },
         QStringList{"knowledge", "add", "docs", "--confluence"} + url +
             QStringList{"--space", "OPS", "--space", "DEV", "--token-stdin", "--json"},
         "tok",
         {}},
        {"refresh with a typed password",
         [](ConfluenceSessionFixture& f) {
             Form form = Form::forSource(QStringLiteral("docs"), std::nullopt);
             form.auth = Form::Auth::password;
             form.user = QStringLiteral("ann");
             form.secret = QStringLiteral(" pw ");
             f.makeUpdate(form).startIndex();
         },
         {"knowledge", "import", "docs", "--password-handed", "--json"},
         std::nullopt,
         {{"kbwiki/docs", " pw "}}},
        {"refresh with the kept sign-in",
         [](ConfluenceSessionFixture& f) {
             f.keyring->values.insert(QStringLiteral("kbwiki/docs"), QStringLiteral("kept"));
             f.makeUpdate().startIndex();
         },
         {"knowledge", "import", "docs", "--token-handed", "--json"},
         std::nullopt,
         {}},
        {"continue after an add installed pages",
         [](ConfluenceSessionFixture& f) {
             Session& session = f.makeAdd();
             session.startIndex();
             f.succeed({installedWithMore});
             f.keyring->values.clear();
             f.keyring->values.insert(QStringLiteral("kbwiki/docs"), QStringLiteral("kept"));
             session.continueRun();
         },
         {"knowledge", "import", "docs", "--token-handed", "--json"},
         std::nullopt,
         {}},
    };
    for (const Case& c : cases) {
        ConfluenceSessionFixture fixture;
        c.act(fixture);
        ASSERT_FALSE(fixture.runs->runs.empty())
            << c.what << ": " << fixture.session->message().toStdString();
        const auto& run = fixture.lastRun();
        EXPECT_TRUE(run.streamed) << c.what;
        EXPECT_EQ(run.arguments, c.arguments) << c.what;
        EXPECT_EQ(run.input, c.input) << c.what;
        EXPECT_EQ(run.secrets, c.secrets) << c.what;
    }
}

TEST_F(KnowledgeConfluenceSessionTest, ChecksThatStartNothing) {
    struct Case {
        const char* what;
        std::function<void(ConfluenceSessionFixture&)> act;
        QString message;
    };
    const Case cases[] = {
        {"no token typed or kept", [](ConfluenceSessionFixture& f) { f.makeUpdate().startIndex(); },
         "This computer keeps no token for docs. Type it below: it is kept in the keyring once the refresh "
         "has "
         "read pages."},
        {"no password typed or kept",
         [](ConfluenceSessionFixture& f) {
             Form form = Form::forSource(QStringLiteral("docs"), std::nullopt);
             form.auth = Form::Auth::password;
             f.keyring->values.insert(QStringLiteral("kbwiki/docs"), QString());
             f.makeUpdate(form).startIndex();
         },
         "This computer keeps no password for docs. Type it below: it is kept in the keyring once the "
         "refresh "
         "has read pages."},
        {"a keyring that cannot be read",
         [](ConfluenceSessionFixture& f) {
             f.keyring->failingLoads << QStringLiteral("kbwiki/docs");
             f.makeUpdate().startIndex();
         },
         "The sign-in for docs could not be read: the keyring is locked. Unlock it, or type the token "
         "below."},
        {"a user name of blanks",
         [](ConfluenceSessionFixture& f) {
             Form form = Form::forSource(QStringLiteral("docs"), std::nullopt);
             form.auth = Form::Auth::password;
             form.user = QStringLiteral("  \t");
             form.secret = QStringLiteral("pw");
             f.makeUpdate(form).startIndex();
         },
         "Type the user name."},
        {"a form problem",
         [](ConfluenceSessionFixture& f) {
             Form form = addForm();
             form.chosenSpaces.clear();
             f.makeAdd(form).countPages();
         },
         "Choose one or more spaces (List Spaces shows what the account can see), or give a page tree."},
    };
    for (const Case& c : cases) {
        ConfluenceSessionFixture fixture;
        c.act(fixture);
        EXPECT_TRUE(fixture.runs->runs.empty()) << c.what;
        EXPECT_EQ(fixture.session->message(), c.message) << c.what;
        EXPECT_TRUE(fixture.session->messageIsError()) << c.what;
        EXPECT_TRUE(fixture.session->phase().isEditing()) << c.what;
    }
}

TEST_F(KnowledgeConfluenceSessionTest, AFailedKeyringReadIsItsOwnAnswerAndRefreshReadsAfresh) {
    keyring->failingLoads << QStringLiteral("kbwiki/docs");
    Session& session = makeUpdate();
    EXPECT_EQ(session.signIn(), Session::SignIn::unreadable);
    EXPECT_FALSE(session.signInIsKept());
    // The user unlocks the keyring; the next Refresh reads again and runs.
    keyring->failingLoads.clear();
    keyring->values.insert(QStringLiteral("kbwiki/docs"), QStringLiteral("kept"));
    session.startIndex();
    EXPECT_EQ(runs->runs.size(), 1u);
    EXPECT_EQ(session.signIn(), Session::SignIn::kept);
}

TEST_F(KnowledgeConfluenceSessionTest, TheKeyringIsNotReadOnEveryChange) {
    keyring->values.insert(QStringLiteral("kbwiki/docs"), QStringLiteral("kept"));
    Session& session = makeUpdate();
    EXPECT_EQ(keyring->loads, QStringList{"kbwiki/docs"});
    for (int i = 0; i < 20; ++i) {
        Form form = session.form();
        form.user = QString::number(i);
        session.setForm(form);
        EXPECT_TRUE(session.signInIsKept());
    }
    session.startIndex();
    runs->emitLine(0, QStringLiteral(R"({"stage":"confluence","done":1,"of":9})"));
    settle();
    EXPECT_EQ(keyring->loads.size(), 2) << "one read at the start, one for Refresh";
    EXPECT_TRUE(makeAdd().signIn() == Session::SignIn::notKept);
    EXPECT_EQ(keyring->loads.size(), 2) << "an add session has no source to read for";
}

TEST_F(KnowledgeConfluenceSessionTest, ProgressBecomesTheMessageAndLeadsTheReport) {
    Session& session = makeAdd();
    session.countPages();
    succeed({R"({"type":"count","spaces":[{"key":"OPS","pages":12,"attachments":1}]})"});
    session.listSpaces();
    EXPECT_EQ(session.message(), "Signing in and listing spaces…");
    EXPECT_TRUE(session.count()) << "listing clears only the previous listing";
    runs->emitLine(1, QStringLiteral(R"({"stage":"confluence","done":3,"of":10,"current":"Release notes"})"));
    runs->emitLine(1, QStringLiteral("not json"));
    settle();
    EXPECT_EQ(session.message(), "Reading pages: 3 of 10");
    EXPECT_EQ(session.outputText().section(QLatin1Char('\n'), 0, 2),
              "Reading pages: 3 of 10\n  Release notes\nCounted by the wiki's search (read-only: nothing is "
              "downloaded).");
    EXPECT_EQ(session.outputProgress(), "Reading pages: 3 of 10\n  Release notes");
    // The reports below are not made again for a progress line: the sheet gets the very same text.
    const QString reports = session.outputReports();
    runs->emitLine(1, QStringLiteral(R"({"stage":"confluence","done":4,"of":10})"));
    // Progress comes about ten times a second: this line waits for its turn.
    ASSERT_TRUE(waitUntil([&] { return session.outputProgress() == "Reading pages: 4 of 10"; }));
    EXPECT_EQ(session.outputReports().constData(), reports.constData());
    session.stop();
    runs->emitLine(1, QStringLiteral(R"({"stage":"self-check","done":1,"of":2})"));
    ASSERT_TRUE(waitUntil(
        [&] { return session.outputText().startsWith("Checking how findable the headings are: 1 of 2\n"); }));
    EXPECT_EQ(session.message(), "Stopping…");
    // A progress line that arrives after the run ended changes nothing.
    runs->finish(1, ExtensionRunError(ExtensionFailure::failed(QStringLiteral("terminated"))));
    runs->emitLine(1, QStringLiteral(R"({"stage":"confluence","done":9,"of":10})"));
    settle();
    EXPECT_EQ(session.message(), "Stopped.");
    EXPECT_FALSE(session.messageIsError());
    EXPECT_FALSE(session.progress());
    EXPECT_TRUE(session.outputText().startsWith("Counted by"));
}

TEST_F(KnowledgeConfluenceSessionTest, StartsWhileARunIsUnderWayDoNothing) {
    Session& session = makeAdd();
    session.listSpaces();
    session.countPages();
    session.startIndex();
    session.stop();
    session.listSpaces();
    session.continueRun();
    EXPECT_EQ(runs->runs.size(), 1u);
    EXPECT_EQ(session.phase(), (Session::Phase{Session::Phase::Step::stopping, Session::Activity::spaces}));
}

TEST_F(KnowledgeConfluenceSessionTest, StopBeforeTheEngineArrivesEndsItTheMomentItDoes) {
    Session& session = makeAdd();
    session.startIndex();
    session.stop();
    EXPECT_EQ(session.message(), "Stopping…");
    const auto engine = runs->start(0);
    settle();
    EXPECT_EQ(engine->terminations, 1);
    fail({}, QStringLiteral("terminated"));
    EXPECT_EQ(session.message(), "Stopped. Nothing was added.");
    EXPECT_FALSE(session.messageIsError());
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(outcomes, std::vector<Outcome>{Outcome::stopped});
    // Stop with the engine in hand ends it at once.
    session.listSpaces();
    const auto second = runs->start(1);
    settle();
    session.stop();
    EXPECT_EQ(second->terminations, 1);
}

TEST_F(KnowledgeConfluenceSessionTest, InvalidateAbandonsTheRunAndWipesTheSecret) {
    Session& session = makeAdd();
    session.startIndex();
    const auto engine = runs->start(0);
    settle();
    session.invalidate();
    EXPECT_EQ(engine->terminations, 1);
    EXPECT_TRUE(session.form().secret.isEmpty());
    EXPECT_TRUE(session.phase().isEditing());
    EXPECT_EQ(session.message(), "Reading pages into a new source…") << "the message stays";
    succeed({R"({"type":"result","outcome":"done","installed":true})"});
    EXPECT_FALSE(session.result());
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(keyring->saves.isEmpty());
}

// What was typed is held until an index run put pages in with it: a run that installed nothing leaves it
// held, as does a listing.
TEST_F(KnowledgeConfluenceSessionTest, TheFormIsHeldUntilARunPutsPagesInWithIt) {
    Session& session = makeAdd(Form{});
    EXPECT_FALSE(session.holdsUnsavedForm()) << "as it opened";
    session.setForm(addForm());
    EXPECT_TRUE(session.holdsUnsavedForm());
    session.startIndex();
    succeed({R"({"type":"result","outcome":"stopped","installed":false})"});
    EXPECT_TRUE(session.holdsUnsavedForm()) << "nothing was added";
    session.startIndex();
    succeed({R"({"type":"result","outcome":"done","installed":true})"});
    EXPECT_FALSE(session.holdsUnsavedForm()) << "added";
}

TEST_F(KnowledgeConfluenceSessionTest, NoEngineOutlivesAnAbandonedRunOrAGoneSession) {
    // Its start reported after invalidate(): ended on the reporting thread, never handed over.
    Session& session = makeAdd();
    session.listSpaces();
    session.invalidate();
    EXPECT_EQ(runs->start(0)->terminations, 1);
    // A newer run gives the older one up.
    session.setForm(addForm());
    session.listSpaces();
    succeed({R"({"type":"test","spaces":[{"key":"OPS"},{"key":"DEV"}]})"});
    session.countPages();
    EXPECT_EQ(runs->start(1)->terminations, 1);
    EXPECT_EQ(runs->start(2)->terminations, 0) << "the current run keeps its engine";
    settle();
    // The session goes while its engine's start is on the way to it.
    makeAdd().listSpaces();
    const auto queued = runs->start(lastIndex());
    this->session.reset();
    EXPECT_EQ(queued->terminations, 1);
    // The session goes before its engine started.
    makeAdd().listSpaces();
    const size_t before = lastIndex();
    this->session.reset();
    EXPECT_EQ(runs->start(before)->terminations, 1);
    settle();
}

TEST_F(KnowledgeConfluenceSessionTest, EndOfARun) {
    struct Case {
        const char* what;
        Session::Activity activity;
        bool stop;
        QStringList lines;
        std::optional<QString> error;  // else the run succeeds with its lines as output
        QString message;
        bool isError;
        std::function<bool(const Session&)> holds;
    };
    using A = Session::Activity;
    const Case cases[] = {
        {"a listing of A and B while B, C and A were chosen",
         A::spaces,
         false,
         {R"({"type":"test","spaces":[{"key":"A"},{"key":"B"}]})"},
         {},
         "Signed in. Choose the spaces to read.",
         false,
         [](const Session& s) {
             return s.form().chosenSpaces == QStringList{"B", "A"} && s.spaces().size() == 2 &&
                    s.spaceNote().startsWith(
                        "Signed in to the wiki with a personal access token.\n2 spaces visible:");
         }},
        {"a listing of no space",
         A::spaces,
         false,
         {R"({"type":"test"})"},
         {},
         "Signed in. The account sees no space.",
         false,
         [](const Session& s) { return s.spaces().isEmpty() && s.form().chosenSpaces.isEmpty(); }},
        {"a listing that prints nothing",
         A::spaces,
         false,
         {},
         {},
         "The engine returned nothing.",
         true,
         [](const Session& s) { return s.spaceNote().isEmpty(); }},
        {"a listing that is not an object",
         A::spaces,
         false,
         {R"(["A"])"},
         {},
         "The engine returned nothing.",
         true,
         [](const Session&) { return true; }},
        {"a stopped listing",
         A::spaces,
         true,
         {},
         "terminated",
         "Stopped.",
         false,
         [](const Session&) { return true; }},
        {"a count that fails after its answer",
         A::count,
         false,
         {R"({"type":"count"})"},
         "The wiki timed out.",
         "The wiki timed out.",
         true,
         [](const Session& s) { return !s.count(); }},
        {"a count",
         A::count,
         false,
         {R"({"type":"count"})"},
         {},
         "Counted. Nothing was downloaded or indexed.",
         false,
         [](const Session& s) { return s.count().has_value(); }},
        {"an index run that fails after its result",
         A::index,
         false,
         {R"({"type":"result","outcome":"failed","error":"No space could be read"})"},
         "exit 1",
         "docs was not changed by this run: No space could be read.",
         true,
         [](const Session& s) { return s.result().has_value() && !s.madeSource(); }},
        {"an index run without a result",
         A::index,
         false,
         {"Quenmar: warming up"},
         "The engine crashed.",
         "The engine crashed.",
         true,
         [](const Session& s) { return !s.result(); }},
        {"a stopped add that kept nothing",
         A::index,
         true,
         {R"({"type":"result","outcome":"stopped","installed":false,"isNew":true})"},
         {},
         "Stopped before any page was kept. docs was not created.",
         false,
         [](const Session& s) { return s.result() && !s.madeSource(); }},
        {"an add that stopped by itself keeping nothing",
         A::index,
         false,
         {R"({"type":"result","outcome":"stopped"})"},
         {},
         "Stopped before any page was kept. docs is unchanged.",
         true,
         [](const Session&) { return true; }},
    };
    for (const Case& c : cases) {
        ConfluenceSessionFixture f;
        Form form = addForm();
        form.chosenSpaces = {"B", "C", "A"};
        Session& session = f.makeAdd(form);
        session.start(c.activity);
        if (c.stop) session.stop();
        if (c.error) {
            f.fail(c.lines, *c.error);
        } else {
            f.succeed(c.lines);
        }
        EXPECT_TRUE(session.phase().isEditing()) << c.what;
        EXPECT_EQ(session.message(), c.message) << c.what;
        EXPECT_EQ(session.messageIsError(), c.isError) << c.what;
        EXPECT_TRUE(c.holds(session)) << c.what;
        EXPECT_EQ(f.finished.size(), c.activity == A::index ? 1u : 0u) << c.what;
    }
}

TEST_F(KnowledgeConfluenceSessionTest, ReportsTheEndOfIndexRunsToThePane) {
    struct Case {
        QString line;  // empty: no result
        bool stop;
        bool installed;
        Outcome outcome;
    };
    const Case cases[] = {
        {{}, true, true, Outcome::stopped},
        {{}, false, true, Outcome::failed},
        {R"({"type":"result","outcome":"stopped","installed":false})", true, false, Outcome::stopped},
        {R"({"type":"result","outcome":"failed"})", false, false, Outcome::failed},
        {R"({"type":"result","outcome":"partial","installed":true})", false, true, Outcome::partial},
        {R"({"type":"result","outcome":"done","installed":true})", false, true, Outcome::finished},
        {R"({"type":"result","outcome":"Stopped","installed":true})", true, true, Outcome::finished},
    };
    for (const Case& c : cases) {
        ConfluenceSessionFixture f;
        Session& session = f.makeAdd();
        session.startIndex();
        if (c.stop) session.stop();
        f.succeed(c.line.isEmpty() ? QStringList{} : QStringList{c.line});
        EXPECT_EQ(f.finished, std::vector<bool>{c.installed}) << c.line.toStdString();
        EXPECT_EQ(f.outcomes, std::vector<Outcome>{c.outcome}) << c.line.toStdString();
        EXPECT_EQ(Session::workOutcome(session.result(), c.stop), c.outcome) << c.line.toStdString();
    }
}

TEST_F(KnowledgeConfluenceSessionTest, TheSignInIsKeptOnlyOnceAnIndexRunInstalledPages) {
    Form form = addForm();
    Session& session = makeAdd(form);
    session.startIndex();
    succeed({R"({"type":"result","outcome":"failed"})"});
    EXPECT_TRUE(keyring->saves.isEmpty());
    EXPECT_EQ(session.form().secret, "tok");
    EXPECT_FALSE(session.canContinue());

    session.startIndex();
    EXPECT_EQ(session.message(), "Reading pages into a new source…");
    succeed({installedWithMore});
    EXPECT_EQ(session.madeSource(), "docs");
    EXPECT_EQ(keyring->values.value("kbwiki/docs"), "tok");
    EXPECT_TRUE(session.form().secret.isEmpty());
    EXPECT_TRUE(session.signInIsKept());
    EXPECT_TRUE(session.canContinue());
    // From now on the made source is the session's name, whatever the name field says.
    Form renamed = session.form();
    renamed.name = QStringLiteral("other");
    session.setForm(renamed);
    EXPECT_EQ(session.sourceName(), "docs");
    EXPECT_TRUE(session.outputText().startsWith("docs is partly done"));
    session.continueRun();
    EXPECT_EQ(session.message(), "Reading pages…");
    EXPECT_EQ(lastRun().arguments, (QStringList{"knowledge", "import", "docs", "--token-handed", "--json"}));
    succeed({R"({"type":"result","outcome":"done","installed":true})"});
    EXPECT_EQ(keyring->saves, QStringList{"kbwiki/docs"}) << "no typed secret: nothing saved again";
    EXPECT_FALSE(session.canContinue());
}

TEST_F(KnowledgeConfluenceSessionTest, ASignInTheKeyringRefusesStaysTyped) {
    keyring->failingSaves << QStringLiteral("kbwiki/docs");
    Session& session = makeAdd();
    session.startIndex();
    succeed({R"({"type":"result","outcome":"done","installed":true,"sections":2})"});
    EXPECT_EQ(
        session.message(),
        "docs now has pages: nothing read; 2 sections in all.\nThe sign-in could not be kept: the keyring is "
        "locked. Type it again for the next refresh.");
    EXPECT_TRUE(session.messageIsError());
    EXPECT_EQ(session.form().secret, "tok");
    EXPECT_FALSE(session.signInIsKept());
}

TEST_F(KnowledgeConfluenceSessionTest, ASignInGoesToAPlainHttpAddressOnlyWithConsentForIt) {
    FakeDialogs dialogs;
    QObject window;
    Form form = addForm();
    form.url = QStringLiteral(" HTTP://wiki.lan/confluence ");
    Session& session = makeAdd(form);

    session.start(Session::Activity::spaces);
    EXPECT_TRUE(runs->runs.empty()) << "no start without consent";
    EXPECT_TRUE(session.message().isEmpty());

    dialogs.answerNextAlert(QStringLiteral("Cancel"));
    session.press(Session::Activity::spaces, dialogs, &window);
    settle();
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_TRUE(dialogs.asked[0].sheet);
    EXPECT_EQ(dialogs.asked[0].window, &window);
    EXPECT_EQ(dialogs.asked[0].alert.title, "Send the sign-in over http://?");
    EXPECT_EQ(dialogs.asked[0].alert.text,
              "This address is http://, so the sign-in and the pages cross the network unencrypted.");
    EXPECT_EQ(dialogs.asked[0].alert.buttonTitles(), (QStringList{"Send", "Cancel"}));
    EXPECT_TRUE(runs->runs.empty());

    dialogs.answerNextAlert(QStringLiteral("Send"));
    session.press(Session::Activity::spaces, dialogs, &window);
    settle();
    ASSERT_EQ(dialogs.asked.size(), 2);
    ASSERT_EQ(runs->runs.size(), 1u);
    succeed({R"({"type":"test","spaces":[{"key":"OPS"},{"key":"DEV"}]})"});
    // The same address again: no other question.
    session.press(Session::Activity::count, dialogs, &window);
    settle();
    EXPECT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(runs->runs.size(), 2u);
    succeed({R"({"type":"count"})"});
    // Another address asks again; a form problem is shown rather than asked about.
    Form other = session.form();
    other.url = QStringLiteral("http://other.lan");
    other.chosenSpaces.clear();
    session.setForm(other);
    session.press(Session::Activity::count, dialogs, &window);
    settle();
    EXPECT_EQ(dialogs.asked.size(), 2);
    EXPECT_TRUE(session.messageIsError());
    EXPECT_TRUE(session.consentNeeded(Session::Activity::spaces));

    // https never asks; an address that is not the web is refused instead.
    for (const char* address : {"https://wiki.lan", "wiki.lan/confluence", "httpx://wiki.lan"}) {
        Form plain = addForm();
        plain.url = QString::fromUtf8(address);
        EXPECT_FALSE(makeAdd(plain).consentNeeded(Session::Activity::index)) << address;
    }
}

TEST_F(KnowledgeConfluenceSessionTest, AnUpdateAsksBeforeItsSignInGoesToAPlainHttpAddress) {
    FakeDialogs dialogs;
    QObject window;
    Form update = Form::forSource(QStringLiteral("docs"), std::nullopt);
    update.url = QStringLiteral("http://wiki.lan");
    update.secret = QStringLiteral("tok");
    Session& session = makeUpdate(update);
    session.startIndex();
    EXPECT_TRUE(runs->runs.empty()) << "no refresh without consent";

    dialogs.answerNextAlert(QStringLiteral("Cancel"));
    session.press(Session::Activity::index, dialogs, &window);
    settle();
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].alert.title, "Send the sign-in over http://?");
    EXPECT_TRUE(runs->runs.empty());

    dialogs.answerNextAlert(QStringLiteral("Send"));
    session.press(Session::Activity::index, dialogs, &window);
    settle();
    ASSERT_EQ(runs->runs.size(), 1u);
    EXPECT_EQ(runs->runs[0].arguments, Form::importArguments(QStringLiteral("docs"), Form::Auth::token));

    Form secure = update;
    secure.url = QStringLiteral("https://wiki.lan");
    EXPECT_FALSE(makeUpdate(secure).consentNeeded(Session::Activity::index));
}

}  // namespace
}  // namespace knowledge_confluence_session_test
}  // namespace quenmar::test
