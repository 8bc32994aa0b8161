/*
 * Types slash commands into an open chat and checks the bubble that answers them, the session they
 * change and the engine reads they cause. A word is tried as a built-in command before the
 * catalogue, and an unknown one is refused with a note. Most answers come at once; /sources with a
 * PostgreSQL source attached waits for the knowledge list, which the test supplies. The catalogue,
 * the policy reason and the default locale are shared state that the answers depend on, so tests
 * set them before typing.
 */
#include "SourceCommandsFixture.h"
#include "app/assistwindow/AssistWindowTexts.h"
#include "app/assistwindow/core/AssistCommandSuggestions.h"
#include "app/engine/ExtensionFailure.h"

#include <gtest/gtest.h>

namespace quenmar::testing {
namespace {

class AssistSlashCommandsTest : public SourceCommandsFixture {
protected:
    AssistSlashCommandsTest() {
        chat = openChat();
        // A default-constructed QLocale copies the current default, so this has to come before
        // setDefault(). The tests need US English because counts are written with its digit
        // grouping.
        defaultLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // The default locale is process-wide; left changed, it would reach tests that run later in the
    // same process.
    ~AssistSlashCommandsTest() override { QLocale::setDefault(defaultLocale); }

    AssistWindowController& window() { return windowOf(*chat); }

    std::shared_ptr<AssistConversation> chat;
    QLocale defaultLocale;
};

const QString notACommand = QStringLiteral(" is not a command. Type /help for the ones that are.");
const QString policy = QStringLiteral("Your administrator turned extensions off.");

TEST_F(AssistSlashCommandsTest, ParsesAndAnswersTheBuiltInCommands) {
    const QString help = AssistCommandSuggestions::help(host.catalogue);
    const QString currently =
        QStringLiteral("\nShows what the model worked through before answering, when it says.");
    struct Case {
        const char* text;
        std::optional<QString> policyReason;
        bool reasoningBefore;
        MessageRole role;
        QString answer;
        bool reasoningAfter;
    };
    // A space ends the command word, a tab does not, and the word is lowered: /MySQLx prod is
    // refused as /mysqlx, while /pg, a tab and prod are refused as one word. A policy reason
    // replaces the usual refusal. /reasoning with no argument or an unknown one reports the
    // current state and changes nothing.
    const Case cases[] = {
        {"/", std::nullopt, false, MessageRole::note, "/" + notACommand, false},
        {"/", policy, false, MessageRole::note, "/ is not available. " + policy, false},
        {"/HELP", std::nullopt, false, MessageRole::output, help, false},
        {"/Help", std::nullopt, false, MessageRole::output, help, false},
        {"/? x", std::nullopt, false, MessageRole::output, help, false},
        {"/mysqlx", std::nullopt, false, MessageRole::note, "/mysqlx" + notACommand, false},
        {"/MySQLx prod", std::nullopt, false, MessageRole::note, "/mysqlx" + notACommand, false},
        {"/mysqlx", policy, false, MessageRole::note, "/mysqlx is not available. " + policy, false},
        {"/pg\tprod", std::nullopt, false, MessageRole::note, "/pg\tprod" + notACommand, false},
        {"/reasoning ON", std::nullopt, false, MessageRole::note,
         "Reasoning will be shown above each answer, when the model gives any.", true},
        {"/reasoning off", std::nullopt, true, MessageRole::note, "Reasoning is hidden.", false},
        {"/reasoning", std::nullopt, false, MessageRole::note,
         "/reasoning on | off — currently off." + currently, false},
        {"/reasoning maybe", std::nullopt, true, MessageRole::note,
         "/reasoning on | off — currently on." + currently, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        host.policyReason = each.policyReason;
        window().showsReasoning = each.reasoningBefore;
        // One window serves all cases, so its transcript is emptied first; otherwise the check for
        // a single bubble would count earlier answers.
        window().clearTranscript();
        type(chat, each.text);
        const auto bubbles = bubblesOf(*chat);
        ASSERT_EQ(bubbles.size(), 1);
        EXPECT_EQ(bubbles[0].role, each.role);
        EXPECT_EQ(bubbles[0].text, each.answer);
        EXPECT_EQ(window().showsReasoning, each.reasoningAfter);
    }
    EXPECT_TRUE(mainExtensions->runs.empty());
    EXPECT_EQ(host.catalogueReloads, 0);
}

TEST_F(AssistSlashCommandsTest, CatalogueCommandsAndKnowledgeGoToTheirOwnOperations) {
    type(chat, "/mysql shop");
    EXPECT_EQ(chat->session->sources, (QList<AssistSource>{{"mysql", "shop"}}));
    EXPECT_TRUE(lastBubble(*chat).startsWith("Quenmar may read shop while answering."));

    type(chat, "/KNOWLEDGE");
    EXPECT_TRUE(lastBubble(*chat).startsWith("/knowledge <name>…: Read Knowledge\nConfigured: a, b, docs."));

    // A catalogue entry named after a built-in word is never reached through the catalogue.
    host.catalogue.append(extension("clear", "Clear", "", {"x"}));
    // The appended entry has a source x, so the catalogue could have taken the word; the built-in
    // is what runs, and the attached shop stays through it.
    type(chat, "/clear");
    EXPECT_EQ(lastBubble(*chat), AssistWindowTexts::clearedNote) << "cleared, and nothing said after";
    EXPECT_EQ(chat->session->sources, (QList<AssistSource>{{"mysql", "shop"}}));
}

TEST_F(AssistSlashCommandsTest, SwitchesTheDatabaseOfTheAttachedPostgresConnection) {
    const QString attachFirst =
        QStringLiteral("Attach a PostgreSQL connection first: /pg <connection>, then /c <database>.");
    type(chat, "/c sales");
    EXPECT_EQ(lastBubble(*chat), attachFirst);  // no PostgreSQL source

    chat->session->sources = {{"mysql", "shop"}, {"pg", "prod/app"}};
    const QList<ExtensionDescription> full = host.catalogue;
    // Drops the PostgreSQL entry, the first in the fixture's catalogue: an attached pg source
    // alone is not enough for /c.
    host.catalogue.removeFirst();
    type(chat, "/c sales");
    EXPECT_EQ(lastBubble(*chat), attachFirst);  // no PostgreSQL in the catalogue

    host.catalogue = full;
    type(chat, "/c sales");
    // Only the part after the slash changes, prod/app to prod/sales, and the entry keeps its place
    // after shop.
    EXPECT_EQ(chat->session->sources, (QList<AssistSource>{{"mysql", "shop"}, {"pg", "prod/sales"}}));
    EXPECT_TRUE(lastBubble(*chat).startsWith("Quenmar may read prod/sales while answering."));
    EXPECT_FALSE(lastBubble(*chat).contains("Switched from"));
    // Three /c commands so far and one status query: the two refused ones asked for none.
    ASSERT_EQ(queries->sourceStatusQueries.size(), 1u);
    EXPECT_EQ(queries->sourceStatusQueries[0].name, "prod/sales");

    // The database name goes on as typed, spaces and quotes included.
    type(chat, "/c  o'brien; drop ");
    ASSERT_FALSE(chat->session->sources.isEmpty());
    // Only the outer spaces go; the rest, semicolon included, becomes the part after the slash.
    EXPECT_EQ(chat->session->sources.last().name, "prod/o'brien; drop");

    const auto sessionless = conversations->makeConversation();
    type(sessionless, "/c sales");
    EXPECT_EQ(lastBubble(*sessionless), attachFirst);
}

TEST_F(AssistSlashCommandsTest, SourcesReadsTheKnowledgeListOnlyWhenItMatters) {
    const QString nothing = QStringLiteral("Nothing is attached. /help lists what can be.");
    const auto sessionless = conversations->makeConversation();
    type(sessionless, "/sources");
    EXPECT_EQ(lastBubble(*sessionless), nothing);
    type(chat, "/sources");
    EXPECT_EQ(lastBubble(*chat), nothing);
    chat->session->sources = {{"mysql", "shop"}};
    type(chat, "/sources");
    ASSERT_FALSE(bubblesOf(*chat).isEmpty());
    EXPECT_EQ(bubblesOf(*chat).last().role, MessageRole::output);
    EXPECT_EQ(lastBubble(*chat), "/mysql shop");
    EXPECT_TRUE(mainExtensions->runs.empty());

    // With PostgreSQL attached the automatic knowledge sources are listed, once the list has been read.
    chat->session->sources = {{"pg", "prod"}};
    const qsizetype before = bubblesOf(*chat).size();
    type(chat, "/sources");
    EXPECT_EQ(bubblesOf(*chat).size(), before);  // not before the list came
    // The two sources differ in name and in the second value: central, with postgres there, is
    // left out of the automatic ones, while pgdocs, with sqlite, is listed.
    answer(knowledgeList,
           knowledgeListReply({{"pgdocs", "sqlite", "postgresql"}, {"central", "postgres", "postgresql"}}));
    EXPECT_TRUE(lastBubble(*chat).startsWith("/pg prod\n/knowledge pgdocs")) << qPrintable(lastBubble(*chat));
    EXPECT_TRUE(lastBubble(*chat).endsWith("(attached automatically)"));
    EXPECT_FALSE(lastBubble(*chat).contains("central"));

    // A failed read is not reported: the listing goes without the automatic sources.
    chat->session->knowledge = QStringList{"docs"};
    // The list is read even with docs chosen, because pg is attached; the chosen name comes from
    // the session, so it survives the failed read.
    type(chat, "/sources");
    answer(knowledgeList, ExtensionRunError(ExtensionFailure::failed("no engine")));
    EXPECT_EQ(lastBubble(*chat), "/pg prod\n/knowledge docs");
    // runsOf() finds only unanswered reads, while `runs` keeps answered ones too: one for each
    // /sources typed with pg attached.
    EXPECT_EQ(runsOf(knowledgeList).size(), 0u);
    EXPECT_EQ(mainExtensions->runs.size(), 2u);
}

TEST_F(AssistSlashCommandsTest, ContextOfAFreshWindow) {
    const auto sessionless = conversations->makeConversation();
    // The labels are padded to 16 columns, so the values line up. A conversation without a session
    // and one with an empty session get the same text.
    const QString expected =
        "Reading         nothing yet — ask a question, or attach a source\n"
        "Context window  nothing asked yet, so none of it is spent\n"
        "\n"
        "Your selection is never summarized — each question is given the part of it that question is about. "
        "It is the conversation that gets compacted, and /clear drops it while keeping everything else.";
    type(sessionless, "/context");
    ASSERT_FALSE(bubblesOf(*sessionless).isEmpty());
    EXPECT_EQ(bubblesOf(*sessionless).last().role, MessageRole::output);
    EXPECT_EQ(lastBubble(*sessionless), expected);
    type(chat, "/CONTEXT");
    EXPECT_EQ(lastBubble(*chat), expected);
}

TEST_F(AssistSlashCommandsTest, ContextCountsCharactersAndQueryResults) {
    // 1,234 user-perceived characters: the accent is a second code unit of the last one.
    chat->session->selectedText = QString(1233, 'a') + QStringLiteral("e\u0301");
    chat->session->addedFiles = {{"notes.txt", "12345"}, {"b.md", QString(2000, 'x')}};
    // One report takes the singular, and with no source attached the line names none; below, two
    // reports and two sources give the plural and the names in attached order.
    chat->session->databaseReports = {"r1"};
    QStringList lines = controller->assistContextHelp(*chat).split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "Reading         your selection — 1,234 characters");
    EXPECT_EQ(lines[1], "Added files     notes.txt, b.md — 2,005 characters");
    EXPECT_EQ(lines[2], "                1 query result");
    EXPECT_EQ(lines[3], "Context window  nothing asked yet, so none of it is spent");

    chat->session->sources = {{"pg", "prod"}, {"mysql", "shop"}};
    chat->session->databaseReports = {"r1", "r2"};
    AssistContext context;
    context.used = 12000;
    context.remaining = 116000;
    context.window = "128,000 tokens";
    chat->latestContext = context;
    lines = controller->assistContextHelp(*chat).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[2], "                2 query results from prod, shop");
    // The usage lines take the place of the nothing-asked line. How many there are is left to
    // usageLines(), so the slice and the total are measured by it; the 2 added are the blank line
    // and the closing paragraph.
    const QStringList usage = context.usageLines();
    ASSERT_FALSE(usage.isEmpty());
    EXPECT_EQ(lines.mid(3, usage.size()), usage);
    EXPECT_EQ(lines.size(), 3 + usage.size() + 2);

    // German groups digits with a dot, which shows that the count follows the default locale at
    // the time of the call; the destructor puts the old one back.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(
        controller->assistContextHelp(*chat).startsWith("Reading         your selection — 1.234 characters"));
}

}  // namespace
}  // namespace quenmar::testing
