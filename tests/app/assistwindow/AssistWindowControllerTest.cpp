// The Assist window controller over a recording window: construction and window behaviour, the show
// operations' state table, the lifecycle, and the edge cases behind them.

#include "AssistWindowFixture.h"

#include "app/assistwindow/AssistWindowTexts.h"
#include "app/assistwindow/core/AssistAccent.h"

#include <functional>

namespace quenmar::test {
namespace assist_window_controller_test {
namespace {

using Kind = RecordingAssistWindow::Item::Kind;

class AssistWindowController_ : public AssistWindowFixture {};

// --- Construction and window behaviour ---------------------------------------------------------------

TEST_F(AssistWindowController_, StartsHiddenWithItsFirstState) {
    EXPECT_EQ(window->shownTitle, "Quenmar");
    EXPECT_EQ(c().automaticTitle(), "Quenmar");
    EXPECT_EQ(window->minimumSize, QSize(380, 400));
    EXPECT_EQ(window->tabbingMode, AssistTabbingMode::automatic);
    EXPECT_FALSE(window->visible);
    EXPECT_TRUE(window->calls.isEmpty());
    const AssistWindowControls& shown = window->controls;
    EXPECT_FALSE(shown.composerShown);
    EXPECT_FALSE(shown.webShown);
    EXPECT_TRUE(shown.webOn);
    EXPECT_EQ(shown.webToolTip, "Web search is on for this conversation. Click to turn it off.");
    EXPECT_EQ(shown.sendToolTip, "Ask (Return)");
    EXPECT_EQ(shown.closeTitle, "Close");
    EXPECT_FALSE(shown.clearShown);
    EXPECT_FALSE(shown.replaceShown);
    EXPECT_EQ(shown.chips.systemTitle, "Nothing attached");
    EXPECT_TRUE(shown.accent.has_value());
    EXPECT_FALSE(c().historyAvailable());
    EXPECT_TRUE(owner->calls.isEmpty());
}

TEST_F(AssistWindowController_, AnswerLengthStartsFromTheStoredChoice) {
    struct Case {
        std::optional<QJsonValue> stored;
        QString selected;
    };
    const Case cases[] = {{std::nullopt, "detailed"},        {QJsonValue("brief"), "brief"},
                          {QJsonValue("normal"), "normal"},  {QJsonValue("Normal"), "detailed"},
                          {QJsonValue("short"), "detailed"}, {QJsonValue(3), "detailed"}};
    for (const Case& k : cases) {
        if (k.stored) {
            defaults.setValue(kAnswerDetailKey, *k.stored);
        } else {
            defaults.remove(kAnswerDetailKey);
        }
        make();
        EXPECT_EQ(window->detailWord, k.selected);
        EXPECT_EQ(rawValue(c().selectedDetail()), k.selected);
    }
    // Whatever the window holds that is no length reads as detailed.
    window->detailWord = "other";
    EXPECT_EQ(c().selectedDetail(), AnswerDetail::detailed);
    window->detailWord.reset();
    EXPECT_EQ(c().selectedDetail(), AnswerDetail::detailed);
}

TEST_F(AssistWindowController_, TabbingFollowsTheArrangement) {
    struct Case {
        const char* name;
        bool standalone;
        bool tabbed;
        bool sidebar;
        AssistTabbingMode mode;
        QString identifier;
    };
    const Case cases[] = {
        {"plain window", false, false, false, AssistTabbingMode::automatic, ""},
        {"window tab", false, true, false, AssistTabbingMode::preferred, "com.quenmar.ask.conversation"},
        {"sidebar", false, true, true, AssistTabbingMode::disallowed, ""},
        {"standalone", true, false, false, AssistTabbingMode::disallowed, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        make();
        c().standalone = k.standalone;
        c().setUsesSidebar(k.sidebar);
        c().setTabbed(!k.tabbed);  // a change either way applies the mode
        c().setTabbed(k.tabbed);
        EXPECT_EQ(window->tabbingMode, k.mode);
        EXPECT_EQ(window->tabbingIdentifier, k.identifier);
    }
}

TEST_F(AssistWindowController_, BecomingATabTakesTheFirstQuestionAsTitle) {
    askInChat("  How many   orders\tshipped late last week in the northern region?  ");
    EXPECT_EQ(window->shownTitle, "Ask Quenmar");
    owner->calls.clear();
    c().setTabbed(true);
    EXPECT_EQ(window->shownTitle, "How many orders shipped late last week i…");
    EXPECT_EQ(owner->count("sidebarChanged"), 1);  // the title changed
    c().setTabbed(false);
    EXPECT_EQ(window->shownTitle, "How many orders shipped late last week i…");
}

TEST_F(AssistWindowController_, CustomTitleShadowsTheAutomaticOne) {
    c().showChat("llama3", false, false);
    owner->calls.clear();
    c().setCustomTitle("Incident 42");
    EXPECT_EQ(window->shownTitle, "Incident 42");
    c().setCustomTitle("Incident 42");
    EXPECT_EQ(owner->count("sidebarChanged"), 1);
    c().setCustomTitle(std::nullopt);
    EXPECT_EQ(window->shownTitle, "Ask Quenmar");
    EXPECT_EQ(owner->count("sidebarChanged"), 2);
}

TEST_F(AssistWindowController_, SidebarLayoutChangesOnlyOnAChange) {
    c().setUsesSidebar(false);
    EXPECT_FALSE(window->sidebarLayout);
    window->screen = QSize(500, 380);
    c().setUsesSidebar(true);
    EXPECT_TRUE(window->sidebarLayout);
    // A narrow screen caps the minimum at its own size.
    EXPECT_EQ(window->minimumSize, QSize(500, 380));
    window->minimumSize = {};
    c().setUsesSidebar(true);
    EXPECT_EQ(window->minimumSize, QSize());
    window->screen = std::nullopt;
    c().setUsesSidebar(false);
    EXPECT_EQ(window->minimumSize, QSize(380, 400));
    c().setUsesSidebar(true);
    EXPECT_EQ(window->minimumSize, QSize(570, 400));
}

TEST_F(AssistWindowController_, CloseDecision) {
    struct Case {
        const char* name;
        bool fromButton;
        std::optional<bool> windowAnswer;  // none: no handler
        std::optional<bool> tabAnswer;
        bool closes;
        QStringList asked;
    };
    const Case cases[] = {
        {"button, owner takes it over", true, true, false, false, {"closeWindow"}},
        {"button, owner lets it close", true, false, true, true, {"closeWindow"}},
        {"button without a handler", true, std::nullopt, true, true, {}},
        {"Close Tab, owner takes it over", false, false, true, false, {"closeTab"}},
        {"Close Tab, owner lets it close", false, true, false, true, {"closeTab"}},
        {"Close Tab without a handler", false, true, std::nullopt, true, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        make();
        owner->closeWindowAnswer = k.windowAnswer.value_or(false);
        owner->closeTabAnswer = k.tabAnswer.value_or(false);
        if (!k.windowAnswer) c().closeWindowHandler = nullptr;
        if (!k.tabAnswer) c().closeTabHandler = nullptr;
        EXPECT_EQ(c().windowShouldClose(k.fromButton), k.closes);
        EXPECT_EQ(owner->calls, k.asked);
    }
}

// Escape that no control took: it closes the "/" list first, and the window only while the question box is
// empty (blanks alone are no question), nothing runs and the close deletes no conversation, so that it
// never throws anything away. Where it leaves the window, the status line says why.
TEST_F(AssistWindowController_, EscapeClosesOnlyAWindowWithNothingTyped) {
    const QString chatStatus = "Using llama3. No text was selected or sent.";
    const QString typedInTab =
        "The question typed here is not sent yet: Return sends it, Ctrl+W closes the tab.";
    struct Case {
        const char* name;
        std::function<void(AssistWindowController&, RecordingAssistWindow&)> state;
        bool closes;
        QString status;
    };
    const Case cases[] = {
        {"empty", [](auto&, auto&) {}, true, chatStatus},
        {"blanks alone", [](auto&, auto& w) { w.composer = " \t "; }, true, chatStatus},
        {"a question typed", [](auto&, auto& w) { w.composer = "Why"; }, false,
         "The question typed here is not sent yet: Return sends it, Ctrl+W closes the window."},
        {"a question typed in a tab",
         [](auto& c, auto& w) {
             c.setTabbed(true);
             w.composer = "Why";
         },
         false, typedInTab},
        {"the list open",
         [](auto& c, auto& w) {
             w.composer = "/";
             c.composerTextChanged("/");
         },
         false, chatStatus},
        {"a question running", [](auto& c, auto&) { c.submit("Why?"); }, false, "Thinking…"},
        {"a conversation the close would delete",
         [](auto& c, auto&) {
             c.setTabbed(true);
             c.closeDeletesConversation = [] { return true; };
         },
         false, "Closing this tab deletes its conversation: Ctrl+W asks first."},
        {"a question typed over a conversation the close would delete",
         [](auto& c, auto& w) {
             c.setTabbed(true);
             c.closeDeletesConversation = [] { return true; };
             w.composer = "Why";
         },
         false, typedInTab},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        make();
        c().showChat("llama3", false, false);
        k.state(c(), *window);
        const QString typed = window->composer;
        EXPECT_EQ(c().escapeClosesWindow(), k.closes);
        EXPECT_TRUE(window->suggestions.isEmpty()) << "the list stays open";
        EXPECT_EQ(window->composer, typed);
        EXPECT_EQ(owner->count("cancel"), 0) << "Stop's key stops; this one does not";
        EXPECT_EQ(window->controls.status, k.status);
    }
}

// Why Escape kept the window is told at every press, as a reader hears a new line; once the box is emptied
// the line says again what it said before.
TEST_F(AssistWindowController_, WhyEscapeKeptTheWindowIsToldAtEveryPressWhileItHolds) {
    c().setTabbed(true);
    c().showChat("llama3", false, false);
    const QString before = window->controls.status;
    window->composer = "second tab draft";
    c().composerTextChanged(window->composer);
    for (int press = 1; press <= 3; ++press) {
        SCOPED_TRACE(press);
        const int announced = window->count("announce");
        EXPECT_FALSE(c().escapeClosesWindow());
        EXPECT_EQ(window->controls.status,
                  QStringLiteral(
                      "The question typed here is not sent yet: Return sends it, Ctrl+W closes the tab."));
        // The first press is a new text, told as the line changes; each later one is told again.
        EXPECT_EQ(window->count("announce") - announced, press == 1 ? 0 : 1);
    }
    window->composer = "  ";
    c().composerTextChanged(window->composer);
    EXPECT_EQ(window->controls.status, before);
    EXPECT_TRUE(c().escapeClosesWindow());
}

TEST_F(AssistWindowController_, BlockedSendDimsTheButtonAndExplainsOnce) {
    c().showChat("llama3", false, false);
    c().setSendBlockedReason("Two questions are running. Wait for one to finish.");
    EXPECT_TRUE(window->controls.sendEnabled);
    EXPECT_EQ(window->controls.sendAlpha, 0.45);
    EXPECT_EQ(window->controls.sendToolTip, "Two questions are running. Wait for one to finish.");

    dialogs.answerNextAlert("OK");
    c().submit("Why?");
    EXPECT_TRUE(owner->callsStartingWith("ask").isEmpty());
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_TRUE(dialogs.asked[0].sheet);
    EXPECT_EQ(dialogs.asked[0].alert.title, "Two questions are running. Wait for one to finish.");
    EXPECT_EQ(dialogs.asked[0].alert.buttonTitles(), QStringList{"OK"});
    // While that sheet is up, Return again shows nothing more.
    window->sheetUp = true;
    c().submit("Why?");
    EXPECT_EQ(dialogs.asked.size(), 1);
    // Nor does a hidden window.
    window->sheetUp = false;
    window->visible = false;
    c().submit("Why?");
    EXPECT_EQ(dialogs.asked.size(), 1);
    settle();

    c().setSendBlockedReason(std::nullopt);
    EXPECT_EQ(window->controls.sendAlpha, 1.0);
    EXPECT_EQ(window->controls.sendToolTip, "Ask (Return)");
}

TEST_F(AssistWindowController_, BlockedSendWithTheComposerDisabledKeepsTheButtonDisabled) {
    askInChat();
    c().setSendBlockedReason("Wait.");
    EXPECT_FALSE(window->controls.sendEnabled);
    EXPECT_EQ(window->controls.sendAlpha, 0.45);
    c().setComposerEnabled(true);
    EXPECT_EQ(window->controls.sendAlpha, 0.45);
    c().setSendBlockedReason(std::nullopt);
    c().setComposerEnabled(true);
    EXPECT_EQ(window->controls.sendAlpha, 1.0);
}

TEST_F(AssistWindowController_, WindowEventsReachTheOwner) {
    c().windowDidBecomeKey();
    c().newWindowForTab();
    c().sidebarNewTab();
    EXPECT_EQ(owner->calls, (QStringList{"becameKey", "newTab", "newTab"}));
    c().sidebarEditingEnded();
    EXPECT_EQ(window->count("focus"), 0);
    c().showChat("llama3", false, false);
    window->calls.clear();
    c().sidebarEditingEnded();
    EXPECT_EQ(window->count("focus"), 1);
}

// --- The show operations' state table ----------------------------------------------------------------

struct ModeRow {
    const char* name;
    std::function<void(AssistWindowController&, FakeAssistOwner&)> show;
    QString title;
    QString heading;
    QString status;
    ui::Tone tone;
    bool conversational;
    bool translating;
    QString latestAnswer;
    bool composerShown;
    bool composerEnabled;
    bool copy;
    bool save;
    bool clear;
    QString closeTitle;
    bool busy;
    bool languageRow;
    bool replaceShown;
    bool replaceEnabled;
    QStringList outline;
};

const QString kGenerated = "Generated with llama3. Nothing was changed in your document.";
const QString kIntroduction = AssistWindowTexts::chatIntroduction(false);

const ModeRow kModes[] = {
    {"showChat",
     [](auto& c, auto&) { c.showChat("llama3", false, false); },
     "Ask Quenmar",
     "Ask Quenmar",
     "Using llama3. No text was selected or sent.",
     ui::Tone::secondary,
     true,
     false,
     "",
     true,
     true,
     false,
     true,
     true,
     "Close",
     false,
     false,
     false,
     false,
     {"logo", "note:" + kIntroduction}},
    {"showChat in a tab",
     [](auto& c, auto&) {
         c.setTabbed(true);
         c.showChat("llama3", false, true);
     },
     "New conversation",
     "Ask Quenmar",
     "Using llama3. No text was selected or sent.",
     ui::Tone::secondary,
     true,
     false,
     "",
     true,
     true,
     false,
     true,
     true,
     "Close",
     false,
     false,
     false,
     false,
     {"logo", "note:" + AssistWindowTexts::chatIntroduction(true)}},
    {"showRedacting",
     [](auto& c, auto& o) { c.showRedacting(o.cancelHandler()); },
     "Redacted copy",
     "Redacted copy",
     "Redacting the selection…",
     ui::Tone::secondary,
     false,
     false,
     "earlier",
     false,
     false,
     false,
     false,
     false,
     "Cancel",
     true,
     false,
     false,
     false,
     {}},
    {"showSanitized",
     [](auto& c, auto&) { c.showSanitized("Mail [EMAIL_1].", {"EMAIL_1"}); },
     "Redacted copy",
     "Redacted copy",
     "Replaced 1 value: EMAIL_1. Your document and clipboard are unchanged.",
     ui::Tone::secondary,
     false,
     false,
     "Mail [EMAIL_1].",
     false,
     false,
     true,
     false,
     false,
     "Close",
     false,
     false,
     true,
     true,
     {"quenmar:Mail [EMAIL_1]."}},
    {"showRunning explain",
     [](auto& c, auto& o) { c.showRunning(AssistTask::explain, o.cancelHandler()); },
     "Explanation",
     "Explanation",
     "Explaining the selection…",
     ui::Tone::secondary,
     false,
     false,
     "earlier",
     false,
     false,
     false,
     false,
     false,
     "Cancel",
     true,
     false,
     false,
     false,
     {}},
    {"showRunning draft reply",
     [](auto& c, auto& o) { c.showRunning(AssistTask::draftReply, o.cancelHandler()); },
     "Suggested Reply",
     "Suggested Reply",
     "Drafting a reply…",
     ui::Tone::secondary,
     false,
     false,
     "earlier",
     false,
     false,
     false,
     false,
     false,
     "Cancel",
     true,
     false,
     false,
     false,
     {}},
    {"showRunning translate",
     [](auto& c, auto& o) { c.showRunning(AssistTask::translate, o.cancelHandler()); },
     "Translation",
     "Translation",
     "Translating the selection…",
     ui::Tone::secondary,
     false,
     false,
     "earlier",
     false,
     false,
     false,
     false,
     false,
     "Cancel",
     true,
     false,
     false,
     false,
     {}},
    {"showResult explain",
     [](auto& c, auto&) { c.showResult(taskResult(AssistTask::explain), false); },
     "Explanation",
     "Explanation",
     kGenerated,
     ui::Tone::secondary,
     true,
     false,
     "The answer.",
     true,
     true,
     true,
     true,
     true,
     "Close",
     false,
     false,
     false,
     false,
     {"quenmar:The answer.", "note:" + AssistWindowTexts::followUpNote(false)}},
    {"showResult draft reply",
     [](auto& c, auto&) { c.showResult(taskResult(AssistTask::draftReply), true); },
     "Suggested Reply",
     "Suggested Reply",
     kGenerated,
     ui::Tone::secondary,
     false,
     false,
     "The answer.",
     false,
     false,
     true,
     false,
     false,
     "Close",
     false,
     false,
     false,
     false,
     {"quenmar:The answer."}},
    {"showResult translate",
     [](auto& c, auto&) { c.showResult(taskResult(AssistTask::translate, "Spanish"), true); },
     "Translation",
     "Translation",
     "Translated to Spanish. Nothing in your document has changed.",
     ui::Tone::secondary,
     false,
     true,
     "The answer.",
     false,
     false,
     true,
     false,
     false,
     "Close",
     false,
     true,
     true,
     true,
     {"quenmar:The answer."}},
    {"showUnappliedRewrite",
     [](auto& c, auto&) { c.showUnappliedRewrite("Better text.", "Friendly"); },
     "Rewrite ready",
     "Friendly rewrite ready",
     AssistWindowTexts::unappliedStatus,
     ui::Tone::orange,
     false,
     false,
     "Better text.",
     false,
     false,
     true,
     false,
     false,
     "Close",
     false,
     false,
     false,
     false,
     {"quenmar:Better text."}},
};

class AssistWindowModes : public AssistWindowFixture, public ::testing::WithParamInterface<ModeRow> {};

TEST_P(AssistWindowModes, LeaveTheWindowInTheirState) {
    const ModeRow& row = GetParam();
    // Start from another mode, so that every field is set by the operation itself.
    c().showSanitized("earlier", {});
    window->calls.clear();
    row.show(c(), *owner);

    EXPECT_EQ(c().automaticTitle(), row.title);
    EXPECT_EQ(window->shownTitle, row.title);
    const AssistWindowControls& shown = window->controls;
    EXPECT_EQ(shown.heading, row.heading);
    EXPECT_EQ(shown.status, row.status);
    EXPECT_EQ(shown.statusTone, row.tone);
    EXPECT_EQ(c().conversational(), row.conversational);
    EXPECT_EQ(c().translating(), row.translating);
    EXPECT_EQ(c().latestAnswer(), row.latestAnswer);
    EXPECT_EQ(shown.composerShown, row.composerShown);
    EXPECT_EQ(shown.composerEnabled, row.composerEnabled);
    // The web-search button is there exactly in a conversation, told or not of its state since.
    EXPECT_EQ(shown.webShown, row.conversational);
    EXPECT_EQ(shown.copyEnabled, row.copy);
    EXPECT_EQ(shown.exportEnabled, row.save);
    EXPECT_EQ(shown.clearEnabled, row.clear);
    EXPECT_EQ(shown.closeTitle, row.closeTitle);
    EXPECT_EQ(c().isProcessing(), row.busy);
    EXPECT_EQ(shown.busy, row.busy);
    EXPECT_EQ(shown.languageRowShown, row.languageRow);
    EXPECT_EQ(shown.replaceShown, row.replaceShown);
    EXPECT_EQ(shown.replaceEnabled, row.replaceEnabled);
    EXPECT_EQ(window->outline(), row.outline);
    // Busy shows Stop and hides Send; idle and conversational shows Send.
    if (row.busy) {
        EXPECT_TRUE(shown.stopShown && shown.stopEnabled && !shown.sendShown);
    } else if (row.conversational) {
        EXPECT_TRUE(!shown.stopShown && shown.sendShown);
    }
    EXPECT_EQ(shown.chipRowShown, row.conversational);
    EXPECT_EQ(window->count("present"), 1);
    EXPECT_FALSE(shown.contextShown);
}

INSTANTIATE_TEST_SUITE_P(StateTable, AssistWindowModes, ::testing::ValuesIn(kModes), [](const auto& info) {
    QString name = info.param.name;
    return name.replace(' ', '_').toStdString();
});

TEST_F(AssistWindowController_, ClearIsShownOnlyAfterAnExplanation) {
    c().showResult(taskResult(AssistTask::explain), false);
    EXPECT_TRUE(window->controls.clearShown);
    c().showChat("llama3", false, false);
    EXPECT_TRUE(window->controls.clearShown);  // only showResult changes it
    c().showResult(taskResult(AssistTask::translate), false);
    EXPECT_FALSE(window->controls.clearShown);
}

TEST_F(AssistWindowController_, ChatIntroductionIsNoContent) {
    c().showChat("llama3", false, false);
    EXPECT_FALSE(c().hasContent);
    EXPECT_EQ(window->outline().size(), 2);
    EXPECT_EQ(c().chipState().contextFraction, std::nullopt);
}

TEST_F(AssistWindowController_, BusyChangesReachTheSidebarOnce) {
    c().showRunning(AssistTask::explain, owner->cancelHandler());
    EXPECT_EQ(owner->count("sidebarChanged"), 2);  // the title, then the busy state
    owner->calls.clear();
    c().showRunning(AssistTask::translate, owner->cancelHandler());  // busy already
    EXPECT_EQ(owner->count("sidebarChanged"), 1);                    // only the title
    owner->calls.clear();
    c().showResult(taskResult(AssistTask::translate), false);
    EXPECT_EQ(owner->calls, QStringList{"sidebarChanged"});  // the busy state, the title stays
}

TEST_F(AssistWindowController_, TranslationMarksItsLanguage) {
    c().showResult(taskResult(AssistTask::translate, "English"), false);
    EXPECT_EQ(window->controls.chosenLanguage, TranslationLanguage::english);
    c().showResult(taskResult(AssistTask::translate, "Klingon"), false);
    EXPECT_EQ(window->controls.chosenLanguage, std::nullopt);
}

TEST_F(AssistWindowController_, ResultWithReasoningShowsItInAnActivity) {
    c().showsReasoning = true;
    AssistResult result = taskResult(AssistTask::draftReply);
    result.reasoning = "look at the tone\nkeep it short";
    c().showResult(result, false);
    EXPECT_EQ(window->outline(), (QStringList{"activity", "quenmar:The answer."}));
    const RecordingAssistWindow::Item* activity = window->last(Kind::activity);
    EXPECT_EQ(activity->activity.reasoning, "look at the tone\nkeep it short");
    EXPECT_EQ(activity->activity.state, "Complete");
    // Put in to be shown: the block shows it.
    EXPECT_TRUE(activity->showingReasoning);
}

// --- Errors ------------------------------------------------------------------------------------------

TEST_F(AssistWindowController_, ErrorOnAnEmptyTranscriptSetsTheHeading) {
    c().showRunning(AssistTask::explain, owner->cancelHandler());
    c().showError("The engine stopped.\nIt said: no model.");
    EXPECT_EQ(window->controls.heading, "Could not complete that action");
    EXPECT_EQ(window->controls.status, "The reason is below.");
    EXPECT_EQ(window->controls.statusTone, ui::Tone::red);
    EXPECT_EQ(window->outline(), QStringList{"quenmar:The engine stopped.\nIt said: no model."});
    EXPECT_FALSE(c().isProcessing());
    EXPECT_FALSE(window->controls.busy);
    EXPECT_EQ(window->controls.closeTitle, "Close");
}

TEST_F(AssistWindowController_, ErrorInAChatKeepsTheHeadingAndFailsTheActivity) {
    askInChat();
    c().showStep(progress("answer-draft", {}, "Partly"));
    c().showError("Could not reach the model.");
    EXPECT_EQ(window->controls.heading, "Ask Quenmar");
    EXPECT_EQ(window->outline(), (QStringList{"note:" + kIntroduction, "you:Why is the queue slow?",
                                              "activity", "quenmar:Could not reach the model."}));
    ASSERT_TRUE(window->last(Kind::activity));
    EXPECT_EQ(window->last(Kind::activity)->activity.state, "Failed");
    EXPECT_EQ(c().currentActivity(), std::nullopt);
    EXPECT_TRUE(window->controls.composerShown && window->controls.composerEnabled);
    EXPECT_TRUE(window->controls.sendShown);
}

TEST_F(AssistWindowController_, AFailureIsSaidOnceAndWithdrawsReplace) {
    const QString refusal =
        "This application requires keyboard/clipboard fallback, but it is disabled by Quenmar settings or "
        "administrator policy.";
    const QString cut =
        "Could not reach the model at http://localhost:11434. The connection was refused, which "
        "usually means the model server is not running. Start it, or choose another provider.";
    struct Case {
        const char* what;
        std::function<void(AssistWindowController&)> before;
        QString message;
        QStringList outline;
        QString status;  // the message, or where to read it when a bubble holds it
    };
    const Case cases[] = {
        {"a one-line failure outside a conversation: the status line alone",
         [](auto& c) { c.showResult(taskResult(AssistTask::translate, "Spanish"), false); },
         refusal,
         {"quenmar:The answer."},
         refusal},
        {"a message the status line cuts: whole in the transcript, under the failure's heading",
         [this](auto& c) { c.showRunning(AssistTask::translate, owner->cancelHandler()); },
         cut,
         {"quenmar:" + cut},
         "The reason is below."},
        {"a failure that ends a question: in the conversation's record",
         [](auto& c) {
             c.showChat("llama3", false, false);
             c.submit("Why?");
         },
         "Could not reach the model.",
         {"note:" + kIntroduction, "you:Why?", "activity", "quenmar:Could not reach the model."},
         "Could not complete that action. The reason is below."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        make();
        k.before(c());
        c().showError(k.message);
        EXPECT_EQ(window->outline(), k.outline);
        EXPECT_EQ(window->controls.status, k.status);
        EXPECT_EQ(window->controls.statusTone, ui::Tone::red);
        EXPECT_FALSE(window->controls.replaceShown || window->controls.replaceEnabled)
            << "Replace offered after a failure";
    }
}

TEST_F(AssistWindowController_, ARefusedTaskShowsItsOwnWindowWithTheRefusalAlone) {
    c().showResult(taskResult(AssistTask::translate, "Spanish"), false);
    c().showRefusal(AssistTask::draftReply, "Select some text first.");
    EXPECT_EQ(window->shownTitle, "Suggested Reply");
    EXPECT_EQ(window->controls.heading, "Could not complete that action");
    EXPECT_EQ(window->controls.status, "Select some text first.");
    EXPECT_EQ(window->controls.statusTone, ui::Tone::red);
    EXPECT_EQ(window->outline(), QStringList{});
    EXPECT_FALSE(window->controls.languageRowShown);
    EXPECT_FALSE(window->controls.replaceShown);
    EXPECT_FALSE(window->controls.composerShown);
    EXPECT_FALSE(window->controls.copyEnabled);
    EXPECT_EQ(window->controls.closeTitle, "Close");
    EXPECT_FALSE(c().translating());
    EXPECT_GE(window->count("present"), 1);

    // A chat opened in place of an explanation says why no selection came with it, once.
    c().showChat("llama3", false, false);
    c().showUnreadSelection("The focused element does not expose selected text (AX error -25212).");
    EXPECT_EQ(window->controls.status,
              "The focused element does not expose selected text (AX error -25212).");
    EXPECT_EQ(window->controls.statusTone, ui::Tone::red);
    EXPECT_EQ(window->outline(), (QStringList{"logo", "note:" + kIntroduction}));
}

// --- Close-or-cancel and the session's end -----------------------------------------------------------

TEST_F(AssistWindowController_, CloseOrCancelHidesAPlainWindowForReuse) {
    c().showChat("llama3", false, false);
    c().updateContext(contextAt(0.7));
    window->calls.clear();
    c().closeOrCancel();
    EXPECT_EQ(window->calls, (QStringList{"orderOut", "release"}));
    EXPECT_FALSE(c().conversational());
    EXPECT_TRUE(window->transcript.isEmpty());
    EXPECT_FALSE(window->controls.contextShown);
    EXPECT_EQ(owner->count("sessionEnded"), 1);
    c().showChat("llama3", false, false);
    EXPECT_TRUE(window->visible);
    EXPECT_TRUE(c().conversational());
}

TEST_F(AssistWindowController_, SessionEndCancelsRunningWorkOnce) {
    askInChat();
    owner->answersCancel = false;
    c().closeOrCancel();
    EXPECT_EQ(owner->count("cancel"), 1);
    EXPECT_FALSE(c().isProcessing());
    EXPECT_EQ(owner->count("sessionEnded"), 1);
}

TEST_F(AssistWindowController_, SessionEndOfATabOrStandaloneWindowIsHeardOnce) {
    for (const bool standalone : {false, true}) {
        make();
        c().standalone = standalone;
        c().setTabbed(!standalone);
        c().showChat("llama3", false, false);
        c().closeOrCancel();
        EXPECT_EQ(window->count("close"), 1);
        // Closing runs the will-close step, which must not end the session a second time.
        EXPECT_EQ(owner->count("sessionEnded"), 1);
    }
}

TEST_F(AssistWindowController_, SessionEndByTheWindowsCloseButton) {
    askInChat();
    owner->answersCancel = false;
    ASSERT_TRUE(window->pressWindowCloseButton());
    EXPECT_EQ(owner->calls.mid(owner->calls.indexOf("closeWindow")),
              (QStringList{"closeWindow", "sidebarChanged", "cancel", "sessionEnded"}));
    EXPECT_TRUE(window->transcript.isEmpty());
    EXPECT_EQ(window->count("release"), 1);
}

TEST_F(AssistWindowController_, ReplacementSucceededClosesAfterAPause) {
    c().showResult(taskResult(AssistTask::translate, "Spanish"), false);
    c().showReplacementSucceeded();
    EXPECT_EQ(window->controls.status, "Replaced the selection with this translation.");
    EXPECT_FALSE(window->controls.replaceEnabled);
    EXPECT_EQ(delay.lastDelay(), std::chrono::milliseconds(600));
    EXPECT_EQ(owner->count("sessionEnded"), 0);
    ASSERT_TRUE(delay.runDue());
    EXPECT_EQ(owner->count("sessionEnded"), 1);
    EXPECT_EQ(window->count("orderOut"), 1);
}

TEST_F(AssistWindowController_, SessionEndWindowClosedBeforeTheReplacementPauseIsHeardOnce) {
    c().setTabbed(true);
    c().showResult(taskResult(AssistTask::translate, "Spanish"), false);
    c().showReplacementSucceeded();
    ASSERT_TRUE(window->pressWindowCloseButton());
    EXPECT_EQ(owner->count("sessionEnded"), 1);
    delay.runDue();
    EXPECT_EQ(owner->count("sessionEnded"), 1);
    EXPECT_EQ(window->count("close"), 0);
}

TEST_F(AssistWindowController_, SessionEndWindowReusedBeforeTheReplacementPauseStaysOpen) {
    c().showResult(taskResult(AssistTask::translate, "Spanish"), false);
    c().showReplacementSucceeded();
    // The user picks another language: the translation runs again in the same window.
    c().showRunning(AssistTask::translate, owner->cancelHandler());
    c().showResult(taskResult(AssistTask::translate, "English"), false);
    delay.runDue();
    EXPECT_TRUE(window->visible);
    EXPECT_EQ(owner->count("sessionEnded"), 0);
    EXPECT_EQ(window->outline(), QStringList{"quenmar:The answer."});

    // A new chat in the reused window is not ended by an earlier replacement either.
    c().showResult(taskResult(AssistTask::translate, "Spanish"), false);
    c().showReplacementSucceeded();
    c().closeOrCancel();
    c().showChat("llama3", false, false);
    delay.runDue();
    EXPECT_TRUE(c().conversational());
    EXPECT_EQ(owner->count("sessionEnded"), 1);
}

TEST_F(AssistWindowController_, SessionEndReplacementPauseOutlivedByTheController) {
    c().showResult(taskResult(AssistTask::translate, "Spanish"), false);
    c().showReplacementSucceeded();
    owner.reset();
    controller.reset();
    EXPECT_EQ(delay.waiting(), 1);
    // The work's context is gone: nothing runs (the sanitizers would see a closed controller touched).
    delay.runDue();
}

// --- Lifecycle ---------------------------------------------------------------------------------------

TEST_F(AssistWindowController_, StopAsksTheOwnerEveryTimeAndCancelOnlyOnce) {
    owner->answersCancel = false;
    askInChat();
    c().stopRunning();
    c().stopRunning();
    EXPECT_EQ(owner->count("cancel"), 2);
    EXPECT_TRUE(c().isProcessing());
    c().cancelIfNeeded();
    c().cancelIfNeeded();
    EXPECT_EQ(owner->count("cancel"), 3);
    EXPECT_FALSE(c().isProcessing());
    c().stopRunning();
    EXPECT_EQ(owner->count("cancel"), 3);
}

TEST_F(AssistWindowController_, CancelIfNeededWhileIdleKeepsTheHandler) {
    askInChat();
    c().appendAnswer("Because.", contextAt(0.1), std::nullopt, "", "");
    owner->calls.clear();
    c().cancelIfNeeded();
    EXPECT_TRUE(owner->calls.isEmpty());
}

TEST_F(AssistWindowController_, CloseButtonCancelsATaskWithoutAskingTheOwner) {
    owner->closeWindowAnswer = true;
    c().showRunning(AssistTask::explain, owner->cancelHandler());
    owner->answersCancel = false;
    c().closeButtonPressed();
    EXPECT_EQ(owner->count("closeWindow"), 0);
    EXPECT_EQ(owner->count("cancel"), 1);
    EXPECT_EQ(owner->count("sessionEnded"), 1);

    c().showChat("llama3", false, false);
    c().closeButtonPressed();
    EXPECT_EQ(owner->count("closeWindow"), 1);
    EXPECT_EQ(owner->count("sessionEnded"), 1);  // the owner dealt with it
    owner->closeWindowAnswer = false;
    c().closeButtonPressed();
    EXPECT_EQ(owner->count("sessionEnded"), 2);
}

TEST_F(AssistWindowController_, ComposerOutsideAChatStaysHidden) {
    c().showSanitized("text", {});
    window->calls.clear();
    c().setComposerEnabled(true);
    EXPECT_FALSE(window->controls.composerShown);
    EXPECT_FALSE(window->controls.sendShown);
    EXPECT_FALSE(window->controls.chipRowShown);
    EXPECT_EQ(window->calls, QStringList{"dismiss"});
}

TEST_F(AssistWindowController_, SendStaysHiddenWhileStopIsShown) {
    askInChat();
    c().setComposerEnabled(true);
    EXPECT_TRUE(window->controls.stopShown);
    EXPECT_FALSE(window->controls.sendShown);
    EXPECT_TRUE(window->controls.composerEnabled);
}

TEST_F(AssistWindowController_, PlacementIsUsedOnce) {
    QObject* placed = nullptr;
    int placements = 0;
    c().showChat("llama3", false, false, [&](QObject* w) {
        placed = w;
        ++placements;
    });
    EXPECT_EQ(placements, 1);
    EXPECT_EQ(placed, window->windowObject());
    EXPECT_EQ(window->count("present"), 0);
    c().showError("Oops.");
    EXPECT_EQ(placements, 1);
    EXPECT_EQ(window->count("present"), 1);
}

TEST_F(AssistWindowController_, EmptyStateLogo) {
    c().showChat("llama3", false, false);
    c().showEmptyStateLogo();
    EXPECT_EQ(window->outline(), (QStringList{"note:" + kIntroduction, "logo"}));
    c().clearTranscript();
    EXPECT_TRUE(window->transcript.isEmpty());
    EXPECT_EQ(c().emptyStateLogo(), std::nullopt);
}

TEST_F(AssistWindowController_, EveryPreferenceChangeRefreshesTheAccentOnceLater) {
    settle();
    window->accentRefreshes = 0;
    defaults.setValue("someOtherKey", true);
    defaults.setValue(AssistAccentSettings::key, "green");
    EXPECT_EQ(window->accentRefreshes, 0);
    settle();
    EXPECT_EQ(window->accentRefreshes, 2);

    // The web globe is drawn in the new accent's graphic colour.
    const AssistAccentPalette::Style green = AssistAccentPalette::resolve(window->palette, defaults);
    ASSERT_TRUE(window->controls.accent);
    EXPECT_EQ(window->controls.accent->graphic, green.graphic);
    emit AssistAccentSettings::center().changed();
    settle();
    EXPECT_EQ(window->accentRefreshes, 3);
}

TEST_F(AssistWindowController_, AccentRefreshLiftsTheBlockedDimUntilTheComposerIsSetAgain) {
    c().showChat("llama3", false, false);
    c().setSendBlockedReason("Wait.");
    c().refreshAccent();
    EXPECT_EQ(window->controls.sendAlpha, 1.0);
    c().setComposerEnabled(true);
    EXPECT_EQ(window->controls.sendAlpha, 0.45);
}

}  // namespace
}  // namespace assist_window_controller_test
}  // namespace quenmar::test
