// The knowledge website sheet at one and a half times the default font on the 1280×800 test screen, where it
// is taller than the screen: the window takes what the screen leaves and its content scrolls, nothing cut;
// the answer to a press (Preview without an address) comes wholly into sight, and Close is in sight from the
// start, however the content scrolls. Its pictures are written as
// knowledge-website-sheet-large-light.png and -dark.png.

#include "app/knowledge/views/KnowledgeSheetWindow.h"
#include "app/knowledge/views/KnowledgeWebsiteSheet.h"
#include "app/knowledge/views/KnowledgeWebsiteSheetView.h"
#include "app/ui/views/TonedLabel.h"
#include "support/FakeExtensionRuns.h"
#include "support/ui/FakeDialogs.h"
#include "support/widgets/WidgetTesting.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace knowledge_sheet_large_font_ui_test {
namespace {

void settle() {
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

TEST(KnowledgeSheetLargeFont, ATallSheetScrollsOnTheScreenAndItsAnswerComesIntoSight) {
    auto runs = std::make_shared<quenmar::testing::FakeExtensionRuns>();
    FakeDialogs dialogs;
    auto session = std::make_shared<KnowledgeWebsiteSession>(KnowledgeWebsiteSession::Kind::add(), runs,
                                                             KnowledgeWebsiteForm{}, false);
    QPointer<KnowledgeSheetWindow> window = KnowledgeWebsiteSheet::present(session, nullptr, dialogs, {});
    settle();
    const QRect screen = window->screen()->availableGeometry();
    auto* content = window->findChild<KnowledgeWebsiteSheetView*>();
    ASSERT_NE(content, nullptr);
    const int whole = content->heightForWidth(content->width());
    ASSERT_GT(whole, screen.height()) << "the sheet fits this screen: nothing would scroll";
    EXPECT_LE(window->frameGeometry().height(), screen.height());
    EXPECT_GE(content->height(), whole) << "the content keeps its whole height";
    const auto inSight = [&](const QWidget& control) {
        const QRect place(control.mapToGlobal(QPoint(0, 0)), control.size());
        return control.isVisible() &&
               QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(place) &&
               screen.contains(place);
    };
    auto* close = child<QPushButton>(window.data(), "closeButton");
    EXPECT_TRUE(inSight(*close)) << "Close is scrolled out of sight";

    QTest::mouseClick(child<QPushButton>(content, "previewButton"), Qt::LeftButton);
    settle();
    auto* message = child<ui::StatusLine>(content, "messageLabel");
    ASSERT_TRUE(message->isVisible());
    const QRect shown(message->mapToGlobal(QPoint(0, 0)), message->size());
    EXPECT_TRUE(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(shown) &&
                screen.contains(shown))
        << "the message from y " << shown.top() << " to " << shown.bottom() << ", the window from y "
        << window->mapToGlobal(QPoint(0, 0)).y() << " to "
        << window->mapToGlobal(QPoint(0, window->height())).y();
    EXPECT_TRUE(inSight(*close)) << "the answer took Close out of sight";
    saveScreenshots(*window, QStringLiteral("knowledge-website-sheet-large"));
    window->dismiss();
    settle();
}

}  // namespace
}  // namespace knowledge_sheet_large_font_ui_test
}  // namespace quenmar::test
