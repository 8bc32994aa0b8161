// The menu rules: the File menu, validation, busy dimming, the tool tip and the version texts.

#include "ShellTestSupport.h"
#include "app/shell/UpdateCheck.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// One menu object is carried through the whole test, so each result depends on the call before it.
// `refresh` answers whether the menus changed, not whether a File menu exists: the first call has
// nothing to remove and gives false, and a repeated call with equal arguments gives false too.
TEST(MenuRulesTest, FileMenuFollowsTheSettings) {
    ApplicationMainMenu menu;
    EXPECT_FALSE(menu.refresh(false, true, true));  // off and absent: nothing to do
    EXPECT_TRUE(menu.refresh(true, false, false));
    // This local list does not follow later refreshes, which is why it is fetched again before the
    // second comparison.
    QList<MenuDescription> menus = menu.menus();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[1].identifier, ApplicationMainMenu::fileMenuIdentifier);
    QStringList titles;
    // The mnemonic mark is taken out so that moving it to another letter does not break the test.
    // `remove` changes the string in place, hence the temporary copy of the title.
    for (const MenuEntry& entry : menus[1].entries) titles << QString(entry.title).remove('&');
    EXPECT_EQ(titles, (QStringList{"New Tab", "Close Tab", "Rename Tab…"}));
    EXPECT_FALSE(menu.refresh(true, false, false));  // unchanged: kept as it is
    EXPECT_TRUE(menu.refresh(true, true, true));
    titles.clear();
    menus = menu.menus();
    // Guards the index below; a missing menu then fails the test instead of reading past the end
    // of the list.
    ASSERT_GE(menus.size(), 2);
    for (const MenuEntry& entry : menus[1].entries) titles << QString(entry.title).remove('&');
    // The empty strings are entries without a title. They stay in the comparison, so the place
    // where one group ends and the next begins is checked along with the order.
    EXPECT_EQ(titles, (QStringList{"New Tab", "Close Tab", "Rename Tab…", "", "Show Next Tab",
                                   "Show Previous Tab", "", "History…"}));
    // The first argument decides alone: the other two are still true, yet the File menu goes. The
    // very first call had the same arguments and returned false; here there is a menu to take
    // away, so it returns true.
    EXPECT_TRUE(menu.refresh(false, true, true));
    ASSERT_EQ(menu.menus().size(), 2);
    EXPECT_EQ(menu.menus()[0].title, QString("&Quenmar"));
    EXPECT_EQ(menu.menus()[1].title, QString("&Edit"));
}

// The rows sit on both sides of each boundary. Moving between tabs needs at least two open
// conversations (2 passes, 1 does not), and a new tab is allowed at 7 open but refused at 8. Only
// the refusal at the limit carries a text; the other refusals leave it empty. Renaming is accepted
// even with every input false or zero.
TEST(MenuRulesTest, Validation) {
    struct Case {
        QString action;
        MenuValidationInput input;
        MenuItemState state;
    };
    const QString limit = MenuValidation::tabLimitText;
    const QList<Case> cases{
        {"showNextAssistTab", {true, true, true, 2}, {true, {}}},
        {"showNextAssistTab", {true, true, true, 1}, {false, {}}},
        {"showPreviousAssistTab", {true, true, false, 3}, {false, {}}},
        {"showPreviousAssistTab", {true, false, true, 3}, {false, {}}},
        {"showNextAssistTab", {false, true, true, 3}, {false, {}}},
        {"openNewAssistTab", {true, true, false, 7}, {true, {}}},
        {"openNewAssistTab", {true, true, false, 8}, {false, limit}},
        {"openNewAssistTab", {true, false, false, 0}, {false, {}}},
        {"openNewAssistTab", {false, true, false, 0}, {false, {}}},
        {"renameAssistTab", {false, false, false, 0}, {true, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action.toStdString() + " open " + std::to_string(c.input.openConversations));
        // Compares the whole state, so a row fails on a wrong or unexpected text as well as on a
        // wrong enabled flag.
        EXPECT_EQ(MenuValidation::validate(c.action, c.input), c.state);
    }
}

TEST(MenuRulesTest, BusyDimming) {
    ShellFixture fixture;
    AppDelegate& delegate = fixture.launch();
    // Each row holds the delegate's own request flag, the number of outside requests, and the
    // expected result. Either source alone is enough to be busy.
    const QList<std::tuple<bool, int, bool>> cases{
        {false, 0, false}, {true, 0, true}, {false, 1, true}, {true, 2, true}};
    for (const auto& [request, outside, busy] : cases) {
        // The flag is a plain assignment here, so the indicator is recomputed by the explicit
        // `updateBusyIndicator` call once both sources are in place.
        delegate.requestInProgress = request;
        for (int i = 0; i < outside; ++i) fixture.assist->outsideStarted();
        delegate.updateBusyIndicator();
        EXPECT_EQ(fixture.status->busy, busy);
        // Every start is matched by an end, so the count is back at zero before the next row;
        // otherwise the single request of row three would add to the two of row four.
        for (int i = 0; i < outside; ++i) fixture.assist->outsideEnded();
    }
    // Disabled actions of the delegate are not run.
    EXPECT_TRUE(delegate.performMenuAction("openNewAssistTab"));
    // True from `performMenuAction` means that the delegate knows the action, not that it ran:
    // with tabs off the call above returned true and nothing opened. An action that is not the
    // delegate's, such as "cut" below, gives false.
    EXPECT_EQ(fixture.assist->openCount(), 0);
    fixture.defaults.setValue("assistTabs", true);
    EXPECT_TRUE(delegate.performMenuAction("openNewAssistTab"));
    ASSERT_EQ(fixture.assistWindows.size(), 1);
    EXPECT_EQ(fixture.assistWindows.last()->controls.heading, QString("Ask Quenmar"));
    EXPECT_EQ(fixture.assist->openCount(), 1);
    EXPECT_FALSE(delegate.performMenuAction("cut"));

    // Ctrl+T at the limit opens nothing and says why in the window it was pressed in.
    for (int open = 1; open < 8; ++open) EXPECT_TRUE(delegate.performMenuAction("openNewAssistTab"));
    // One conversation was open before the loop, which adds seven more: 1 + 7 = 8, the limit. The
    // assertion makes sure that the next call really meets it.
    ASSERT_EQ(fixture.assist->openCount(), 8);
    EXPECT_TRUE(delegate.performMenuAction("openNewAssistTab"));
    EXPECT_EQ(fixture.assist->openCount(), 8);
    EXPECT_EQ(fixture.assist->conversations().active()->controller().controls().status,
              MenuValidation::tabLimitText);
}

TEST(MenuRulesTest, SavedConversationsAndTheirHistoryWindow) {
    ShellFixture fixture;
    // Set before launching, because the File menu exists only with tabs on and is dereferenced
    // below without a null check.
    fixture.defaults.setValue("assistTabs", true);
    AppDelegate& delegate = fixture.launch();
    ASSERT_NE(delegate.keeper(), nullptr);
    EXPECT_FALSE(fixture.assist->keepsConversations());
    EXPECT_FALSE(delegate.mainMenu().file()->history);  // nothing is kept
    fixture.assist->makeFirstConversation();            // its window, not shown
    EXPECT_FALSE(fixture.assist->conversations().active()->controller().historyAvailable());

    // Keeping on: the File menu offers the history, and it opens the window.
    fixture.defaults.setValue("conversationsKeep", true);
    // The changed setting may reach the menu only after events have been processed, so this polls.
    // `file()` is tested first in each round because it is a pointer that may be null.
    ASSERT_TRUE(waitUntil([&] { return delegate.mainMenu().file() && delegate.mainMenu().file()->history; }));
    EXPECT_TRUE(fixture.assist->keepsConversations());
    EXPECT_TRUE(delegate.performMenuAction("showConversationHistory"));
    ASSERT_NE(fixture.history, nullptr);
    EXPECT_EQ(fixture.history->presents, 1);
    // And from a conversation's window.
    const auto active = fixture.assist->conversations().active();
    // The active controller answered false before the setting was turned on, so availability must
    // follow the setting and not be fixed at creation. It is asserted because the handler is
    // called next.
    ASSERT_TRUE(active->controller().historyAvailable());
    active->controller().historyHandler();
    // The count goes on from 1 to 2, which shows that the menu and the conversation reach the same
    // history window; a second window would start its own count.
    EXPECT_EQ(fixture.history->presents, 2);

    // Kept from the start: the menu offers History as soon as launching is over.
    ShellFixture keeping;
    keeping.defaults.setValue("assistTabs", true);
    keeping.defaults.setValue("conversationsKeep", true);
    // Read straight after launching, with no polling as above: the history entry has to be there
    // already when `launch` returns.
    EXPECT_TRUE(keeping.launch().mainMenu().file()->history);
}

TEST(MenuRulesTest, ToolTip) {
    const QList<std::tuple<AIProvider, HotKeyChoice, QString>> cases{
        {AIProvider::ollama, HotKeyChoice::commandShiftR, "Ollama"},
        {AIProvider::openAI, HotKeyChoice::controlOptionR, "OpenAI-compatible"},
        {AIProvider::anthropic, HotKeyChoice::commandShiftV, "Anthropic API"},
    };
    ShellFixture fixture;
    AppDelegate& delegate = fixture.launch();
    for (const auto& [provider, hotKey, name] : cases) {
        // Starts from the configuration in force, so each row changes only the fields set here and
        // keeps the rest.
        AppConfiguration configuration = delegate.configuration();
        configuration.provider = provider;
        configuration.hotKey = hotKey;
        // `ollamaURL` holds the endpoint of whichever provider is chosen, not just Ollama's, so it
        // has to change together with the provider.
        configuration.ollamaURL = defaultEndpoint(provider);
        configuration.model = defaultModel(provider);
        // An empty optional means that the configuration was accepted; a refused one would leave
        // the tool tip of the previous row.
        ASSERT_FALSE(delegate.applyConfiguration(configuration).has_value());
        // The key's part is built with `title`, so this checks the order and the separators, not
        // the wording of the shortcut.
        EXPECT_EQ(fixture.status->toolTip, "Quenmar \u2014 " + name + " \u2014 " + title(hotKey));
    }
}

TEST(MenuRulesTest, VersionTexts) {
    // Parts that are absent are left out together with their separator. In the third row the
    // commit is an empty string and the build is the number 57 instead of the text "57"; neither
    // counts, so "1.4.0" stands without brackets. An empty table falls back to "0".
    const QList<std::pair<BuildInfo::Table, QString>> cases{
        {{{BuildInfo::versionKey, "1.4.0"},
          {BuildInfo::buildKey, "57"},
          {BuildInfo::flavorKey, "beta"},
          {BuildInfo::commitKey, "1a2b3c4"}},
         "1.4.0 (build 57 \u00B7 beta \u00B7 1a2b3c4)"},
        {{{BuildInfo::versionKey, "1.4.0"}, {BuildInfo::buildKey, "57"}}, "1.4.0 (build 57)"},
        {{{BuildInfo::versionKey, "1.4.0"}, {BuildInfo::commitKey, ""}, {BuildInfo::buildKey, 57}}, "1.4.0"},
        {{}, "0"},
    };
    for (const auto& [table, text] : cases) EXPECT_EQ(UpdateCheck::displayVersion(BuildInfo(table)), text);
    // A version stored as a number is treated like a missing one: 2 gives "0", not "2".
    EXPECT_EQ(UpdateCheck::runningVersion(BuildInfo({{BuildInfo::versionKey, 2}})), QString("0"));
    EXPECT_EQ(BuildInfo::main().identifier(), QString("com.quenmar.app"));
}

}  // namespace
}  // namespace quenmar::test
