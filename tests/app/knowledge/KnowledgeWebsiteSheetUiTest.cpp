/*
 * Drives the sheet for adding or updating a documentation website as a user would, by typing,
 * clicking and pressing keys, and checks the widgets, the session behind them and the runs that
 * session starts. Many tests build a Sheet, which joins a session and a view and hands the session
 * a fake runner. A click starts a run, which stays open until the test calls finish() with the
 * run's index; settle() then lets the result reach the widgets before they are read. The tests on
 * closing go through KnowledgeWebsiteSheet::present() instead, because they need the window and
 * its closed callback. The tests at the end bring the sheet into a state and save pictures of it.
 */
#include "app/knowledge/views/KnowledgeReportView.h"
#include "app/knowledge/views/KnowledgeSheetWindow.h"
#include "app/knowledge/views/KnowledgeWebsiteSheet.h"
#include "app/knowledge/views/KnowledgeWebsiteSheetView.h"

#include "KnowledgeWebsiteFixtures.h"
#include "app/engine/ExtensionFailure.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/views/AccessibilityRules.h"
#include "app/ui/views/SpinningIndicator.h"
#include "app/ui/views/TonedLabel.h"
#include "support/FakeExtensionRuns.h"
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeDialogs.h"
#include "support/widgets/WidgetTesting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

namespace quenmar {
namespace {

using test::child;
using test::jsonLine;
using test::saveScreenshots;
using test::settle;
using test::websiteFixture;
using testing::FakeExtensionRuns;
using Case = KnowledgeWebsiteSession::Phase::Case;
using Kind = KnowledgeWebsiteSession::Kind;

// Built once with the program's globals and shared by several tests; as it is const, no test can
// change the preview another one gets. A test that needs other pages starts from the fixture
// object and makes its own line.
const QString previewLine = jsonLine(websiteFixture("website-preview.json"));

// A session and its view on top of fakes, already shown. The order of the members matters: C++
// initialises them as declared, whatever the initialiser list says, so runs and dialogs exist
// before the session and the view take them. Destruction goes the other way, and the view is gone
// before anything it was given.
struct Sheet {
    // The comma expression calls useAccessibilityRules() before the session is made, and so before
    // the view, declared after the session, creates a widget. Moving that call into the
    // constructor's body would run it after the widgets exist. The last argument locks the choice
    // of embedding.
    explicit Sheet(Kind kind = Kind::add(), KnowledgeWebsiteForm form = {}, bool locked = false)
        : session((ui::useAccessibilityRules(),
                   std::make_shared<KnowledgeWebsiteSession>(kind, runs, std::move(form), locked))),
          view(session, dialogs) {
        // isVisible() is false for each child of a hidden window, so without this the visibility
        // checks would see nothing but hidden controls.
        view.show();
    }

    template <class T>
    T* control(const char* name) {
        return child<T>(&view, QString::fromUtf8(name));
    }
    QLineEdit* field(const char* name) { return control<QLineEdit>(name); }
    QPushButton* button(const char* name) { return control<QPushButton>(name); }
    QString report() { return control<KnowledgeReportView>("output")->report(); }
    // Reads the text back from the widget itself, so comparing it with the session's outputText()
    // checks the whole way from the session to the screen.
    QString shownText() { return control<KnowledgeReportView>("output")->toPlainText(); }
    ui::StatusLine* message() { return control<ui::StatusLine>("messageLabel"); }
    // Plays a user's choice in a pop-up. setCurrentIndex() alone does not emit activated(), which
    // Qt keeps for choices made by the user, so the signal is sent by hand. Both steps also work
    // on a disabled combo box, which the test of the locked embedding relies on.
    void choose(const char* popUp, int index) {
        auto* combo = control<QComboBox>(popUp);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // Labels of the grid, top to bottom.
    QStringList rowLabels() {
        QStringList labels;
        for (QLabel* label : view.findChildren<QLabel*>()) {
            // Having a buddy marks a label that names a field; the intro and the embedding note do
            // not turn up in the expected lists. The order is the one findChildren() gives, which
            // follows the order of the children under their parents, not their position on the
            // screen.
            if (label->buddy() && label->isVisible()) labels << label->text();
        }
        return labels;
    }
    // Labels of the grid that are greyed.
    QStringList greyedLabels() {
        QStringList labels;
        for (QLabel* label : view.findChildren<QLabel*>()) {
            // isEnabled() is also false when a parent widget is disabled, so a label counts as
            // greyed whichever way it was turned off.
            if (label->buddy() && label->isVisible() && !label->isEnabled()) labels << label->text();
        }
        return labels;
    }

    // Shared with the session: the session starts runs on it, and the test reads their arguments
    // and ends them through the same object.
    std::shared_ptr<FakeExtensionRuns> runs = std::make_shared<FakeExtensionRuns>();
    test::FakeDialogs dialogs;
    std::shared_ptr<KnowledgeWebsiteSession> session;
    KnowledgeWebsiteSheetView view;
};

// A form with enough in it to start a preview or an index run. The page limit is text, as in its
// field, so typing a 0 behind 500 makes it 5000.
KnowledgeWebsiteForm typed() {
    return {.name = "product-docs", .url = "https://docs.example.com/guide/", .maxPages = "500"};
}

TEST(KnowledgeWebsiteSheet, RowsAndTextsOfEachKind) {
    Sheet adding(Kind::add(), typed());
    EXPECT_EQ(adding.rowLabels(), (QStringList{"Name", "Address", "Read", "Path prefix", "Pages (at most)",
                                               "Link depth", "Requests at once", "Embedding"}));
    EXPECT_TRUE(adding.control<QLabel>("intro")->text().startsWith("Reads the public web pages"));
    EXPECT_EQ(adding.button("indexButton")->text(), "Add and Index");
    EXPECT_EQ(adding.button("indexButton")->toolTip(), "Create the source and read the pages into it.");
    EXPECT_TRUE(adding.field("nameField")->isEnabled());
    EXPECT_TRUE(adding.field("addressField")->isEnabled());
    EXPECT_EQ(adding.field("nameField")->text(), "product-docs");
    EXPECT_EQ(adding.field("pagesField")->text(), "500");
    EXPECT_EQ(adding.field("addressField")->placeholderText(), "https://example.com/docs/");
    EXPECT_TRUE(adding.button("previewButton")->isVisible());
    EXPECT_FALSE(adding.button("saveButton")->isVisible());
    EXPECT_FALSE(adding.control<QCheckBox>("removeGoneBox")->isVisible());
    EXPECT_FALSE(adding.button("stopButton")->isVisible());
    EXPECT_FALSE(adding.control<ui::SpinningIndicator>("spinner")->isSpinning());
    // The message line takes no room until there is something to say.
    EXPECT_FALSE(adding.message()->isVisible());
    EXPECT_TRUE(adding.control<QLabel>("embeddingNote")->text().startsWith("Embedding: the preview names"));
    EXPECT_EQ(adding.view.width(), 640);

    // One view class serves both kinds. For a refresh the Name and Embedding rows go, which leaves
    // six of the eight labels, and the address stays readable but cannot be edited. Preview gives
    // way to Save Settings and the box for removing pages that are gone.
    Sheet updating(Kind::refresh("site"), {.name = "site", .url = "https://docs.example.com/guide/"});
    EXPECT_EQ(updating.rowLabels(), (QStringList{"Address (saved)", "Read", "Path prefix", "Pages (at most)",
                                                 "Link depth", "Requests at once"}));
    EXPECT_FALSE(updating.field("nameField")->isVisible());
    EXPECT_FALSE(updating.control<QComboBox>("embeddingPopUp")->isVisible());
    EXPECT_FALSE(updating.field("addressField")->isEnabled());
    EXPECT_EQ(updating.button("indexButton")->text(), "Refresh");
    EXPECT_TRUE(updating.button("saveButton")->isVisible());
    EXPECT_TRUE(updating.control<QCheckBox>("removeGoneBox")->isVisible());
    EXPECT_FALSE(updating.button("previewButton")->isVisible());
    EXPECT_FALSE(updating.control<QLabel>("embeddingNote")->isVisible());
    EXPECT_TRUE(updating.control<QLabel>("intro")->text().startsWith("Save Settings keeps the scope"));
}

TEST(KnowledgeWebsiteSheet, OnePageOnlyDisablesThePrefixAndKeepsIt) {
    Sheet sheet(Kind::add(), typed());
    QTest::keyClicks(sheet.field("prefixField"), "/guide/v2/");
    // Read straight after the keystrokes: the form follows the field as it is typed in, without
    // Enter or a change of focus.
    EXPECT_EQ(sheet.session->form().pathPrefix, "/guide/v2/");
    // Index 1 is the choice of a single page. The prefix means nothing then: its text stays in the
    // disabled field, but the run started below must not be given it.
    sheet.choose("scopePopUp", 1);
    EXPECT_FALSE(sheet.field("prefixField")->isEnabled());
    EXPECT_EQ(sheet.field("prefixField")->text(), "/guide/v2/");
    sheet.button("previewButton")->click();
    // An ASSERT, since the next lines index runs[0], which would read past the end of an empty
    // list.
    ASSERT_EQ(sheet.runs->runs.size(), 1u);
    EXPECT_FALSE(sheet.runs->runs[0].arguments.contains("--path-prefix"));
    EXPECT_TRUE(sheet.runs->runs[0].arguments.contains("page"));
}

TEST(KnowledgeWebsiteSheet, ALockedEmbeddingStaysTheDefault) {
    Sheet sheet(Kind::add(), typed(), true);
    EXPECT_FALSE(sheet.control<QComboBox>("embeddingPopUp")->isEnabled());
    EXPECT_TRUE(
        sheet.control<QLabel>("embeddingNote")->text().startsWith("Embedding: set by your organization."));
    // choose() goes past the greyed control, so this shows that the form keeps the standard
    // embedding even if a choice does arrive, and not just that the combo box is disabled.
    sheet.choose("embeddingPopUp", 1);
    EXPECT_EQ(sheet.session->form().embedding, KnowledgeWebsiteForm::Embedding::standard);

    // The same choice on an unlocked sheet does reach the form. Without this counterpart the check
    // above would also pass if choose() had no effect at all.
    Sheet open(Kind::add(), typed());
    open.choose("embeddingPopUp", 1);
    EXPECT_EQ(open.session->form().embedding, KnowledgeWebsiteForm::Embedding::builtIn);
}

TEST(KnowledgeWebsiteSheet, PreviewWithoutAnAddressSaysSoInRed) {
    Sheet sheet;
    // The form holds the name without the blanks around it, while the address stays empty. That is
    // enough for Preview to refuse: it shows a message and starts no run.
    QTest::keyClicks(sheet.field("nameField"), "  docs ");
    EXPECT_EQ(sheet.session->form().name, "docs");
    sheet.button("previewButton")->click();
    EXPECT_TRUE(sheet.runs->runs.empty());
    EXPECT_TRUE(sheet.message()->isVisible());
    EXPECT_EQ(sheet.message()->text(),
              "Type the address of the documentation, for example https://example.com/docs/.");
    EXPECT_EQ(sheet.message()->tone(), ui::Tone::red);
    // The expected red comes from the sheet's own palette and not from a fixed value, so the check
    // holds under a light and a dark palette alike.
    EXPECT_EQ(sheet.message()->toneColour(), ui::ColorRoles(sheet.view.palette()).red());
}

TEST(KnowledgeWebsiteSheet, OnlyStopWorksDuringARunAndNothingWhileStoppingOrSaving) {
    Sheet sheet(Kind::add(), typed());
    // No settle() follows the click, so the controls must already be off when click() returns and
    // not only after a later pass of the event loop.
    sheet.button("indexButton")->click();
    for (const char* name :
         {"nameField", "addressField", "prefixField", "pagesField", "depthField", "concurrencyField"})
        EXPECT_FALSE(sheet.field(name)->isEnabled()) << name;
    for (const char* name : {"scopePopUp", "embeddingPopUp"})
        EXPECT_FALSE(sheet.control<QComboBox>(name)->isEnabled()) << name;
    for (const char* name : {"previewButton", "indexButton", "closeButton"})
        EXPECT_FALSE(sheet.button(name)->isEnabled()) << name;
    EXPECT_TRUE(sheet.button("stopButton")->isVisible());
    EXPECT_TRUE(sheet.button("stopButton")->isEnabled());
    EXPECT_TRUE(sheet.control<ui::SpinningIndicator>("spinner")->isSpinning());
    // As the program shows them: a label is greyed with the field it names.
    EXPECT_EQ(sheet.greyedLabels(), sheet.rowLabels());

    // Stop only asks the run to end. Until the run reports back the sheet stays in its stopping
    // state, with the button still shown but off, so it cannot be pressed twice.
    sheet.button("stopButton")->click();
    EXPECT_TRUE(sheet.button("stopButton")->isVisible());
    EXPECT_FALSE(sheet.button("stopButton")->isEnabled());
    EXPECT_EQ(sheet.message()->text(), "Stopping\u2026");
    // The stopped run ends as a failure, and 0 is its index as the first run of this sheet. Only
    // now do the fields, the labels and the index button come back.
    sheet.runs->finish(0, ExtensionRunError(ExtensionFailure::failed("terminated")));
    settle();
    EXPECT_FALSE(sheet.button("stopButton")->isVisible());
    EXPECT_TRUE(sheet.button("indexButton")->isEnabled());
    EXPECT_FALSE(sheet.control<ui::SpinningIndicator>("spinner")->isSpinning());
    EXPECT_EQ(sheet.greyedLabels(), QStringList{});

    // A save is busy in another way: Stop is shown but off from the start, as the settings are
    // either written or not and the user has to wait for that.
    Sheet saving(Kind::refresh("site"), {.name = "site"});
    saving.button("saveButton")->click();
    EXPECT_TRUE(saving.button("stopButton")->isVisible());
    EXPECT_FALSE(saving.button("stopButton")->isEnabled());
    EXPECT_FALSE(saving.control<QCheckBox>("removeGoneBox")->isEnabled());
}

// Preview pressed from the keyboard holds the focus on the spinner while the preview runs and has it back
// when it ends; before, the disabled form handed it on to the report.
TEST(KnowledgeWebsiteSheet, APressedButtonHasTheFocusBackWhenItsRunEnds) {
    Sheet sheet(Kind::add(), typed());
    sheet.view.activateWindow();
    // QApplication::focusWidget() only names a widget of the active window, so the focus checks
    // mean nothing until the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet.view));
    QPushButton* preview = sheet.button("previewButton");
    preview->setFocus(Qt::TabFocusReason);
    // Space clicks a focused QPushButton through key events, which click() would not do. The
    // button is disabled as the run starts, and that is what takes the focus away from it.
    QTest::keyClick(preview, Qt::Key_Space);
    ASSERT_FALSE(preview->isEnabled()) << "no run started";
    EXPECT_EQ(QApplication::focusWidget(), sheet.control<ui::SpinningIndicator>("spinner"));
    sheet.runs->finish(0, ExtensionRunError(ExtensionFailure::failed("the site did not answer")));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), preview);
}

// Stop pressed from the keyboard stays off once the run is over: the focus it held comes back to the button
// that started the run; before, the spinner hid under it and Qt handed it on to the report.
TEST(KnowledgeWebsiteSheet, StopFromTheKeyboardGivesTheFocusBackToTheRunsButton) {
    // Both buttons that can start a run here are tried, each on a fresh sheet, so the run to
    // finish has index 0 in both rounds. A failed ASSERT leaves the whole test, and the trace says
    // which button it was.
    for (const char* started : {"previewButton", "indexButton"}) {
        SCOPED_TRACE(started);
        Sheet sheet(Kind::add(), typed());
        sheet.view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet.view));
        QPushButton* button = sheet.button(started);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        ASSERT_FALSE(button->isEnabled()) << "no run started";
        QPushButton* stop = sheet.button("stopButton");
        // The focus is on the spinner at this point, so Stop has to be given it before Space can
        // press it. Pressing it turns Stop off, and the focus goes to the spinner a second time.
        stop->setFocus(Qt::TabFocusReason);
        QTest::keyClick(stop, Qt::Key_Space);
        ASSERT_TRUE(sheet.session->phase().is(Case::stopping));
        EXPECT_EQ(QApplication::focusWidget(), sheet.control<ui::SpinningIndicator>("spinner"));
        sheet.runs->finish(0, ExtensionRunError(ExtensionFailure::failed("terminated")));
        settle();
        // Stop is still disabled after the run, so it cannot take the focus back itself; the
        // button that began the run gets it instead.
        ASSERT_FALSE(stop->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), button);
    }
}

TEST(KnowledgeWebsiteSheet, CloseEscapeAndTheWindowManagerWaitForTheSave) {
    auto runs = std::make_shared<FakeExtensionRuns>();
    auto session = std::make_shared<KnowledgeWebsiteSession>(Kind::refresh("site"), runs,
                                                             KnowledgeWebsiteForm{.name = "site"}, true);
    test::FakeDialogs dialogs;
    int closed = 0;
    // A QPointer turns null when its window is destroyed. That lets the test tell a window that is
    // still open from one that was closed and deleted, without touching freed memory.
    QPointer<KnowledgeSheetWindow> window =
        KnowledgeWebsiteSheet::present(session, nullptr, dialogs, [&] { ++closed; });
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Update site");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));

    // The save stays open while three ways out are tried one after the other. None of them may
    // close the window or be remembered for later, so closed is still 0 after settle().
    child<QPushButton>(window.data(), "saveButton")->click();
    child<QPushButton>(window.data(), "closeButton")->click();
    QTest::keyClick(window.data(), Qt::Key_Escape);
    window->close();
    settle();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(closed, 0);

    // An empty JSON object is result enough to end the save. From here on Escape may close the
    // window.
    runs->finish(0, QStringLiteral("{}"));
    settle();
    const qint64 run = session->run();
    QTest::keyClick(window.data(), Qt::Key_Escape);
    // Checked before settle(), so the callback has to run within the key press and not from a
    // queued step.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(session->run(), run + 1);  // closing invalidated the session
    settle();
    // Deletions asked for with deleteLater() can outlast an ordinary pass over the events. They
    // are sent here by hand, for all receivers, before the test expects the window to be gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

// Every way out over a website typed and not added, or an update's settings changed and not saved, keeps
// it or asks: Escape leaves the sheet and says why on its message line; Close and the window manager's close
// ask first, Cancel keeping the sheet as it was and Discard closing it. Blanks alone are nothing typed, and
// Escape closes the sheet then without a question.
TEST(KnowledgeWebsiteSheet, EveryWayOutOverWhatWasTypedKeepsItOrAsks) {
    // One row of the table. Inside this test the name hides the alias Case for the session's
    // phases declared at the top.
    struct Case {
        const char* name;
        Kind kind;
        KnowledgeWebsiteForm form;
        const char* field;
        QString typed;
        std::optional<QString> why;  // none: Escape closes the sheet
        QString question;
    };
    // Each field named here must start empty, because its text is later compared with typed alone:
    // 40 typed behind a 500 would read 50040. The row with blanks has no reason and no question,
    // since trimming leaves an empty name, the same as before typing.
    const Case cases[] = {
        {"a new sheet, an address typed",
         Kind::add(),
         {},
         "addressField",
         "https://docs.example.com",
         QStringLiteral("The website typed here is not added yet: Add and Index adds it, Close discards it."),
         QStringLiteral("Discard the website typed here?")},
        {"a new sheet, blanks alone", Kind::add(), {}, "nameField", "  ", std::nullopt, {}},
        {"an update, a limit changed", Kind::refresh("site"), KnowledgeWebsiteForm{.name = "site"},
         "pagesField", "40",
         QStringLiteral(
             "The changes typed here are not saved yet: Save Settings keeps them, Close discards them."),
         QStringLiteral("Discard the changes typed here?")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto runs = std::make_shared<FakeExtensionRuns>();
        test::FakeDialogs dialogs;
        auto session = std::make_shared<KnowledgeWebsiteSession>(c.kind, runs, c.form, false);
        int closed = 0;
        QPointer<KnowledgeSheetWindow> window =
            KnowledgeWebsiteSheet::present(session, nullptr, dialogs, [&] { ++closed; });
        ASSERT_TRUE(window);
        QTest::keyClicks(child<QLineEdit>(window.data(), QString::fromUtf8(c.field)), c.typed);
        // Tried first and without an answer prepared, as Escape must not ask anything. The count
        // of one alert after Close, further down, confirms that it did not.
        QTest::keyClick(window.data(), Qt::Key_Escape);
        settle();
        if (!c.why) {
            EXPECT_EQ(closed, 1) << "Escape left a sheet that holds nothing";
            // The window has closed, so the questions below have nothing left to act on.
            continue;
        }
        EXPECT_EQ(closed, 0);
        ASSERT_TRUE(window && window->isVisible());
        EXPECT_EQ(child<ui::StatusLine>(window.data(), "messageLabel")->text(), *c.why);

        // Close asks; Cancel keeps the sheet and what it holds.
        dialogs.answerNextAlert(QStringLiteral("Cancel"));
        // The answer is set before the click, as the question comes up while the click is handled.
        // After Cancel both the window and the typed text must be as they were.
        child<QPushButton>(window.data(), "closeButton")->click();
        settle();
        ASSERT_EQ(dialogs.asked.size(), 1) << "Close asked nothing";
        EXPECT_EQ(dialogs.asked[0].alert.title, c.question);
        // Button 1 is Cancel, so pressing Enter without reading keeps what was typed.
        EXPECT_EQ(dialogs.asked[0].alert.defaultButton(), 1) << "the keyboard is not on Cancel";
        EXPECT_TRUE(dialogs.asked[0].sheet);
        EXPECT_EQ(closed, 0) << "Cancel closed the sheet";
        ASSERT_TRUE(window && window->isVisible());
        EXPECT_EQ(child<QLineEdit>(window.data(), QString::fromUtf8(c.field))->text(), c.typed);

        // The window manager's close (Alt+F4, the title bar's close) asks the same; Discard closes.
        dialogs.answerNextAlert(QStringLiteral("Discard"));
        window->close();
        settle();
        // The list of questions keeps growing within a round, so the second one makes it two and
        // is found at index 1.
        ASSERT_EQ(dialogs.asked.size(), 2) << "the window manager's close asked nothing";
        EXPECT_EQ(dialogs.asked[1].alert.title, c.question);
        EXPECT_EQ(closed, 1) << "Discard did not close";
        settle();
    }
}

TEST(KnowledgeWebsiteSheet, TypingAfterAPreviewMarksItStale) {
    Sheet sheet(Kind::add(), typed());
    sheet.button("previewButton")->click();
    sheet.runs->finish(0, previewLine);
    settle();
    EXPECT_TRUE(sheet.shownText().startsWith("Preview of https://docs.example.com/guide/"));
    // The limit goes from 500 to 5000 and with Backspace to 500 again, and the preview counts as
    // current once more. Being stale therefore depends on comparing the values, not on whether a
    // key was ever pressed.
    QTest::keyClicks(sheet.field("pagesField"), "0");
    EXPECT_TRUE(sheet.shownText().startsWith("This preview was made with other values"));
    QTest::keyClick(sheet.field("pagesField"), Qt::Key_Backspace);
    EXPECT_TRUE(sheet.shownText().startsWith("Preview of https://docs.example.com/guide/"));
    EXPECT_EQ(sheet.shownText(), sheet.session->outputText());
}

TEST(KnowledgeWebsiteSheet, AnUnchangedReportKeepsItsScroll) {
    QJsonObject line = websiteFixture("website-preview.json");
    QJsonArray pages;
    // 300 pages make the report much taller than its view. insert() then replaces the fixture's
    // own list under the same key.
    for (int i = 0; i < 300; ++i)
        pages.append(QJsonObject{{"url", QStringLiteral("https://docs.example.com/guide/p%1").arg(i)},
                                 {"result", "would-index"}});
    line.insert("pages", pages);
    Sheet sheet(Kind::add(), typed());
    sheet.button("previewButton")->click();
    sheet.runs->finish(0, jsonLine(line));
    settle();
    QScrollBar* scroll = sheet.control<KnowledgeReportView>("output")->verticalScrollBar();
    // Without room to scroll the position would stay 0 and the test would pass for nothing. Half
    // way down is used because a jump to either end would show there.
    ASSERT_GT(scroll->maximum(), 100);
    scroll->setValue(scroll->maximum() / 2);
    const int position = scroll->value();
    QTest::keyClicks(sheet.field("nameField"), "x");  // the report does not change
    EXPECT_EQ(scroll->value(), position);
    EXPECT_EQ(sheet.shownText(), sheet.session->outputText());
}

TEST(KnowledgeWebsiteSheet, TheReportReplacesOnlyWhatChanged) {
    KnowledgeReportView view;
    const QString tail = QStringLiteral("a\nb\nc");
    // A report in one part, then in two: the run's lines (head) above a long-lived report (body).
    const std::pair<QString, QString> steps[] = {
        {QStringLiteral("Reading pages: 1 of 9\n") + tail, {}},
        {QStringLiteral("Reading pages: 2 of 9\n  https://d.example/x\n") + tail, {}},
        {QStringLiteral("Reading pages: 2 of 9\n") + tail, {}},
        {tail, {}},
        {QStringLiteral("first\r\nsecond\rthird\u2029fourth"), {}},
        {QString(), {}},
        {QStringLiteral("x\ny"), {}},
        {QStringLiteral("x\ny\nz"), {}},
        {QStringLiteral("y\nz"), {}},
        {QStringLiteral("Reading pages: 1 of 9"), tail},
        {QStringLiteral("Reading pages: 2 of 9\n  https://d.example/x"), tail},
        {QString(), tail},
        {QStringLiteral("Reading pages: 3 of 9"), tail},
        {QStringLiteral("Reading pages: 3 of 9"), QStringLiteral("a\r\nb")},
        {QStringLiteral("Reading pages: 3 of 9"), QString()},
        {QString(), QStringLiteral("y\nz")},
    };
    for (const auto& [head, body] : steps) {
        view.showReport(head, body);
        QStringList parts{head, body};
        // Empty parts are dropped before joining, so a head without a body ends without a blank
        // line and two empty parts give an empty text.
        parts.removeAll(QString());
        QString expected = parts.join('\n');
        // The pair \r\n has to be replaced first. Done the other way round, a\r\nb would become a,
        // an empty line and b, instead of two lines.
        expected.replace("\r\n", "\n").replace('\r', '\n').replace(QChar::ParagraphSeparator, '\n');
        EXPECT_EQ(view.toPlainText(), expected) << head.toStdString() << " | " << body.toStdString();
        EXPECT_EQ(view.report(), expected);
    }
    // After 16 updates there must be nothing to undo: edits to the document are not to pile up as
    // undo steps behind a report that is only read.
    EXPECT_FALSE(view.document()->isUndoAvailable());
}

TEST(KnowledgeWebsiteSheet, TheMessageIsCutToFourLines) {
    Sheet sheet;
    // Called on the session directly. The form has no address, so this brings up the message line,
    // which has to be visible to be laid out.
    sheet.session->preview();  // says the address message
    ui::StatusLine* label = sheet.message();
    // Measured with the label's own font, so the limit holds at any font size; the extra pixel in
    // the checks allows for rounding.
    const int four = label->fontMetrics().lineSpacing() * 4;
    EXPECT_LE(label->maximumHeight(), four + 1);
    QString longText;
    for (int i = 0; i < 40; ++i) longText += QStringLiteral("The engine said something long. ");
    label->setStatus(longText, ui::Tone::red);
    sheet.view.adjustSize();
    EXPECT_LE(label->height(), four + 1);
    // The text is 40 sentences of 32 characters, 1,280 in all, far more than four lines hold.
    // Being taller than three lines shows that the label fills its limit and was not squeezed to
    // less.
    EXPECT_GT(label->height(), label->fontMetrics().lineSpacing() * 3);
}

// Pictures of each state, light and dark.
class KnowledgeWebsiteSheetPictures : public ::testing::Test {
protected:
    // Saves the sheet at one fixed size, so pictures of different states can be compared. The
    // ASSERT needs a function that returns void, and when it fails it leaves only this function:
    // the test that called it goes on.
    static void picture(Sheet& sheet, const char* name) {
        sheet.view.resize(640, 640);
        // The report lays itself out in a queued step; its scroll bar follows in another.
        settle();
        settle();
        const auto shots = saveScreenshots(sheet.view, QString::fromUtf8(name));
        ASSERT_FALSE(shots.light.isNull());
        EXPECT_EQ(shots.light.width(), 640);
    }
};

TEST_F(KnowledgeWebsiteSheetPictures, Add) {
    Sheet sheet(Kind::add(), {.name = "product-docs", .url = "https://docs.example.com/guide/"});
    picture(sheet, "knowledge-website-add");
}

TEST_F(KnowledgeWebsiteSheetPictures, Preview) {
    Sheet sheet(Kind::add(), typed());
    sheet.button("previewButton")->click();
    sheet.runs->finish(0, previewLine);
    settle();
    picture(sheet, "knowledge-website-preview");
}

TEST_F(KnowledgeWebsiteSheetPictures, RunningAndStopping) {
    Sheet sheet(Kind::add(), typed());
    sheet.button("previewButton")->click();
    sheet.runs->finish(0, previewLine);
    settle();
    sheet.button("indexButton")->click();
    // The preview was run 0 and keeps that index after its end, so the index run is 1. emitLine()
    // delivers progress without ending the run, and the two raw strings join into one line of
    // JSON.
    sheet.runs->emitLine(
        1,
        QStringLiteral(
            R"({"type":"progress","stage":"website","done":48,"of":214,"rate":3.5,)"
            R"("current":"https://docs.example.com/guide/install","warnings":["The site asks for one request per second."]})"));
    settle();
    picture(sheet, "knowledge-website-running");
    // The run is left open on purpose of the picture: finishing it would take the sheet out of its
    // stopping state.
    sheet.button("stopButton")->click();
    picture(sheet, "knowledge-website-stopping");
}

TEST_F(KnowledgeWebsiteSheetPictures, UpdateAndSaving) {
    const auto status = KnowledgeWebsiteStatus::fromJson(
        QJsonObject{{"seeds", QJsonArray{"https://docs.example.com/guide/"}},
                    {"mode", "section"},
                    {"scope", QJsonObject{{"includePaths", QJsonArray{"/guide/"}}}},
                    {"limits", QJsonObject{{"maxPages", 500}, {"maxDepth", 4}}}});
    // The form is filled from a saved status, the way an existing source carries its scope and
    // limits into an update.
    Sheet sheet(Kind::refresh("product-docs"), KnowledgeWebsiteForm::fromStatus("product-docs", status),
                true);
    // Run and finished first, so the first picture has a result in its report. The save after it
    // is not finished, which keeps the sheet in its saving state for the second one.
    sheet.session->startIndex();
    sheet.runs->finish(0, jsonLine(websiteFixture("website-result.json")));
    settle();
    picture(sheet, "knowledge-website-update");
    sheet.button("saveButton")->click();
    picture(sheet, "knowledge-website-saving");
}

}  // namespace
}  // namespace quenmar
