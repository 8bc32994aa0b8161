// The two small questions of the tabs (closing with content, a name) and the window in the side layout.

#include "AssistWindowUiFixture.h"

#include "app/assistwindow/AssistClosePrompt.h"
#include "app/assistwindow/views/AssistExportPanel.h"
#include "app/assistwindow/views/AssistRenamePrompt.h"
#include "app/assistwindow/views/AssistSidebarView.h"
#include "app/ui/views/AlertBox.h"
#include "support/widgets/WidgetTesting.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

TEST(RenamePrompt, TheFieldHoldsTheCurrentTextAndReturnAnswersItAsTyped) {
    struct Case {
        const char* name;
        std::function<void(AssistRenamePromptDialog&)> act;
        std::optional<QString> answer;
    };
    const Case cases[] = {
        {"Return with new text",
         [](AssistRenamePromptDialog& dialog) {
             dialog.field()->clear();
             QTest::keyClicks(dialog.field(), "  Trips ");
             QTest::keyClick(dialog.field(), Qt::Key_Return);
         },
         QStringLiteral("  Trips ")},
        {"Return with nothing",
         [](AssistRenamePromptDialog& dialog) {
             dialog.field()->clear();
             QTest::keyClick(dialog.field(), Qt::Key_Return);
         },
         QString()},
        {"Escape", [](AssistRenamePromptDialog& dialog) { QTest::keyClick(dialog.field(), Qt::Key_Escape); },
         std::nullopt},
        {"Cancel",
         [](AssistRenamePromptDialog& dialog) { child<QPushButton>(&dialog, "cancelButton")->click(); },
         std::nullopt},
    };
    for (const Case& each : cases) {
        AssistRenamePromptDialog dialog("Research", "Rename Group", "A name of up to 40 characters.");
        dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(dialog.field()->text(), "Research") << each.name;
        EXPECT_EQ(dialog.field()->size(), QSize(280, 24));
        const QList<QAbstractButton*> buttons = child<QDialogButtonBox>(&dialog, QString())->buttons();
        QStringList titles;
        for (QAbstractButton* button : buttons) titles << button->text();
        EXPECT_TRUE(titles.contains("Rename") && titles.contains("Cancel"));
        each.act(dialog);
        EXPECT_EQ(dialog.answer(), each.answer) << each.name;
    }
}

TEST(ExportPanel, ASheetOfTheWindowWithTheNameTheTypeAndTheMessage) {
    QWidget window;
    window.show();
    std::optional<std::optional<QString>> answered;
    QFileDialog* panel = AssistExportPanel::run(
        &window, {"Quenmar session.md", "Plain text (*.txt)", QStringLiteral("This is the only copy.")},
        [&](std::optional<QString> path) { answered = path; });
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->parentWidget(), &window);
    EXPECT_EQ(panel->nameFilters(), QStringList{"Plain text (*.txt)"});
    EXPECT_TRUE(panel->selectedFiles().value(0).endsWith("Quenmar session.md"));
    EXPECT_EQ(child<QLabel>(panel, "exportMessage")->text(), "This is the only copy.");
    panel->reject();
    QApplication::processEvents();
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(*answered, std::nullopt);
    EXPECT_EQ(AssistExportPanel::run(nullptr, {}, {}), nullptr);
}

TEST(TabPromptsPictures, CloseAndRename) {
    ui::AlertBox close(AssistClosePrompt::alert({2, QStringLiteral("Research"), true}));
    close.show();
    QApplication::processEvents();
    saveScreenshots(close, "assist-close-prompt");

    AssistRenamePromptDialog rename("Quarterly report", "Rename Tab",
                                    "Leave it empty to use the automatic name.");
    saveScreenshots(rename, "assist-rename-prompt");
}

TEST(TabPromptsPictures, SideLayout) {
    AssistWindowUiFixture f;
    f.c().setTabbed(true);
    f.c().setUsesSidebar(true);
    f.c().setCustomTitle(QStringLiteral("Quarterly report"));
    f.c().showChat("model", false, false);
    f.c().appendBubble(MessageRole::you, QStringLiteral("Which region grew fastest?"));
    f.c().appendBubble(
        MessageRole::quenmar,
        QStringLiteral("The north-east: sales there rose 21% on the year, twice the average."));
    AssistSidebarItem current;
    current.title = QStringLiteral("Quarterly report");
    current.selected = true;
    AssistSidebarItem other;
    other.title = QStringLiteral("Release notes draft");
    AssistSidebarGroupItem travel;
    travel.name = QStringLiteral("Travel");
    travel.tabCount = 1;
    AssistSidebarItem asking;
    asking.title = QStringLiteral("Flight options to Lisbon");
    asking.asking = true;
    asking.indented = true;
    f.window->updateSidebar({current, other, travel, asking}, true, std::nullopt);
    f.window->resize(760, 620);
    f.settle();
    EXPECT_TRUE(f.window->sidebar()->isVisible());
    saveScreenshots(*f.window, "assist-side-layout");
}

}  // namespace
}  // namespace quenmar::test
