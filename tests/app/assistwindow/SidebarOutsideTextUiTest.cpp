// A tab's title and a group's name in the sidebar are the person's or the engine's words: shown as written,
// never rendered, and hovering them opens no image they name.

#include "app/assistwindow/views/AssistSidebarRows.h"
#include "app/assistwindow/views/AssistSidebarView.h"
#include "app/assistwindow/views/AssistWindowParts.h"
#include "support/FakePreferences.h"
#include "support/knowledge/LiteralTextProbe.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace sidebar_outside_text_ui_test {
namespace {

TEST(SidebarOutsideText, TitlesAndGroupNamesAreShownAsWritten) {
    LiteralTextProbe probe;
    FakePreferences defaults;
    for (const QString& text : probe.texts()) {
        SCOPED_TRACE(text.toStdString());
        AssistSidebarView sidebar(defaults);
        sidebar.resize(AssistSidebarView::kWidth, 420);
        sidebar.show();
        AssistSidebarGroupItem group;
        group.name = text;
        group.tabCount = 1;
        AssistSidebarItem tab;
        tab.title = text;
        tab.indented = true;
        sidebar.update({group, tab}, true, std::nullopt);
        QApplication::processEvents();
        // The title's and the name's tool tips, and their labels where the whole text fits.
        probe.expectLiteral(&sidebar, text, 2);
        ASSERT_EQ(sidebar.rows().size(), 1);
        for (QWidget* label :
             QList<QWidget*>{sidebar.rows().front()->titleLabel(),
                             static_cast<AssistSidebarGroupRow*>(sidebar.arranged().front())->nameLabel()}) {
            QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(label, &hover);
            EXPECT_TRUE(QToolTip::isVisible());
            QToolTip::hideText();
        }
    }
    probe.expectFifoUntouched();
}

}  // namespace
}  // namespace sidebar_outside_text_ui_test
}  // namespace quenmar::test
