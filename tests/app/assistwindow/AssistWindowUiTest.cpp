// The real Assist window: what each mode shows, how it closes, how its session ends, the sheets, the
// transcript's scrolling, the "/" list's place and the sidebar arrangement.

#include "AssistWindowSteps.h"
#include "AssistWindowUiFixture.h"

#include "app/assistwindow/views/AssistCircleButton.h"
#include "app/assistwindow/views/AssistFooterArea.h"
#include "app/assistwindow/views/AssistSidebarView.h"
#include "app/assistwindow/views/AssistSpinner.h"
#include "app/assistwindow/views/AssistSuggestionsView.h"
#include "app/assistwindow/views/AssistWindowParts.h"
#include "app/rendering/AnswerAccent.h"
#include "app/rendering/views/StyledTextLabel.h"
#include "app/ui/Fonts.h"
#include "app/ui/views/WidgetDialogs.h"
#include "support/widgets/WidgetTesting.h"
#include "support/widgets/WindowChecks.h"

#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quenmar::test {
namespace {

// Each row gets a fresh fixture, so no control can be left visible by the mode shown before it.
TEST(AssistWindow, EachModeShowsItsControls) {
    struct Case {
        const char* name;
        // Takes the fixture as an argument because the table is built before any fixture exists.
        std::function<void(AssistWindowUiFixture&)> show;
        QString heading;
        bool composer;
        bool busy;
        QString closeTitle;
        bool languageRow;
        bool replace;
        bool clear;
    };
    // The two flags after the heading are the question box and the spinner; the three after the
    // close title are the language row, Replace and Clear. The translation row therefore expects
    // no question box, no spinner, "Close", language buttons and Replace, but no Clear.
    const Case cases[] = {
        {"chat", [](auto& f) { f.c().showChat("llama3", false, false); }, "Ask Quenmar", true, false, "Close",
         false, false, false},
        {"redacting", [](auto& f) { f.c().showRedacting(f.owner->cancelHandler()); }, "Redacted copy", false,
         true, "Cancel", false, false, false},
        {"redacted", [](auto& f) { f.c().showSanitized("x", {}); }, "Redacted copy", false, false, "Close",
         false, true, false},
        {"running", [](auto& f) { f.c().showRunning(AssistTask::draftReply, f.owner->cancelHandler()); },
         "Suggested Reply", false, true, "Cancel", false, false, false},
        {"explanation", [](auto& f) { f.c().showResult(taskResult(AssistTask::explain), false); },
         "Explanation", true, false, "Close", false, false, true},
        {"translation",
         [](auto& f) { f.c().showResult(taskResult(AssistTask::translate, "Spanish"), false); },
         "Translation", false, false, "Close", true, true, false},
        {"unapplied rewrite", [](auto& f) { f.c().showUnappliedRewrite("x", "Concise"); },
         "Concise rewrite ready", false, false, "Close", false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        AssistWindowUiFixture f;
        k.show(f);
        f.settle();
        AssistWindow& w = *f.window;
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.headerLabel()->text(), k.heading);
        EXPECT_EQ(w.composerArea()->composer()->isVisible(), k.composer);
        EXPECT_EQ(w.footerArea()->chipRow()->isVisible(), k.composer);
        EXPECT_EQ(w.footerArea()->progressIndicator()->isSpinning(), k.busy);
        // Stop needs a running task in a mode with a question box. No row has both, so the button
        // is expected to be hidden in all of them; the redacting and running modes offer Cancel
        // instead.
        EXPECT_EQ(w.composerArea()->stopButton()->isVisible(), k.busy && k.composer);
        EXPECT_EQ(w.footerArea()->closeButton()->text(), k.closeTitle);
        EXPECT_EQ(w.languageTabs()->isVisible(), k.languageRow);
        EXPECT_EQ(w.footerArea()->replaceButton()->isVisible(), k.replace);
        EXPECT_EQ(w.footerArea()->clearButton()->isVisible(), k.clear);
        EXPECT_TRUE(w.footerArea()->copyButton()->isVisible());
        EXPECT_TRUE(w.footerArea()->exportButton()->isVisible());
    }
}

// The checked button follows from the language name in the result. Being checked does not depend
// on being painted, so no events have to run first.
TEST(AssistWindow, TranslationMarksItsLanguageButton) {
    AssistWindowUiFixture f;
    f.c().showResult(taskResult(AssistTask::translate, "Spanish"), false);
    EXPECT_FALSE(f.window->findChild<QPushButton*>("toEnglish")->isChecked());
    EXPECT_TRUE(f.window->findChild<QPushButton*>("toSpanish")->isChecked());
}

TEST(AssistWindow, TheWindowManagersCloseButtonAsksTheOwnerAndNeverDestroysTheWindow) {
    AssistWindowUiFixture f;
    f.c().showChat("llama3", false, false);
    f.settle();
    // Becomes null if the window is destroyed, which lets the check further down tell a hidden
    // window from a deleted one.
    QPointer<AssistWindow> window(f.window);
    // An answer of true means that the owner has taken care of the close: the window stays and its
    // session goes on.
    f.owner->closeWindowAnswer = true;
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(f.owner->count("closeWindow"), 1);
    EXPECT_EQ(f.owner->count("sessionEnded"), 0);

    // An answer of false lets the close go ahead. The window is hidden, its session ends once and
    // the presenter no longer counts it as visible.
    f.owner->closeWindowAnswer = false;
    window->close();
    f.settle();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(f.owner->count("sessionEnded"), 1);
    EXPECT_EQ(MenuWindowPresenter::visibleCount(), 0);
}

TEST(AssistWindow, CloseTabFromAMenuAsksTheTabHandler) {
    AssistWindowUiFixture f;
    f.c().showChat("llama3", false, false);
    f.settle();
    // Stands for the menu entry that sends the close; having a sender is what sets this call apart
    // from the later one with null.
    QAction closeTab("Close Tab");
    f.owner->closeTabAnswer = true;
    f.window->performClose(&closeTab);
    EXPECT_TRUE(f.window->isVisible());
    // The filter keeps the recorded calls that contain "close", in their order. The record grows
    // through the test, so the second comparison has to list the first call as well.
    EXPECT_EQ(f.owner->calls.filter("close"), QStringList{"closeTab"});
    // Without a sender the close is the window's own button's.
    f.owner->closeWindowAnswer = true;
    f.window->performClose(nullptr);
    EXPECT_EQ(f.owner->calls.filter("close"), (QStringList{"closeTab", "closeWindow"}));
    EXPECT_TRUE(f.window->closeCameFromWindowButton());
}

TEST(AssistWindow, SessionEndOfATabClosedByCodeIsHeardOnce) {
    AssistWindowUiFixture f;
    f.c().setTabbed(true);
    f.c().showChat("llama3", false, false);
    f.settle();
    f.owner->closeWindowAnswer = true;  // never asked: a close by code is no question
    // Nothing is running in this chat, so the call closes the window instead of cancelling. Had
    // the owner been asked, its answer of true would have kept the window visible.
    f.c().closeOrCancel();
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_EQ(f.owner->count("closeWindow"), 0);
    EXPECT_EQ(f.owner->count("sessionEnded"), 1);
}

// A successful replacement leaves a step waiting in the manual delay. Closing the window first
// ends the session at once, and the late step must not report that end a second time.
TEST(AssistWindow, SessionEndWindowClosedDuringTheReplacementPause) {
    AssistWindowUiFixture f;
    f.c().showResult(taskResult(AssistTask::translate, "Spanish"), false);
    f.settle();
    f.c().showReplacementSucceeded();
    f.window->close();
    EXPECT_EQ(f.owner->count("sessionEnded"), 1);
    // Runs the waiting step by hand, so the test needs no real pause.
    f.delay.runDue();
    EXPECT_EQ(f.owner->count("sessionEnded"), 1);
}

TEST(AssistWindow, TitleChangesReachTheSidebarsAndTheWindowIsOnEveryDesktop) {
    AssistWindowUiFixture f;
    f.c().showChat("llama3", false, false);
    f.settle();
    EXPECT_EQ(f.window->windowTitle(), "Ask Quenmar");
    EXPECT_EQ(f.owner->count("sidebarChanged"), 1);
    // Comparing the whole list also checks that the request was made just once for this window.
    EXPECT_EQ(f.hints.allDesktops, QList<quintptr>{quintptr(f.window->winId())});
    // A custom title takes the place of the mode's heading in the window title, and the sidebars
    // hear of it through one more call.
    f.c().setCustomTitle("Incident");
    EXPECT_EQ(f.window->windowTitle(), "Incident");
    EXPECT_EQ(f.owner->count("sidebarChanged"), 2);
}

// Escape never throws away what was typed: it stops a running question (Stop's key) and closes the "/" list;
// it closes the window as Close Tab does only while the question box is empty, wherever the focus is.
TEST(AssistWindow, EscapeStopsClosesTheListOrClosesAnEmptyWindow) {
    struct Case {
        const char* what;
        std::function<void(AssistWindowUiFixture&)> state;
        bool stopped;
        bool stillShown;
    };
    // Sends real key presses, so that "/" opens the list as it would for a user; setting the text
    // directly could miss that path. The window is shown first so that it can take them.
    const auto typed = [](AssistWindowUiFixture& f, const char* text) {
        f.window->show();
        QTest::keyClicks(f.window->composerArea()->composer()->textEdit(), text);
    };
    // The two flags say whether Escape cancels and whether the window is still shown afterwards.
    // Only the last two rows, where nothing is typed or running, expect it to close.
    const Case cases[] = {
        {"a question running",
         [](auto& f) {
             f.c().showChat("llama3", false, false);
             f.c().submit("Why?");
         },
         true, true},
        {"the \"/\" list open",
         [&](auto& f) {
             f.c().showChat("llama3", false, false);
             typed(f, "/");
             // A failed ASSERT leaves only this lambda, and the loop goes on to its own checks. It
             // also requires the lambda to return void.
             ASSERT_TRUE(f.window->suggestions()->isShowing());
         },
         false, true},
        {"a question typed",
         [&](auto& f) {
             f.c().showChat("llama3", false, false);
             typed(f, "Why is checkout slow");
         },
         false, true},
        {"a follow-up typed, the focus on Copy",
         [&](AssistWindowUiFixture& f) {
             f.c().showResult(taskResult(AssistTask::explain), false);
             typed(f, "And then?");
             // Moves the focus off the text field, so Escape arrives at a button and the typed
             // follow-up has to be respected from there too.
             f.window->findChild<QWidget*>("copyButton")->setFocus();
         },
         false, true},
        {"a chat at rest", [](auto& f) { f.c().showChat("llama3", false, false); }, false, false},
        {"a finished translation",
         [](auto& f) { f.c().showResult(taskResult(AssistTask::translate), false); }, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        AssistWindowUiFixture f;
        k.state(f);
        f.settle();
        const QString before = f.window->composerText();
        // The key goes to whichever widget has the focus, as a real one would; the window itself
        // stands in when none has it.
        QWidget* focus = f.window->focusWidget() ? f.window->focusWidget() : f.window;
        QTest::keyClick(focus, Qt::Key_Escape);
        f.settle();
        EXPECT_EQ(f.owner->count("cancel"), k.stopped ? 1 : 0);
        EXPECT_EQ(f.window->isVisible(), k.stillShown);
        EXPECT_FALSE(f.window->suggestions()->isShowing());
        // The text is compared only where the window stays. In the list row this means that "/"
        // remains in the field although the list has closed.
        if (k.stillShown) {
            EXPECT_EQ(f.window->composerText(), before) << "what was typed is gone";
        }
    }
}

// Uses real widget dialogs, since the point is the sheet that appears. It therefore makes its own
// controller and repeats the presenter resets that the fixture would otherwise do.
TEST(AssistWindow, BlockedSendShowsItsReasonInOneSheet) {
    FakePreferences defaults;
    ui::WidgetDialogs dialogs;
    MenuWindowPresenter::reset();
    auto controller = AssistWindow::makeController({defaults, dialogs});
    FakeAssistOwner owner(*controller);
    auto& window = static_cast<AssistWindow&>(controller->window());
    controller->showChat("llama3", false, false);
    controller->setSendBlockedReason("Two questions are running. Wait for one to finish.");
    QApplication::processEvents();
    QWidget* field = window.composerArea()->composer()->textEdit();
    QTest::keyClicks(field, "Why?");
    // Two attempts follow each other, by key and by button, with no events run by the test in
    // between. They must end in one sheet, not in two on top of each other.
    QTest::keyClick(field, Qt::Key_Return);
    QTest::mouseClick(window.composerArea()->sendButton(), Qt::LeftButton);
    QApplication::processEvents();
    const QList<QMessageBox*> sheets = window.findChildren<QMessageBox*>();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0]->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheets[0]->text().contains("Two questions are running."));
    // A refused send costs the user nothing: the question is still in the field and the owner was
    // not asked.
    EXPECT_EQ(window.composerArea()->composer()->text(), "Why?");
    EXPECT_TRUE(owner.callsStartingWith("ask").isEmpty());
    // The sheet is closed and its events are run while its window still exists; only then is the
    // controller released.
    sheets[0]->close();
    QApplication::processEvents();
    controller.reset();
    MenuWindowPresenter::reset();
}

// --- The transcript's scrolling -----------------------------------------------------------------------

TEST(AssistWindow, RevealShowsTheTopOfATallBubbleAndNothingOfARemovedView) {
    AssistWindowUiFixture f;
    f.c().showChat("llama3", false, false);
    // A fixed size keeps the heights below from depending on the window's default size.
    f.window->resize(540, 600);
    f.settle();
    QStringList lines;
    for (int i = 0; i < 120; ++i) lines.append(QString("Line %1 of a long answer.").arg(i));
    f.c().showAsking("Why?", std::nullopt, f.owner->cancelHandler());
    f.c().appendAnswer(lines.join("\n\n"), {}, std::nullopt, "", "");
    f.settle();
    AssistTranscriptView* transcript = f.window->transcriptView();
    QWidget* answer = transcript->views().last();
    // The check of the scroll position means something only for an answer that cannot be shown
    // whole, because only then do revealing its top and revealing its end differ.
    ASSERT_GT(answer->height(), transcript->viewport()->height());
    // The answer's top is in sight, with a little of what came before.
    EXPECT_EQ(transcript->verticalScrollBar()->value(),
              std::max(answer->y() - AssistTranscriptView::kRevealMargin, 0));

    // A view removed before its reveal scrolls nothing.
    transcript->verticalScrollBar()->setValue(0);
    // No events are run between the question and the clearing, so the view goes while its reveal
    // is still pending. Settling here would let the reveal happen first and the case would be
    // lost.
    f.c().showAsking("And then?", std::nullopt, f.owner->cancelHandler());
    f.c().clearTranscript();
    f.settle();
    EXPECT_EQ(transcript->verticalScrollBar()->value(), 0);
}

TEST(AssistWindow, GrowingContentIsFollowedOnlyByAReaderAtTheEnd) {
    AssistWindowUiFixture f;
    f.c().showChat("llama3", false, false);
    f.window->resize(540, 600);
    f.settle();
    // Twelve notes of two paragraphs fill more than the window, which the check of the bar's range
    // below confirms. The later scroll by 60 pixels needs that room.
    for (int i = 0; i < 12; ++i) f.c().appendBubble(MessageRole::note, QString("Note %1.\n\nMore.").arg(i));
    f.c().showAsking("Why?", std::nullopt, f.owner->cancelHandler());
    f.settle();
    QScrollBar* bar = f.window->transcriptView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    // The question's activity is in sight, which is within reach of the end.
    EXPECT_GE(bar->value(), bar->maximum() - AssistTranscriptView::kFollowDistance);

    // Long enough to wrap over several lines, so the content really grows and the end of the
    // transcript moves.
    QString draft = "The queue";
    for (int i = 0; i < 20; ++i) draft += " waits on a lock held by the coupon check";
    f.c().showStep([&] {
        AssistProgress p;
        p.status = "answer-draft";
        p.text = draft;
        return p;
    }());
    f.settle();
    EXPECT_EQ(bar->value(), bar->maximum());

    // Scrolled up by more than 24 pixels: the reader stays where they are.
    bar->setValue(bar->maximum() - 60);
    // Read back from the bar, so the comparison uses the position it accepted. At 60 pixels from
    // the end the reader is beyond the 24 within which growth is followed.
    const int kept = bar->value();
    f.c().showStep([&] {
        AssistProgress p;
        p.status = "answer-draft";
        p.text = draft + " and more";
        return p;
    }());
    f.settle();
    EXPECT_EQ(bar->value(), kept);
}

// A long conversation keeps rendered only the bubbles near what is in sight: the others let go of their
// texts and keep their places, and make them again before they come into sight or take the keyboard. The
// activity blocks make their details' view only when opened.
TEST(AssistWindow, OnlyBubblesNearWhatIsInSightKeepTheirRenderedText) {
    AssistWindowUiFixture f;
    f.c().showChat("llama3", false, false);
    f.window->resize(540, 600);
    f.settle();
    QStringList lines;
    // List items with bold and code, after a heading and a table, make bubbles whose height
    // depends on rendered Markdown. A wrong height kept for a released one would show.
    for (int i = 0; i < 12; ++i) lines.append(QString("- Step %1 of the **copy** reads `orders`.").arg(i));
    for (int i = 0; i < 10; ++i) {
        f.c().showAsking(QString("Question %1?").arg(i), std::nullopt, f.owner->cancelHandler());
        f.c().appendAnswer(
            QString("## Answer %1\n\n| Day | Rows |\n|---|---:|\n| Mon | 12 |\n\n").arg(i) + lines.join("\n"),
            {}, std::nullopt, "", "");
    }
    f.settle();
    AssistTranscriptView* transcript = f.window->transcriptView();
    QScrollBar* bar = transcript->verticalScrollBar();
    const int screen = transcript->viewport()->height();
    // The places are recorded while many bubbles have let go of their text, and are compared after
    // a scroll has made others again. Index 0 is the introduction, 1 the first question and 2 its
    // answer.
    QList<AssistMessageView*> bubbles;
    QList<QRect> places;
    for (QWidget* view : transcript->views()) {
        if (auto* bubble = qobject_cast<AssistMessageView*>(view)) {
            bubbles.append(bubble);
            places.append(bubble->geometry());
        }
        if (auto* activity = qobject_cast<AssistActivityView*>(view)) {
            EXPECT_TRUE(activity->findChildren<QTextEdit*>().isEmpty());
        }
    }
    // The introduction, then a question and its answer at a time.
    ASSERT_EQ(bubbles.size(), 21);
    // Checks two zones and leaves the band between them open. With a screen of 400 and the bar at
    // 1000, bubbles that reach into 600 to 1800 must be rendered, and those ending above 200 or
    // starting below 2200 must be released. In between either state is accepted, so the exact
    // moment of release can change.
    const auto expectNearRendered = [&] {
        const int top = bar->value();
        int released = 0;
        for (AssistMessageView* bubble : bubbles) {
            const QRect place = bubble->geometry();
            if (place.bottom() >= top - screen && place.top() <= top + 2 * screen) {
                EXPECT_FALSE(bubble->isTextReleased()) << bubble->rawText().toStdString();
            }
            if (place.bottom() < top - 2 * screen || place.top() > top + 3 * screen) {
                EXPECT_TRUE(bubble->isTextReleased()) << bubble->rawText().toStdString();
                ++released;
            }
        }
        // Without a released bubble the second zone would have been empty and its check would have
        // passed for nothing.
        EXPECT_GT(released, 0);
    };
    expectNearRendered();
    const int height = transcript->column()->height();

    // The first answer comes into sight made again, before anything is painted.
    ASSERT_TRUE(bubbles[2]->isTextReleased());
    bar->setValue(0);
    // Checked before any events run: moving the bar must itself make the text again, or the first
    // paint would show an empty bubble.
    EXPECT_FALSE(bubbles[2]->isTextReleased());
    f.settle();
    expectNearRendered();
    // An unchanged column height means that the scroll range holds too. If making a text again
    // altered a height, what is being read would jump.
    EXPECT_EQ(transcript->column()->height(), height);
    for (qsizetype i = 0; i < bubbles.size(); ++i) EXPECT_EQ(bubbles[i]->geometry(), places[i]);

    // The keyboard reaches a bubble that let go of its text: it is made again.
    AssistMessageView* last = bubbles.last();
    // The scroll to the top has put the last bubble far out of sight, so it is the focus alone
    // that brings its text back, again before any events run.
    ASSERT_TRUE(last->isTextReleased());
    last->readerView()->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(last->isTextReleased());
}

// --- Placement of the parts ---------------------------------------------------------------------------

TEST(AssistWindow, SuggestionsFloatAboveTheComposer) {
    AssistWindowUiFixture f;
    f.c().showChat("llama3", false, false);
    f.window->resize(540, 600);
    f.settle();
    AssistSuggestionsView* list = f.window->suggestions();
    // Fills the list directly instead of typing, so the test is about its place and not about what
    // opens it.
    list->showSuggestions(AssistCommandSuggestions::suggestions("/", {}));
    f.settle();
    const QWidget* composer = f.window->composerArea()->composer();
    // The composer lies inside other widgets, so its corner is mapped to the window to be
    // comparable with the list's geometry.
    const QRect field(composer->mapTo(f.window, QPoint(0, 0)), composer->size());
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->geometry().left(), field.left());
    // QRect::bottom() is the last row inside the rectangle, one less than the edge. With the field
    // at 500 the list ends at 493, and 493 + 1 equals 500 - 6, a gap of six pixels.
    EXPECT_EQ(list->geometry().bottom() + 1, field.top() - 6);
    EXPECT_GE(list->width(), 320);
    EXPECT_LE(list->geometry().right(), f.window->width() - 18);
}

TEST(AssistWindow, SidebarArrangementPutsTheContentsBesideTheSidebar) {
    AssistWindowUiFixture f;
    f.c().showChat("llama3", false, false);
    f.window->resize(760, 600);
    f.settle();
    // Measured in window coordinates before the sidebar is turned on. The later check expects the
    // same margin of 18, moved right by the sidebar's width.
    const int alone = f.window->composerArea()->composer()->mapTo(f.window, QPoint(0, 0)).x();
    EXPECT_EQ(alone, 18);
    f.c().setUsesSidebar(true);
    f.settle();
    EXPECT_TRUE(f.window->sidebar()->isVisible());
    EXPECT_EQ(f.window->composerArea()->composer()->mapTo(f.window, QPoint(0, 0)).x(),
              AssistSidebarView::kWidth + 18);
    EXPECT_EQ(f.window->minimumWidth(), 570);
    EXPECT_EQ(f.window->tabbingMode(), AssistTabbingMode::automatic);
}

// The question box's hint in the window at its least width, at the usual text size and at one and a half
// times it: each of its parts is read whole (on a line of its own where the field is too narrow for all),
// and the lines stand inside the field, clear of its buttons.
TEST(AssistWindow, TheQuestionBoxHintIsReadWholeAtTheLeastWidth) {
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        // Made before the fixture, so the window is built with the scaled font, and destroyed
        // after it because locals go in reverse order.
        const ScaledApplicationFont font(scale);
        AssistWindowUiFixture f;
        f.c().showChat("llama3", false, false);
        f.window->resize(f.window->minimumWidth(), 600);
        f.settle();
        AssistComposer* composer = f.window->composerArea()->composer();
        const QLabel* hint = composer->placeholder();
        ASSERT_TRUE(hint->isVisible());
        const QStringList lines = hint->text().split(QLatin1Char('\n'));
        // Each part must be found within a single line, so a break in the middle of one fails. The
        // parts are read as UTF-8 because the first ends in a character outside ASCII.
        for (const char* part : {"Ask anything\u2026", "/ for commands", "Shift+Enter for a new line"}) {
            EXPECT_TRUE(std::ranges::any_of(
                lines, [&](const QString& line) { return line.contains(QString::fromUtf8(part)); }))
                << part << " in " << lines.join(" | ").toStdString();
        }
        const QFontMetricsF metrics(hint->font());
        // The widths are measured with the label's own font, which also catches a line that is
        // complete in the text but wider than the label that shows it.
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), hint->width()) << line.toStdString();
        EXPECT_GE(hint->height(), hint->sizeHint().height());
        // The inset grows with the text size, so the room kept free below the hint is scaled as
        // well.
        EXPECT_LE(hint->geometry().bottom(),
                  composer->height() - 1 - ui::scaled(int(AssistComposer::kVerticalInset)));
        // Buttons are mapped to the composer's coordinates before they are compared with the hint.
        // Hidden ones take no room, and the plus button is left out of the check.
        for (const QWidget* button : composer->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button != composer->plusButton()) {
                EXPECT_FALSE(
                    hint->geometry().intersects(QRect(button->mapTo(composer, QPoint(0, 0)), button->size())))
                    << button->objectName().toStdString();
            }
        }
        if (scale > 1) saveScreenshots(*f.window, "assist-window-least-width-large-text");
    }
}

TEST(AssistWindow, AnswersTakeTheAccentWhileAWindowExists) {
    // One palette serves all the comparisons, so a difference can come only from the accent.
    const QPalette palette = QApplication::palette();
    const QColor before = AnswerAccent::installed().color(AssistAccentPalette::Role::bar, palette);
    {
        // The inner block ends the fixture's life before the last check, which expects the colour
        // from before the window existed.
        AssistWindowUiFixture f;
        // The preference is changed after the window is made and is read with no events in
        // between, so the installed accent has to follow the stored value directly.
        f.defaults.setValue(AssistAccentSettings::key, "green");
        EXPECT_EQ(AnswerAccent::installed().color(AssistAccentPalette::Role::bar, palette),
                  AssistAccentPalette::color(AssistAccentPalette::Role::bar, f.defaults, palette));
        // Rules out a green that equals the earlier colour, with which the final check would pass
        // even if nothing had been put back.
        EXPECT_NE(AnswerAccent::installed().color(AssistAccentPalette::Role::bar, palette), before);
    }
    EXPECT_EQ(AnswerAccent::installed().color(AssistAccentPalette::Role::bar, palette), before);
}

}  // namespace
}  // namespace quenmar::test
