// The rewrite panel offscreen, driven by its controller: texts, enabled actions, heights, placement by the
// pointer, the keys, the notice with Copy and Show, use by keyboard and screen reader alone, outside text
// kept as text, and pictures with a selection, without one, in error, in the notice and with a button
// focused.

#include "app/shell/views/PanelActionButton.h"
#include "app/shell/views/RewritePanel.h"
#include "app/ui/ColorRoles.h"
#include "support/GTestQtPrinters.h"
#include "support/knowledge/LiteralTextProbe.h"
#include "support/knowledge/UnnamedControls.h"
#include "support/widgets/WidgetTesting.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>

namespace quenmar::test {
namespace {

const QString kModel = QStringLiteral("gemma3 on localhost");
const QString kNotice = QStringLiteral(
    "The rewrite was pasted, but this application did not answer when its text was read back. Look at your "
    "document: Copy puts the rewrite on the clipboard, Show opens it.");

// The object names of the action buttons at these positions.
QStringList actionButtons(const QList<int>& positions) {
    QStringList names;
    for (int position : positions) names << QStringLiteral("action%1").arg(position);
    return names;
}

class RewritePanelUi : public ::testing::Test {
protected:
    RewritePanelUi() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        auto view = std::make_unique<RewritePanel>();
        panel = view.get();
        controller = std::make_unique<RewritePanelController>(std::move(view));
    }

    void show(const PanelContext& context) {
        controller->show(context, [this](PanelAction action) { chosen << action; });
        QApplication::processEvents();
    }

    // The notice for a rewrite that could not be checked; its Copy and Show are recorded in `offered`.
    void notice(const QString& message = kNotice) {
        controller->showUnverified(
            message, [this] { offered << "copy"; }, [this] { offered << "show"; });
        QApplication::processEvents();
    }

    QString text(const char* name) { return child<QLabel>(panel, name)->text(); }
    bool enabled(int position) {
        return child<PanelActionButton>(panel, QStringLiteral("action%1").arg(position))->isEnabled();
    }
    // The name of the button holding the panel's focus, or empty.
    QString focused() const {
        auto* button = qobject_cast<QAbstractButton*>(panel->focusWidget());
        return button ? button->objectName() : QString();
    }
    // Types a key where the panel's focus is, as the window system delivers it.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* at = panel->focusWidget();
        QTest::keyClick(at ? at : panel, key, modifiers);
    }
    // The buttons a key stops on, from the focus the panel opens with, until one comes round again.
    QStringList walk(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QStringList stops;
        for (int step = 0; step < 2 * 13; ++step) {
            type(key, modifiers);
            if (stops.contains(focused())) break;
            stops << focused();
        }
        return stops;
    }

    std::unique_ptr<RewritePanelController> controller;
    RewritePanel* panel = nullptr;
    QList<PanelAction> chosen;
    QStringList offered;
};

TEST_F(RewritePanelUi, PreviewCountAndFooter) {
    const QString fiftyEight = QString(29, 'a') + " " + QString(28, 'b');
    show(PanelContext::forSelection(fiftyEight, false, kModel));
    // The line is the whole preview; the label cuts it to its one line.
    EXPECT_EQ(controller->content().previewLine, "“" + fiftyEight + "”");
    EXPECT_EQ(child<QLabel>(panel, "selectionPreview")->toolTip(), "“" + fiftyEight + "”");
    EXPECT_TRUE(text("selectionPreview").startsWith("“aaaa"));
    EXPECT_EQ(text("selectionCount"), QString("58 characters selected"));
    EXPECT_EQ(text("footer"), kModel);
    EXPECT_EQ(text("shortcutHint"), QString("Ctrl+1–9, Ctrl+0, Ctrl+T"));

    // 59 after collapsing: 58 kept, trimmed, and an ellipsis.
    show(PanelContext::forSelection(QString(57, 'a') + "\n\t  b", false, kModel));
    EXPECT_EQ(controller->content().previewLine, "“" + QString(57, 'a') + "…”");

    show(PanelContext::forSelection("x", true, kModel));
    EXPECT_EQ(text("selectionCount"), QString("1 character selected"));
    EXPECT_EQ(text("footer"), kModel + "\n⚠ Clipboard fallback active · restored after paste");
    show(PanelContext::forSelection(QString(1234, 'z'), false, kModel));
    EXPECT_EQ(text("selectionCount"), QString("1,234 characters selected"));

    // Only blanks: nothing to preview although a selection was captured.
    show(PanelContext::forSelection(" \t\n ", false, kModel));
    EXPECT_EQ(text("selectionPreview"), QString("No text selected"));
    EXPECT_TRUE(enabled(0));
}

TEST_F(RewritePanelUi, WithoutASelectionOnlyExplainIsEnabled) {
    show(PanelContext::withoutSelection(kModel));
    for (int position = 0; position < 11; ++position) EXPECT_EQ(enabled(position), position == 8) << position;
    EXPECT_EQ(text("footer"), kModel + "\nNo text selected · only Explain / Ask is available");
    QTest::keyClick(panel, Qt::Key_1, Qt::ControlModifier);  // a disabled action's key says why (below)
    QTest::keyClick(panel, Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(chosen, QList<PanelAction>{PanelAction::assist(AssistTask::explain)});
}

// An action key always answers: the action acts, or the message line says why it cannot, never nothing.
// The reason comes once however often the key is pressed; an error or a notice keeps its own message above
// it, and Explain / Ask still acts without a selection.
TEST_F(RewritePanelUi, AnActionKeyActsOrSaysWhyItCannot) {
    const QString noSelection =
        "No text is selected, so only Explain / Ask can act. Select text and press the hot key again.";
    const QString noCopy =
        "Nothing was copied from this program, so only Explain / Ask can act. Select the "
        "text again and press the hot key.";
    const QString readAgain =
        "The actions need your selection read again: select the text and press the hot key.";
    const QString failed = "The engine stopped.";
    const QString unreadable = "Could not tell which program is in front.";
    const QString noKeys = "This terminal would take Ctrl+C as an interrupt.";
    const struct {
        const char* name;
        std::function<void()> enter;
        bool acts;
        QString says;
        PresentationState state;
    } cases[] = {
        {"a selection read through the clipboard",
         [&] { show(PanelContext::forSelection("Teh draft", true, kModel)); }, true, "",
         PresentationState::actions},
        {"no selection", [&] { show(PanelContext::withoutSelection(kModel)); }, false, noSelection,
         PresentationState::actions},
        {"no copy", [&] { show(PanelContext::withoutSelection(kModel, true)); }, false, noCopy,
         PresentationState::actions},
        {"a capture error", [&] { controller->showCaptureError(unreadable, kModel); }, false,
         unreadable + "\n\n" + readAgain, PresentationState::error},
        {"a capture error no new read mends", [&] { controller->showCaptureError(noKeys, kModel, false); },
         false, noKeys + "\n\nNo selection was read, so the actions have nothing to act on.",
         PresentationState::error},
        {"a rewrite's error", [&] { controller->showError(failed); }, false, failed + "\n\n" + readAgain,
         PresentationState::error},
        {"a notice", [&] { notice(); }, false, kNotice + "\n\n" + readAgain, PresentationState::notice},
    };
    auto* status = child<QPlainTextEdit>(panel, "status");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.enter();
        QApplication::processEvents();
        const int heightBefore = panel->height();
        chosen.clear();
        for (int press = 0; press < 2; ++press) QTest::keyClick(panel, Qt::Key_1, Qt::ControlModifier);
        EXPECT_EQ(chosen.size(), c.acts ? 2 : 0);
        EXPECT_EQ(status->toPlainText(), c.says);
        EXPECT_EQ(status->isVisibleTo(panel), !c.says.isEmpty());
        EXPECT_EQ(controller->presentationState(), c.state);
        if (c.state == PresentationState::actions && !c.acts) {
            EXPECT_GT(panel->height(), heightBefore);  // the message line opens under the actions
            QTest::keyClick(panel, Qt::Key_9, Qt::ControlModifier);
            EXPECT_EQ(chosen, QList<PanelAction>{PanelAction::assist(AssistTask::explain)});
        }
        controller->dismiss();
    }
}

// A capture that failed after one that read a selection: nothing of that read stays beside the message, and
// no action is offered (none would do anything); Escape still closes the panel.
TEST_F(RewritePanelUi, ACaptureErrorShowsNothingOfAnEarlierRead) {
    show(PanelContext::forSelection("Teh draft is basicly fine.", true, kModel));
    controller->dismiss();
    controller->showCaptureError("Could not tell which program is in front.", kModel);
    QApplication::processEvents();
    EXPECT_EQ(controller->presentationState(), PresentationState::error);
    EXPECT_EQ(text("selectionPreview"), QString("No selection was read"));
    EXPECT_EQ(text("selectionCount"), QString());
    EXPECT_EQ(text("footer"), kModel);
    EXPECT_EQ(child<QPlainTextEdit>(panel, "status")->toPlainText(),
              QString("Could not tell which program is in front."));
    for (int position = 0; position < 11; ++position) EXPECT_FALSE(enabled(position)) << position;
    QTest::keyClick(panel, Qt::Key_1, Qt::ControlModifier);
    child<PanelActionButton>(panel, "action0")->click();
    EXPECT_TRUE(chosen.isEmpty());
    type(Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(controller->presentationState(), PresentationState::hidden);
}

TEST_F(RewritePanelUi, HeightsGrowWithTheFooterTheErrorAndTheNotice) {
    show(PanelContext::forSelection("one two", false, kModel));
    const int actions = panel->height();
    EXPECT_GE(actions, 260);
    show(PanelContext::withoutSelection(kModel));
    const int twoLines = panel->height();
    EXPECT_GE(twoLines, 278);
    EXPECT_GT(twoLines, actions);
    controller->showError("  The engine stopped.\n");
    EXPECT_GE(panel->height(), 368);
    EXPECT_EQ(panel->height() - twoLines, 108 + 10);  // the status area and its spacing
    auto* status = child<QPlainTextEdit>(panel, "status");
    EXPECT_EQ(status->toPlainText(), QString("The engine stopped."));
    EXPECT_EQ(status->toolTip(), QString("  The engine stopped.\n"));
    // Every button is enabled but does nothing until the next show.
    for (int position = 0; position < 11; ++position) EXPECT_TRUE(enabled(position));
    child<PanelActionButton>(panel, "action0")->click();
    EXPECT_TRUE(chosen.isEmpty());
    // The notice's buttons under the same status area, a row's height and spacing lower.
    const int error = panel->height();
    notice();
    EXPECT_EQ(panel->height() - error, 31 + 5);
    // The size the notice asks for, or more where the fonts measure wider than the panel was drawn for.
    EXPECT_GE(panel->width(), 306);
    EXPECT_GE(panel->height(), 404);
    // Every widget of the panel is inside it.
    for (QWidget* widget : panel->findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        const QRect inPanel(widget->mapTo(panel, QPoint()), widget->size());
        EXPECT_TRUE(panel->rect().contains(inPanel)) << widget->objectName().toStdString();
    }
}

TEST_F(RewritePanelUi, TheNoticeOffersCopyAndShowUnderItsMessage) {
    auto* status = child<QPlainTextEdit>(panel, "status");
    auto* copy = child<QAbstractButton>(panel, "copyRewrite");
    auto* showRewrite = child<QAbstractButton>(panel, "showRewrite");
    const ui::ColorRoles colors(panel->palette());
    const auto error = [this] { controller->showError("  The engine stopped.\n"); };
    const auto offer = [this] { notice(QStringLiteral("  ") + kNotice + QStringLiteral("\n")); };
    const auto actions = [this] { show(PanelContext::forSelection("one two", false, kModel)); };
    // The message's colour and the buttons, state after state as the delegate may show them.
    const struct {
        const char* name;
        std::function<void()> enter;
        QColor message;
        bool buttons;
    } states[] = {
        {"error", error, colors.red(), false},
        {"notice after an error", offer, colors.color(ui::ColorRole::secondaryLabel), true},
        {"actions after the notice", actions, colors.color(ui::ColorRole::secondaryLabel), false},
        {"notice after the actions", offer, colors.color(ui::ColorRole::secondaryLabel), true},
        {"error after the notice", error, colors.red(), false},
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.name);
        s.enter();
        EXPECT_EQ(status->palette().color(QPalette::Text), s.message);
        EXPECT_EQ(copy->isVisible(), s.buttons);
        EXPECT_EQ(showRewrite->isVisible(), s.buttons);
    }

    // Copy keeps the panel open, the actions do nothing, Show closes the panel and opens the rewrite.
    notice();
    EXPECT_EQ(status->toPlainText(), kNotice);
    EXPECT_EQ(copy->text(), QString("Copy"));
    EXPECT_EQ(showRewrite->text(), QString("Show"));
    QTest::mouseClick(copy, Qt::LeftButton);
    QTest::mouseClick(child<PanelActionButton>(panel, "action0"), Qt::LeftButton);
    QTest::keyClick(panel, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(offered, QStringList{"copy"});
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(panel->isVisible());
    QTest::mouseClick(showRewrite, Qt::LeftButton);
    EXPECT_EQ(offered, (QStringList{"copy", "show"}));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(controller->presentationState(), PresentationState::hidden);
}

TEST_F(RewritePanelUi, PlacedByThePointerInsideTheScreen) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* name;
        QPoint pointer;
        QPoint expected;
    } cases[] = {
        {"open space", available.topLeft() + QPoint(100, 100), available.topLeft() + QPoint(112, 112)},
        {"bottom right corner", available.bottomRight(), QPoint()},
        {"top left corner", available.topLeft(), available.topLeft() + QPoint(12, 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QCursor::setPos(c.pointer);
        show(PanelContext::forSelection("one", false, kModel));
        const QRect frame(panel->pos(), panel->size());
        EXPECT_TRUE(available.contains(frame));
        if (!c.expected.isNull()) {
            EXPECT_EQ(panel->pos(), c.expected);
        }
        controller->dismiss();
    }
    // The rule: right and top edges win when the panel does not fit.
    EXPECT_EQ(panelOrigin({50, 50}, {306, 400}, QRect(0, 0, 200, 300)), QPoint(-106, 0));
    EXPECT_EQ(panelOrigin({190, 290}, {100, 100}, QRect(0, 0, 200, 300)), QPoint(100, 200));
    // Its height: a short screen takes the room the content does not need, never what it needs.
    EXPECT_EQ(panelHeight(544, 480, 533), 533);
    EXPECT_EQ(panelHeight(544, 540, 533), 540);
    EXPECT_EQ(panelHeight(400, 450, 800), 450);
    EXPECT_EQ(panelHeight(500, 450, 800), 500);
}

TEST_F(RewritePanelUi, EscapeDismissesAndOtherKeysPassOn) {
    controller->showError("Failed.");
    ASSERT_TRUE(panel->isVisible());
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(panel, &other);
    EXPECT_FALSE(other.isAccepted());
    EXPECT_TRUE(panel->isVisible());
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(controller->presentationState(), PresentationState::hidden);
}

TEST_F(RewritePanelUi, ShortcutsChooseTheirActions) {
    show(PanelContext::forSelection("one two", false, kModel));
    QTest::keyClick(panel, Qt::Key_1, Qt::ControlModifier);
    QTest::keyClick(panel, Qt::Key_0, Qt::ControlModifier);
    QTest::keyClick(panel, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(chosen, (QList<PanelAction>{PanelAction::rewrite(RewriteMode::grammar),
                                          PanelAction::assist(AssistTask::draftReply),
                                          PanelAction::assist(AssistTask::translate)}));
}

TEST_F(RewritePanelUi, TabAndShiftTabWalkTheEnabledButtonsInReadingOrder) {
    // Two to a row, section after section; in the notice, Copy and Show under them.
    const QStringList reading = actionButtons({0, 1, 2, 3, 4, 6, 7, 5, 8, 9, 10});
    const QStringList inNotice = reading + QStringList{"copyRewrite", "showRewrite"};
    const auto reversed = [](QStringList names) {
        std::reverse(names.begin(), names.end());
        return names;
    };
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QStringList withSelection;
        QStringList inNotice;
    } walks[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier, reading, inNotice},
        {"Shift+Tab", Qt::Key_Tab, Qt::ShiftModifier, reversed(reading), reversed(inNotice)},
        {"Backtab", Qt::Key_Backtab, Qt::ShiftModifier, reversed(reading), reversed(inNotice)},
    };
    for (const auto& w : walks) {
        SCOPED_TRACE(w.name);
        show(PanelContext::forSelection("one two", false, kModel));
        EXPECT_EQ(focused(), QString());  // the panel opens with no button chosen for the person
        EXPECT_EQ(walk(w.key, w.modifiers), w.withSelection);
        // Without a selection, only the one enabled button takes the focus.
        show(PanelContext::withoutSelection(kModel));
        EXPECT_EQ(walk(w.key, w.modifiers), actionButtons({8}));
        notice();
        EXPECT_EQ(focused(), QString());
        EXPECT_EQ(walk(w.key, w.modifiers), w.inNotice);
        // Shown for a capture again, the panel has no Copy or Show to stop on.
        show(PanelContext::forSelection("one two", false, kModel));
        EXPECT_EQ(walk(w.key, w.modifiers), w.withSelection);
    }
}

TEST_F(RewritePanelUi, SpaceAndReturnPressTheFocusedButtonAndEscapeCloses) {
    const struct {
        const char* name;
        bool notice;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int tabs;
        QList<PanelAction> chosen;
        QStringList offered;
    } presses[] = {
        {"Space", false, Qt::Key_Space, Qt::NoModifier, 1, {PanelAction::rewrite(RewriteMode::grammar)}, {}},
        {"Return",
         false,
         Qt::Key_Return,
         Qt::NoModifier,
         2,
         {PanelAction::rewrite(RewriteMode::professional)},
         {}},
        {"Enter",
         false,
         Qt::Key_Enter,
         Qt::KeypadModifier,
         11,
         {PanelAction::assist(AssistTask::translate)},
         {}},
        {"Return on the panel itself", false, Qt::Key_Return, Qt::NoModifier, 0, {}, {}},
        {"Space on Copy", true, Qt::Key_Space, Qt::NoModifier, 12, {}, {"copy"}},
        {"Return on Copy", true, Qt::Key_Return, Qt::NoModifier, 12, {}, {"copy"}},
        {"Space on Show", true, Qt::Key_Space, Qt::NoModifier, 13, {}, {"show"}},
        {"Enter on Show", true, Qt::Key_Enter, Qt::KeypadModifier, 13, {}, {"show"}},
        // The notice's action buttons take the focus and the key but do nothing.
        {"Return on an action in the notice", true, Qt::Key_Return, Qt::NoModifier, 1, {}, {}},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.name);
        chosen.clear();
        offered.clear();
        if (p.notice)
            notice();
        else
            show(PanelContext::forSelection("one two", false, kModel));
        for (int tab = 0; tab < p.tabs; ++tab) type(Qt::Key_Tab);
        type(p.key, p.modifiers);
        EXPECT_EQ(chosen, p.chosen);
        EXPECT_EQ(offered, p.offered);
    }

    // The shortcuts still work from a focused button, and Escape there closes the panel.
    chosen.clear();
    bool escaped = false;
    controller->onEscaped = [&escaped] { escaped = true; };
    show(PanelContext::forSelection("one two", false, kModel));
    type(Qt::Key_Tab);
    type(Qt::Key_Tab);
    ASSERT_EQ(focused(), QString("action1"));
    type(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(chosen, QList<PanelAction>{PanelAction::assist(AssistTask::translate)});
    type(Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(controller->presentationState(), PresentationState::hidden);
    EXPECT_TRUE(escaped);
}

TEST_F(RewritePanelUi, AScreenReaderHearsTheWindowEveryButtonAndTheError) {
    show(PanelContext::forSelection("one two", false, kModel));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(panel);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QString("Selection actions"));

    EXPECT_EQ(unnamedControls(panel), QStringList());
    const QList<PanelActionButton*> buttons = panel->findChildren<PanelActionButton*>();
    EXPECT_EQ(buttons.size(), 11);
    for (PanelActionButton* button : buttons) {
        const PanelAction action = *PanelAction::at(button->objectName().mid(6).toInt());
        SCOPED_TRACE(action.title().toStdString());
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(button);
        EXPECT_EQ(reader->role(), QAccessible::Button);
        EXPECT_EQ(reader->text(QAccessible::Name), action.title());
        EXPECT_EQ(reader->text(QAccessible::Description), action.detail());
        EXPECT_TRUE(reader->state().focusable);
        ASSERT_NE(reader->actionInterface(), nullptr);
        EXPECT_TRUE(
            reader->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }

    // The error is the status area's name, so a reader says it as it appears.
    controller->showError("  The engine stopped.\n");
    auto* status = child<QPlainTextEdit>(panel, "status");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(status)->text(QAccessible::Name),
              QString("The engine stopped."));

    // So is the notice, and its buttons say what they do.
    notice();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(status)->text(QAccessible::Name), kNotice);
    EXPECT_EQ(unnamedControls(panel), QStringList());
    const struct {
        const char* name;
        QString title;
        QString detail;
    } offers[] = {
        {"copyRewrite", "Copy", "Put the rewrite on the clipboard"},
        {"showRewrite", "Show", "Open the rewrite in the Assist window"},
    };
    for (const auto& o : offers) {
        SCOPED_TRACE(o.name);
        auto* button = child<QAbstractButton>(panel, o.name);
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(button);
        EXPECT_EQ(reader->role(), QAccessible::Button);
        EXPECT_EQ(reader->text(QAccessible::Name), o.title);
        EXPECT_EQ(reader->text(QAccessible::Description), o.detail);
        EXPECT_TRUE(reader->state().focusable);
        EXPECT_EQ(button->toolTip(), o.title + ": " + o.detail);
        ASSERT_NE(reader->actionInterface(), nullptr);
        EXPECT_TRUE(
            reader->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
}

TEST_F(RewritePanelUi, OutsideTextInThePreviewAndTheErrorStaysText) {
    LiteralTextProbe probe;
    QStringList texts = probe.texts();
    // An entity a rich text engine would turn into the character, and a whole page.
    texts << QStringLiteral("&lt;i&gt;kept&lt;/i&gt; as typed")
          << QStringLiteral("<!DOCTYPE html><p>a page</p>");
    const auto hover = [](QWidget* widget) {
        QHelpEvent event(QEvent::ToolTip, QPoint(4, 4), widget->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(widget, &event);
        EXPECT_TRUE(QToolTip::isVisible()) << qPrintable(widget->objectName());
        QToolTip::hideText();
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_LE(text.size(), 56);  // whole in the preview line
        show(PanelContext::forSelection(text, false, kModel));
        hover(child<QLabel>(panel, "selectionPreview"));
        probe.expectLiteral(panel, text, 1);
        // The error line and its tool tip (the message as given).
        controller->showError(QStringLiteral("  ") + text + QStringLiteral("\n"));
        hover(child<QPlainTextEdit>(panel, "status"));
        probe.expectLiteral(panel, text, 3);
    }
    probe.expectFifoUntouched();
}

TEST_F(RewritePanelUi, Screenshots) {
    QCursor::setPos(200, 150);
    show(PanelContext::forSelection(
        "Hi team — teh deploy of the billing service is scheduled for thursday, please review the runbook.",
        false, kModel));
    saveScreenshots(*panel, "rewrite-panel");
    show(PanelContext::withoutSelection(kModel));
    saveScreenshots(*panel, "rewrite-panel-no-selection");
    controller->showError("Could not register Super+Shift+R (OSStatus -9878). Choose another shortcut.");
    saveScreenshots(*panel, "rewrite-panel-error");
    controller->showCaptureError("Could not tell which program is in front.", kModel);
    saveScreenshots(*panel, "rewrite-panel-capture-error");
    // The focus ring on the second button, reached by keyboard.
    show(PanelContext::forSelection("Please review the runbook before Thursday.", false, kModel));
    type(Qt::Key_Tab);
    type(Qt::Key_Tab);
    ASSERT_EQ(focused(), QString("action1"));
    saveScreenshots(*panel, "rewrite-panel-focused");
    // A rewrite of that selection pasted but not checked: the panel shows it again with the notice.
    notice();
    saveScreenshots(*panel, "rewrite-panel-notice");
}

}  // namespace
}  // namespace quenmar::test
