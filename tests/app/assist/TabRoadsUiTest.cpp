// Tabs of real Assist windows in the real tab host, closed by every road a person takes: Escape and Ctrl+W
// in the question box, the tab's close button, the sidebar's, the window's close button (which hides the
// tabs) and Tabs in Ask turned off. Keys come through the windows, as a person's do. After each close no
// window points at a field of a tab that is gone, and the window left takes the next keys and an accent
// change; under the sanitizers a window that reads a closed tab ends the test.

#include "AssistFixture.h"

#include "app/assistwindow/views/AssistComposer.h"
#include "app/assistwindow/views/AssistComposerArea.h"
#include "app/assistwindow/views/AssistSidebarRows.h"
#include "app/assistwindow/views/AssistSidebarView.h"
#include "app/assistwindow/views/AssistWindow.h"
#include "app/assistwindow/views/AssistWindowTabHost.h"
#include "app/ui/views/MenuWindowPresenter.h"
#include "support/widgets/WidgetTesting.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

namespace quenmar::testing {
namespace {

class TabRoads : public AssistFixture {
protected:
    TabRoads() {
        MenuWindowPresenter::reset();
        tabs = true;
        conversations->tabHost = &tabHost;
        conversations->sidebarLayout = [this] { return side; };
        conversations->makeController = [this]() -> std::shared_ptr<AssistWindowController> {
            return AssistWindow::makeController({defaults, dialogs});
        };
        // Every window a real one: the fixture's first conversation has a recording window.
        conversations->all.clear();
        conversations->makeConversation();
    }
    ~TabRoads() override {
        for (const auto& open : conversations->open()) open->controller().closeOrCancel();
        settle();
        conversations->tabHost = nullptr;
        MenuWindowPresenter::reset();
    }

    std::shared_ptr<AssistConversation> openChat(bool newTab) {
        if (newTab) {
            controller->openNewAssistTab();
        } else {
            controller->startAskSession(false, false);
        }
        settle();
        return conversations->active();
    }
    static AssistWindow& widgetOf(const AssistConversation& conversation) {
        return dynamic_cast<AssistWindow&>(conversation.controller().window());
    }
    QWidget* topOf(const AssistConversation& conversation) {
        return qobject_cast<QWidget*>(tabHost.windowOf(&widgetOf(conversation)));
    }
    static QPlainTextEdit* questionBox(const AssistConversation& conversation) {
        return widgetOf(conversation).composerArea()->composer()->textEdit();
    }
    // A window that remembers a focus widget no longer alive.
    static QStringList windowsPointingAtGoneWidgets() {
        const QWidgetList alive = QApplication::allWidgets();
        QStringList pointing;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (QWidget* focus = window->focusWidget(); focus && !alive.contains(focus))
                pointing << window->objectName();
        }
        return pointing;
    }

    bool side = false;
    AssistWindowTabHost tabHost;
};

TEST_F(TabRoads, EveryRoadClosesATabAndTheWindowLeftTakesKeys) {
    struct Road {
        const char* name;
        bool sideLayout;
        std::function<void(QWidget* window, const AssistConversation& closing)> close;
        bool closes;  // the tab closes (else it is hidden with the others)
    };
    const auto key = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return [key, modifiers](QWidget* window, const AssistConversation&) {
            QTest::keyClick(window->windowHandle(), Qt::Key(key), modifiers);
        };
    };
    const Road roads[] = {
        {"Escape", false, key(Qt::Key_Escape), true},
        {"Ctrl+W", false, key(Qt::Key_W, Qt::ControlModifier), true},
        {"the tab's close button", false,
         [](QWidget* window, const AssistConversation&) {
             QTabBar* bar = test::child<QTabBar>(window, QStringLiteral("tabBar"));
             QTest::mouseClick(bar->tabButton(bar->count() - 1, QTabBar::RightSide), Qt::LeftButton);
         },
         true},
        {"the sidebar's close button", true,
         [](QWidget*, const AssistConversation& closing) {
             const auto rows = widgetOf(closing).sidebar()->rows();
             ASSERT_FALSE(rows.isEmpty());
             QTest::mouseClick(rows.last()->closeButton(), Qt::LeftButton);
         },
         true},
        {"the window's close button", false,
         [](QWidget* window, const AssistConversation&) { window->close(); }, false},
        {"Tabs in Ask turned off", false,
         [this](QWidget*, const AssistConversation&) {
             // The tab in front stays as a window of its own: the other closes.
             conversations->show(conversations->open().front());
             tabs = false;
             conversations->settingsChanged();
         },
         true},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        tabs = true;
        side = road.sideLayout;
        const auto first = openChat(false);
        ASSERT_TRUE(first);
        std::weak_ptr<AssistConversation> closing = openChat(true);
        ASSERT_NE(closing.lock(), first);
        QWidget* window = topOf(*closing.lock());
        window->activateWindow();
        questionBox(*closing.lock())->setFocus();
        settle();
        ASSERT_EQ(QApplication::focusWidget(), questionBox(*closing.lock()));

        road.close(window, *closing.lock());
        settle();
        EXPECT_EQ(closing.expired(), road.closes) << "the tab did not go";
        EXPECT_EQ(windowsPointingAtGoneWidgets(), QStringList{});

        // The window left takes keys and an accent change.
        if (!first->isOpen || conversations->windowHidden) controller->startAskSession(false, false);
        settle();
        QWidget* left = topOf(*first);
        left->activateWindow();
        settle();
        QTest::keyClick(left->windowHandle(), Qt::Key_A);
        defaults.setValue(QStringLiteral("assistAccentColour"), QStringLiteral("purple"));
        settle();
        defaults.setValue(QStringLiteral("assistAccentColour"), QStringLiteral("blue"));
        settle();

        for (const auto& open : conversations->open()) open->controller().closeOrCancel();
        settle();
        tabs = true;
        side = false;
        conversations->settingsChanged();
    }
}

// The keyboard stays in the question box of the tab in front, by keys alone: a new tab takes it, the tab
// left takes it back when that one closes, and Ctrl+Tab hands it from box to box, each tab keeping its own
// (a tab put behind another once moved it on to its own next control, the Send button, then a chip).
TEST_F(TabRoads, TheKeyboardStaysInTheQuestionBoxOfTheTabInFront) {
    const auto first = openChat(false);
    QWidget* window = topOf(*first);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_EQ(QApplication::focusWidget(), questionBox(*first));
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const auto added = openChat(true);
        EXPECT_EQ(QApplication::focusWidget(), questionBox(*added)) << "the new tab";
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        settle();
        ASSERT_EQ(conversations->open().size(), 1u);
        EXPECT_EQ(QApplication::focusWidget(), questionBox(*first)) << "the tab left";
    }
    const auto second = openChat(true);
    for (const auto& front : {first, second, first, second}) {
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
        settle();
        EXPECT_EQ(QApplication::focusWidget(), questionBox(*front))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : "none");
    }
    QTest::keyClick(window->windowHandle(), Qt::Key_W);
    EXPECT_EQ(questionBox(*second)->toPlainText(), "w");
}

}  // namespace
}  // namespace quenmar::testing
