// The rewrite panel offscreen, driven by its controller: texts, enabled actions, heights, placement by the
// pointer, the keys, use by keyboard and screen reader alone, outside text kept as text, and pictures with
// a selection, without one, in error and with a button focused.

#include "app/shell/views/PanelActionButton.h"
#include "app/shell/views/RewritePanel.h"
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

namespace quenmar::test {
namespace {

const QString kModel = QStringLiteral("gemma3 on localhost");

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

    QString text(const char* name) { return child<QLabel>(panel, name)->text(); }
    bool enabled(int position) {
        return child<PanelActionButton>(panel, QStringLiteral("action%1").arg(position))->isEnabled();
    }
    // The position of the button holding the panel's focus, or -1.
    int focused() const {
        auto* button = qobject_cast<PanelActionButton*>(panel->focusWidget());
        return button ? button->objectName().mid(6).toInt() : -1;
    }
    // Types a key where the panel's focus is, as the window system delivers it.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* at = panel->focusWidget();
        QTest::keyClick(at ? at : panel, key, modifiers);
    }
    // The buttons a key stops on, from the focus the panel opens with, until one comes round again.
    QList<int> walk(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QList<int> stops;
        for (int step = 0; step < 2 * 11; ++step) {
            type(key, modifiers);
            if (stops.contains(focused())) break;
            stops << focused();
        }
        return stops;
    }

    std::unique_ptr<RewritePanelController> controller;
    RewritePanel* panel = nullptr;
    QList<PanelAction> chosen;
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
    QTest::keyClick(panel, Qt::Key_1, Qt::ControlModifier);  // a disabled action's shortcut does nothing
    QTest::keyClick(panel, Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(chosen, QList<PanelAction>{PanelAction::assist(AssistTask::explain)});
}

TEST_F(RewritePanelUi, HeightsGrowWithTheFooterAndTheError) {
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
    // Every widget of the panel is inside it.
    for (QWidget* widget : panel->findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        const QRect inPanel(widget->mapTo(panel, QPoint()), widget->size());
        EXPECT_TRUE(panel->rect().contains(inPanel)) << widget->objectName().toStdString();
    }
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
    // Two to a row, section after section.
    const QList<int> reading{0, 1, 2, 3, 4, 6, 7, 5, 8, 9, 10};
    QList<int> backwards = reading;
    std::reverse(backwards.begin(), backwards.end());
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QList<int> withSelection;
    } walks[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier, reading},
        {"Shift+Tab", Qt::Key_Tab, Qt::ShiftModifier, backwards},
        {"Backtab", Qt::Key_Backtab, Qt::ShiftModifier, backwards},
    };
    for (const auto& w : walks) {
        SCOPED_TRACE(w.name);
        show(PanelContext::forSelection("one two", false, kModel));
        EXPECT_EQ(focused(), -1);  // the panel opens with no button chosen for the person
        EXPECT_EQ(walk(w.key, w.modifiers), w.withSelection);
        // Without a selection, only the one enabled button takes the focus.
        show(PanelContext::withoutSelection(kModel));
        EXPECT_EQ(walk(w.key, w.modifiers), QList<int>{8});
    }
}

TEST_F(RewritePanelUi, SpaceAndReturnPressTheFocusedButtonAndEscapeCloses) {
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int tabs;
        QList<PanelAction> chosen;
    } presses[] = {
        {"Space", Qt::Key_Space, Qt::NoModifier, 1, {PanelAction::rewrite(RewriteMode::grammar)}},
        {"Return", Qt::Key_Return, Qt::NoModifier, 2, {PanelAction::rewrite(RewriteMode::professional)}},
        {"Enter", Qt::Key_Enter, Qt::KeypadModifier, 11, {PanelAction::assist(AssistTask::translate)}},
        {"Return on the panel itself", Qt::Key_Return, Qt::NoModifier, 0, {}},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.name);
        chosen.clear();
        show(PanelContext::forSelection("one two", false, kModel));
        for (int tab = 0; tab < p.tabs; ++tab) type(Qt::Key_Tab);
        type(p.key, p.modifiers);
        EXPECT_EQ(chosen, p.chosen);
    }

    // The shortcuts still work from a focused button, and Escape there closes the panel.
    chosen.clear();
    bool escaped = false;
    controller->onEscaped = [&escaped] { escaped = true; };
    show(PanelContext::forSelection("one two", false, kModel));
    type(Qt::Key_Tab);
    type(Qt::Key_Tab);
    ASSERT_EQ(focused(), 1);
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
    // The focus ring on the second button, reached by keyboard.
    show(PanelContext::forSelection("Please review the runbook before Thursday.", false, kModel));
    type(Qt::Key_Tab);
    type(Qt::Key_Tab);
    ASSERT_EQ(focused(), 1);
    saveScreenshots(*panel, "rewrite-panel-focused");
}

}  // namespace
}  // namespace quenmar::test
