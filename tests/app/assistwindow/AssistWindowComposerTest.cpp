// The composer's side of an Assist window over a recording window: what is sent, the "/" list's keys and
// completions, the language buttons, the answer length, web search, Replace, Clear and the chips' menus.

#include "AssistWindowFixture.h"

#include "app/assistwindow/core/AssistAccent.h"

namespace quenmar::test {
namespace {

using Command = AssistComposerCommand;

ExtensionDescription extension(const QString& command, const QString& label, QStringList sources) {
    return {command, label, "<connection>", label + " databases", std::move(sources), std::nullopt};
}

class AssistWindowComposer : public AssistWindowFixture {
protected:
    void SetUp() override {
        AssistWindowFixture::SetUp();
        c().availableExtensions = {extension("pg", "Postgres", {"orders", "billing"})};
        c().blockedSendPresenter = [this](const QString& reason, QObject*) {
            owner->calls.append("blocked: " + reason);
        };
        c().showChat("llama3", false, false);
    }
    // The user types `text` into the composer.
    void type(const QString& text) {
        window->composer = text;
        c().composerTextChanged(text);
    }
    // What the owner was asked to do, without the sidebar's refreshes on title changes.
    QStringList actions() const {
        QStringList asked = owner->calls;
        asked.removeAll("sidebarChanged");
        return asked;
    }
    QStringList suggestionTitles() const {
        QStringList titles;
        for (const AssistSuggestion& suggestion : window->suggestions) titles.append(suggestion.title);
        return titles;
    }
};

TEST_F(AssistWindowComposer, CommandsAreTrimmedEchoedAndSentEvenWhenQuestionsAreBlocked) {
    type("  /help  ");
    c().send();
    EXPECT_EQ(window->outline().last(), "you:/help");
    EXPECT_EQ(window->composer, "");
    EXPECT_EQ(window->caret, 0);
    EXPECT_TRUE(c().hasContent);
    EXPECT_EQ(actions(), QStringList{"command: /help"});

    c().setSendBlockedReason(QString("Add a model in Settings first."));
    type("Why is it slow?");
    c().send();
    EXPECT_EQ(window->composer, "Why is it slow?");  // kept for later
    type("/sources");
    c().send();
    EXPECT_EQ(actions(), (QStringList{"command: /help", "blocked: Add a model in Settings first.",
                                      "command: /sources"}));
}

TEST_F(AssistWindowComposer, NothingIsSentWhileARequestRunsOrWhenBlank) {
    c().submit(" \n\t ");
    c().submit("Why?");  // runs
    c().submit("/help");
    c().submit("And now?");
    EXPECT_EQ(actions(), QStringList{"ask: Why?"});
    EXPECT_EQ(window->outline().filter("you:"), QStringList{"you:Why?"});
}

TEST_F(AssistWindowComposer, APastedHalfOfASurrogatePairIsSentAsAReplacementCharacter) {
    c().submit(QString("Who") + QChar(0xDC00) + "?");
    EXPECT_EQ(actions(), QStringList{QString("ask: Who") + QChar::ReplacementCharacter + "?"});
}

TEST_F(AssistWindowComposer, SuggestionsFollowTheText) {
    type("/c");
    EXPECT_EQ(suggestionTitles(), (QStringList{"/context", "/clear"}));
    type("/help");  // the only match, typed in full
    EXPECT_TRUE(window->suggestions.isEmpty());
    type("/pg ");
    EXPECT_EQ(suggestionTitles(), (QStringList{"off", "orders", "billing"}));
    type("Why");
    EXPECT_TRUE(window->suggestions.isEmpty());
}

TEST_F(AssistWindowComposer, KeysSteerTheListOnlyWhileItShows) {
    EXPECT_FALSE(c().handleSuggestionKey(Command::moveDown, false));
    type("/");
    const int rows = int(window->suggestions.size());
    ASSERT_GT(rows, 2);
    EXPECT_TRUE(c().handleSuggestionKey(Command::moveUp, false));  // wraps to the last row
    EXPECT_EQ(window->selectedSuggestion, rows - 1);
    EXPECT_TRUE(c().handleSuggestionKey(Command::moveDown, false));
    EXPECT_EQ(window->selectedSuggestion, 0);
    EXPECT_TRUE(c().handleSuggestionKey(Command::moveDown, false));
    // Shift-Return is the composer's new line.
    EXPECT_FALSE(c().handleSuggestionKey(Command::insertNewline, true));
    EXPECT_EQ(window->composer, "/");
    // Return takes "/context", which expects nothing more: the list closes.
    EXPECT_TRUE(c().handleSuggestionKey(Command::insertNewline, false));
    EXPECT_EQ(window->composer, "/context");
    EXPECT_EQ(window->caret, 8);
    EXPECT_TRUE(window->suggestions.isEmpty());
    EXPECT_EQ(window->calls.last(), "dismiss");
    EXPECT_EQ(window->count("focus"), 2);  // the chat's, and the completion's
    EXPECT_TRUE(actions().isEmpty());

    type("/");
    EXPECT_TRUE(c().handleSuggestionKey(Command::cancel, false));
    EXPECT_TRUE(window->suggestions.isEmpty());
    EXPECT_FALSE(c().handleSuggestionKey(Command::insertTab, false));
}

TEST_F(AssistWindowComposer, TakingAnExtensionLeadsToItsConnections) {
    type("/p");
    EXPECT_TRUE(c().handleSuggestionKey(Command::insertTab, false));
    EXPECT_EQ(window->composer, "/pg ");
    EXPECT_EQ(suggestionTitles(), (QStringList{"off", "orders", "billing"}));
    // The caret goes to the end in UTF-16 units.
    c().take({"/pg 𝄞ünïcode", "𝄞ünïcode", "", false, true});
    EXPECT_EQ(window->caret, 13);
}

TEST_F(AssistWindowComposer, LanguageButtons) {
    c().showResult(taskResult(AssistTask::translate, QString("English")), false);
    const AssistAccentPalette::Style palette = AssistAccentPalette::resolve(window->palette, defaults);
    // The system's accent: the chosen button's bezel in the fill colour, its title plain.
    EXPECT_EQ(window->controls.languages[0],
              (AssistLanguageLook{true, palette.fill.toColor(), std::nullopt}));
    EXPECT_EQ(window->controls.languages[1], AssistLanguageLook{});

    defaults.setValue(AssistAccentSettings::key, "green");
    c().pickLanguage(1);
    const AssistAccentPalette::Style green = AssistAccentPalette::resolve(window->palette, defaults);
    EXPECT_EQ(window->controls.chosenLanguage, TranslationLanguage::spanish);
    EXPECT_EQ(window->controls.languages[1],
              (AssistLanguageLook{true, green.fill.toColor(), green.onFill.toColor()}));
    EXPECT_FALSE(window->controls.languages[0].active);
    c().pickLanguage(2);
    c().pickLanguage(-1);
    EXPECT_EQ(actions(), QStringList{"language: spanish"});
}

TEST_F(AssistWindowComposer, AnswerLengthIsStoredThenAskedFor) {
    window->detailWord = "brief";
    c().detailChanged();
    EXPECT_EQ(defaults.stringValue(kAnswerDetailKey), "brief");
    EXPECT_EQ(actions(), QStringList{"regenerate: brief"});
}

TEST_F(AssistWindowComposer, WebReplaceAndClearAskTheOwnerOnlyWhenTheyMayAct) {
    c().replaceSelection();  // a chat has nothing to write back
    c().configureWebToggle(true, false, "Unavailable");
    c().webToggled();
    c().configureWebToggle(true, true, "On");
    c().webToggled();
    EXPECT_EQ(window->controls.webOn, true);  // the new look comes from the owner

    c().submit("Why?");
    c().clearConversation();  // while it runs
    c().appendAnswer("Because.", contextAt(0.1), std::nullopt, "", "");
    c().clearConversation();
    c().replaceSelection();
    c().showResult(taskResult(AssistTask::translate, QString("Spanish")), false);
    c().clearConversation();  // not a chat
    c().replaceSelection();
    EXPECT_EQ(actions(), (QStringList{"web: 0", "ask: Why?", "clear", "replace: The answer."}));
}

TEST_F(AssistWindowComposer, SystemChipOpensItsMenuOnlyWhenUsableTheFilesChipAlways) {
    c().submit("Why?");  // the composer and the system chip are disabled while it runs
    c().systemChipClicked();
    c().filesChipClicked();
    c().showStopped();
    c().systemChipClicked();
    ASSERT_EQ(window->menus.size(), 2);
    EXPECT_EQ(window->menus[0].first, AssistMenuAnchor::filesChip);
    EXPECT_EQ(window->menus[1].first, AssistMenuAnchor::systemChip);
}

class AssistWindowAddFiles : public AssistWindowComposer {
protected:
    void SetUp() override {
        AssistWindowComposer::SetUp();
        attach();
        c().detachAllHandler = [this] {
            owner->calls.append("detachAll");
            if (ownerDetaches) c().setChips({}, {}, "llama3", {}, {}, {});
        };
    }
    void attach() { c().setChips({{"pg", "orders"}}, {"handbook"}, "llama3", {}, {}, {}); }

    bool ownerDetaches = true;
};

TEST_F(AssistWindowAddFiles, DetachingIsAskedFirstAndTheChosenFilesAreAdded) {
    dialogs.answerNextAlert("Detach and Add Files");
    dialogs.answerNextOpenPanel(QStringList{"/home/ana/a.txt", "/home/ana/b.md"});
    c().addFilesChosen();
    ASSERT_EQ(dialogs.asked.size(), 2);
    const ui::Alert& alert = dialogs.asked[0].alert;
    EXPECT_EQ(alert.title, "Detach orders, handbook to ask about files?");
    EXPECT_EQ(alert.buttonTitles(), (QStringList{"Detach and Add Files", "Cancel"}));
    const ui::OpenPanel& panel = dialogs.asked[1].openPanel;
    EXPECT_TRUE(panel.message.startsWith("Choose files to ask about."));
    EXPECT_TRUE(panel.canChooseFiles && panel.allowsMultipleSelection && !panel.canChooseDirectories);
    EXPECT_EQ(panel.prompt, "Add");
    EXPECT_EQ(actions(), (QStringList{"detachAll", "addFiles: 2"}));
}

TEST_F(AssistWindowAddFiles, NothingIsAddedUnlessEverythingIsDetachedAndFilesAreChosen) {
    // Declined: nothing detached, no panel.
    dialogs.answerNextAlert("Cancel");
    c().addFilesChosen();
    EXPECT_EQ(c().chipState().attached, (QStringList{"orders", "handbook"}));

    // Agreed, but the owner detached nothing.
    ownerDetaches = false;
    dialogs.answerNextAlert("Detach and Add Files");
    c().addFilesChosen();

    // The panel cancelled after detaching: the sources stay detached.
    ownerDetaches = true;
    dialogs.answerNextAlert("Detach and Add Files");
    dialogs.answerNextOpenPanel(std::nullopt);
    c().addFilesChosen();
    EXPECT_TRUE(c().chipState().attached.isEmpty());

    // A system attached while the panel was open, and the user keeps it.
    c().chooseFiles = [this](const ui::OpenPanel&) {
        attach();
        return std::optional<QList<QUrl>>(QList<QUrl>{QUrl::fromLocalFile("/home/ana/a.txt")});
    };
    dialogs.answerNextAlert("Cancel");
    c().addFilesChosen();
    EXPECT_EQ(actions(), (QStringList{"detachAll", "detachAll"}));

    // Dropped files go the same way.
    c().filesDropped({});
    dialogs.answerNextAlert("Detach and Add Files");
    c().filesDropped({QUrl::fromLocalFile("/home/ana/c.txt")});
    EXPECT_EQ(actions(), (QStringList{"detachAll", "detachAll", "detachAll", "addFiles: 1"}));
}

}  // namespace
}  // namespace quenmar::test
