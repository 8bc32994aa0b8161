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
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

std::string promptFrameText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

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

    // A group not made yet is created, not renamed.
    AssistRenamePromptDialog group({"New Group", "A name of up to 40 characters.", QString(), "Create"});
    auto* create = child<QPushButton>(&group, "renameButton");
    EXPECT_EQ(create->text(), "Create");
    EXPECT_TRUE(create->isDefault());
}

// Rename Tab… and the group-name prompt open over the window whose menu or sidebar asked, within the
// screen (an Ask window at the screen's right edge is not left half beside its prompt), as a sheet of that
// window: asking returns at once, and the rest of the application (another window, the tray icon) still
// answers while it asks. Asked again, the same prompt comes forward; its answer comes once, later.
TEST(RenamePrompt, ASheetOverTheWindowThatAsksWithinTheScreen) {
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setGeometry(visible.right() + 1 - 16 - 512, visible.top() + 56, 512, 688);
    auto* inside = new QWidget(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QPushButton other(QStringLiteral("Elsewhere"));
    other.setGeometry(visible.left() + 16, visible.top() + 16, 120, 40);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    std::vector<std::optional<QString>> answers;
    const AssistNameQuestion question{QStringLiteral("Rename Tab"),
                                      QStringLiteral("Leave it empty to use the automatic name."),
                                      QStringLiteral("Checkout")};
    AssistRenamePrompt::ask(question, inside,
                            [&](std::optional<QString> typed) { answers.push_back(typed); });
    auto* prompt = window.findChild<AssistRenamePromptDialog*>();
    ASSERT_NE(prompt, nullptr) << "no prompt over the window";
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->windowModality(), Qt::WindowModal);
    const QRect prompted = prompt->frameGeometry();
    EXPECT_TRUE(visible.contains(prompted)) << promptFrameText(prompted);
    // Its centre on the window's, but for the rounding of odd sizes and a frame that came after placing.
    EXPECT_LE((prompted.center() - window.frameGeometry().center()).manhattanLength(), 8)
        << promptFrameText(prompted) << " over " << promptFrameText(window.frameGeometry());

    int clicked = 0;
    QObject::connect(&other, &QPushButton::clicked, [&] { ++clicked; });
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_EQ(clicked, 1) << "the prompt holds up the other windows";

    AssistRenamePrompt::ask(question, inside,
                            [&](std::optional<QString> typed) { answers.push_back(typed); });
    EXPECT_EQ(window.findChildren<AssistRenamePromptDialog*>().size(), 1) << "a second prompt";
    prompt->field()->setText(QStringLiteral("Trips"));
    QTest::keyClick(prompt->field(), Qt::Key_Return);
    EXPECT_TRUE(answers.empty()) << "answered inside the dialog's own handling";
    QApplication::processEvents();
    EXPECT_EQ(answers, (std::vector<std::optional<QString>>{QStringLiteral("Trips")}));

    // The window goes while it asks: none, once.
    answers.clear();
    auto* closing = new QWidget;
    closing->show();
    AssistRenamePrompt::ask(question, closing,
                            [&](std::optional<QString> typed) { answers.push_back(typed); });
    delete closing;
    QApplication::processEvents();
    EXPECT_EQ(answers, (std::vector<std::optional<QString>>{std::nullopt}));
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

    AssistRenamePromptDialog group({"New Group", "A name of up to 40 characters.", QString(), "Create"});
    saveScreenshots(group, "assist-new-group-prompt");

    AssistCloseRequest typed;
    typed.deletesConversations = false;
    typed.typedQuestions = 1;
    ui::AlertBox losing(AssistClosePrompt::alert(typed));
    losing.show();
    QApplication::processEvents();
    saveScreenshots(losing, "assist-close-typed-question-prompt");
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
