// Placement of a real Assist window on the X11 display: it opens at the right edge of the screen, and a
// change of the screens pulls it back inside.

#include "FakeAssistOwner.h"

#include "app/assistwindow/views/AssistWindow.h"
#include "app/ui/views/MenuWindowPresenter.h"
#include "support/FakePreferences.h"
#include "support/ui/FakeDialogs.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

TEST(AssistWindowPlacementDesktop, OpensAtTheRightEdgeAndIsKeptOnScreen) {
    MenuWindowPresenter::reset();
    FakePreferences defaults;
    FakeDialogs dialogs;
    // The desktop's own screens and pointer.
    auto controller = AssistWindow::makeController({defaults, dialogs});
    FakeAssistOwner owner(*controller);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QCursor::setPos(screen->geometry().center());
    const QRect visible = screen->availableGeometry();

    controller->showChat("llama3", false, false);
    auto& window = static_cast<AssistWindow&>(controller->window());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect expected(visible.right() + 1 - 16 - 512, visible.top() + 56, 512, 688);
    ASSERT_EQ(visible.size(), QSize(1280, 800)) << "the headless screen";
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry() == expected; }, 2000));
    EXPECT_EQ(window.frameGeometry(), expected);

    // Moved partly off the screen, then the screens change: back inside, the size kept.
    window.move(visible.right() - 100, visible.top() + 40);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window.frameGeometry().left() == visible.right() - 100; }, 2000));
    controller->screenParametersChanged();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry().right() == visible.right(); }, 2000));
    EXPECT_EQ(window.frameGeometry().size(), expected.size());

    window.hide();
    MenuWindowPresenter::reset();
}

}  // namespace
}  // namespace quenmar::test
