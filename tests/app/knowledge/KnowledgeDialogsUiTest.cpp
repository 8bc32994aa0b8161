// The knowledge pane's real dialogs: plain alerts and panels through the Dialogs seam, and the alert
// boxes that hold controls, answered here as a user would (the box is handed to the test instead of being
// run modally).

#include "app/knowledge/views/KnowledgeDialogsReal.h"

#include "app/knowledge/views/KnowledgeRebuildSheetView.h"
#include "app/knowledge/views/StoreSheet.h"
#include "app/ui/views/AccessibilityRules.h"
#include "app/ui/views/AlertBox.h"
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeDialogs.h"
#include "support/widgets/WidgetTesting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace quenmar::test {
namespace {

// Drives the knowledge pane's dialogs through two routes. Plain alerts and panels go to a fake
// Dialogs object that is given its answers in advance and records what was asked, while boxes
// holding controls go to a callback that inspects the live box, fills it in and returns the button
// pressed. A test therefore sets the answer first, calls the dialog function next, and checks the
// returned value last. Button 0 is the accepting one and button 1 cancels; a cancelled question is
// expected to come back as an empty optional, which is kept apart from an accepted but empty
// answer.
class KnowledgeDialogsUiTest : public ::testing::Test {
protected:
    // As the program has them: a label greys with the field it names.
    KnowledgeDialogsUiTest() { ui::useAccessibilityRules(); }

    // The next box is handed to `answer`, which returns the button pressed.
    void nextBox(std::function<ui::AlertAnswer(ui::AlertBox&)> answer) { answer_ = std::move(answer); }

    // Finds a control by its object name, so the checks hold whatever the layout. Renaming a
    // control in a view breaks the tests that look it up here.
    template <class T>
    static T* in(ui::AlertBox& box, const char* name) {
        return child<T>(&box, QString::fromLatin1(name));
    }

    // Declaration order matters: members are initialised top to bottom, and the initialiser of
    // real takes dialogs and captures this to reach answer_, so both have to stand above it.
    FakeDialogs dialogs;
    std::function<ui::AlertAnswer(ui::AlertBox&)> answer_;
    // Stands in for running a box modally. A box that opens with no answer waiting fails the test
    // and gets noButton, so an unexpected question is reported and does not hang the run.
    KnowledgeDialogs real = realKnowledgeDialogs(dialogs, [this](ui::AlertBox& box) {
        EXPECT_TRUE(answer_) << "a box nobody expected";
        // The answer is taken out before it is called, so it serves one box. A second box in the
        // same call would find nothing and fail the expectation above, unless the first answer had
        // set a new one.
        const auto answer = std::exchange(answer_, nullptr);
        return answer ? answer(box) : ui::noButton;
    });
};

// Answers are named by button title here, because these questions go through the fake and have no
// box to press. The indexes into asked follow the order of the calls: two alerts, then the panels.
TEST_F(KnowledgeDialogsUiTest, PlainQuestionsAndPanelsGoThroughTheDialogs) {
    dialogs.answerNextAlert(QStringLiteral("Finish"));
    EXPECT_TRUE(real.confirmFinish(QStringLiteral("docs")));
    dialogs.answerNextAlert(QStringLiteral("Cancel"));
    EXPECT_FALSE(real.confirmReplace({QStringLiteral("docs"), QStringLiteral("/b.qnb")}));
    // An assertion and not an expectation, since the next lines index into the list and would read
    // past its end if an alert had not been asked.
    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.asked[0].alert.title, "Finish the rebuild of docs?");
    EXPECT_EQ(dialogs.asked[1].alert.text,
              "The bundle was made with another embedding model than docs, and vectors from two models are "
              "never mixed. Everything in docs is replaced by this bundle.");

    dialogs.answerNextOpenPanel(QStringList{QStringLiteral("/k/vendor.sqlite")});
    EXPECT_EQ(
        real.openFile(QStringLiteral("Choose a bundle"), {QStringLiteral("sqlite"), QStringLiteral("qnb")}),
        QStringLiteral("/k/vendor.sqlite"));
    // An empty optional plays the cancelled panel, and openFile has to pass that on as no choice.
    dialogs.answerNextOpenPanel(std::nullopt);
    EXPECT_EQ(real.openFile(QStringLiteral("Choose a manifest"), {}), std::nullopt);
    ASSERT_GE(dialogs.asked.size(), 4);
    EXPECT_EQ(dialogs.asked[2].openPanel.allowedExtensions, (QStringList{"sqlite", "qnb"}));
    EXPECT_FALSE(dialogs.asked[2].openPanel.canChooseDirectories);
    // No extensions asked for means no filter on the panel, so the empty list must arrive empty.
    EXPECT_TRUE(dialogs.asked[3].openPanel.allowedExtensions.isEmpty());

    // Documents: one panel for folders and files together.
    dialogs.answerNextOpenPanel(QStringList{QStringLiteral("/nonexistent/notes.md")});
    // The chosen path does not exist on disk, so it cannot be recognised as a folder; it is
    // expected among the files and is not dropped.
    const std::optional<KnowledgeDocumentRoots> roots =
        real.chooseDocuments(QStringLiteral("Choose documents"));
    ASSERT_TRUE(roots);
    EXPECT_EQ(roots->files, QStringList{"/nonexistent/notes.md"});
    ASSERT_GE(dialogs.asked.size(), 5);
    const ui::OpenPanel& panel = dialogs.asked[4].openPanel;
    EXPECT_TRUE(panel.canChooseFiles && panel.canChooseDirectories && panel.allowsMultipleSelection);
    dialogs.answerNextOpenPanel(std::nullopt);
    // Cancelling gives no roots at all, which a caller can tell from roots with two empty lists.
    EXPECT_EQ(real.chooseDocuments(QStringLiteral("Choose documents")), std::nullopt);
}

TEST_F(KnowledgeDialogsUiTest, ANameIsTrimmedOfBlanksAndMayBeEmpty) {
    // Typed text, expected name and button pressed. Three blanks with button 0 give an empty name,
    // while "docs" with button 1 gives no name: the first is an answer, the second a cancel.
    const struct {
        const char* typed;
        std::optional<QString> name;
        ui::AlertAnswer button;
    } cases[] = {
        {"  team docs\t", QStringLiteral("team docs"), 0}, {"   ", QString(), 0}, {"docs", std::nullopt, 1}};
    for (const auto& row : cases) {
        // Capturing row by reference is fine because the box is answered inside askName, before
        // the loop moves on.
        nextBox([&](ui::AlertBox& box) {
            auto* field = in<QLineEdit>(box, "nameField");
            // The field opens with the first argument of askName as its text, ready to be edited.
            EXPECT_EQ(field->text(), "docs");
            EXPECT_EQ(field->size(), QSize(280, 24));
            field->setText(QString::fromLatin1(row.typed));
            return row.button;
        });
        const std::optional<QString> name =
            real.askName(QStringLiteral("docs"), QStringLiteral("Name the source"), QString());
        EXPECT_EQ(name, row.name) << row.typed;
    }
}

// The boxes are numbered from the oldest version: 0 is 14, 1 is 15, 2 is 16 and 4 is 18. Only the
// version passed in as existing carries the longer title.
TEST_F(KnowledgeDialogsUiTest, VersionsAreOfferedWithTheExistingOnesMarked) {
    nextBox([](ui::AlertBox& box) {
        EXPECT_EQ(in<QCheckBox>(box, "versionBox2")->text(),
                  "PostgreSQL 16 (already here; updated if there is a newer release)");
        EXPECT_EQ(in<QCheckBox>(box, "versionBox1")->text(), "PostgreSQL 15");
        // The version that is already here starts unticked as well, so updating it takes a
        // deliberate tick.
        for (QCheckBox* check : box.findChildren<QCheckBox*>()) EXPECT_FALSE(check->isChecked());
        auto* column = in<QWidget>(box, "versionBoxes");
        // Five versions at 22 pixels a row make a column 110 high. Offering another version
        // changes this number and the box indexes used below.
        EXPECT_EQ(column->height(), 5 * 22);
        EXPECT_GE(column->minimumWidth(), 360);
        EXPECT_GE(column->minimumWidth(), in<QCheckBox>(box, "versionBox2")->sizeHint().width())
            << "the longest title is not cut";
        return 0;
    });
    // Accepting with nothing ticked is still an answer: an empty list, not a cancel.
    EXPECT_EQ(real.chooseVersions({QStringLiteral("16")}), QStringList()) << "Build with nothing ticked";

    nextBox([](ui::AlertBox& box) {
        // 18 is ticked before 14, yet the expected list is 14, 18: the result follows the order of
        // the boxes, not that of the ticks.
        in<QCheckBox>(box, "versionBox4")->setChecked(true);
        in<QCheckBox>(box, "versionBox0")->setChecked(true);
        saveScreenshots(box, QStringLiteral("knowledge-versions-question"));
        return 0;
    });
    EXPECT_EQ(real.chooseVersions({QStringLiteral("16")}), (QStringList{"14", "18"}));
}

// Covers the defaults the form opens with and how the typed text is turned into a store form. The
// SSL mode is left alone, so the result shows that verify-full is what a user gets without
// choosing.
TEST_F(KnowledgeDialogsUiTest, TheCentralStoreFormChecksTheServerUnlessToldOtherwise) {
    nextBox([](ui::AlertBox& box) {
        EXPECT_EQ(box.buttonAt(0)->text(), "Add");
        EXPECT_EQ(in<QComboBox>(box, "storeSsl")->currentText(), "verify-full");
        EXPECT_EQ(in<QLineEdit>(box, "storePort")->text(), "5432");
        EXPECT_EQ(in<QLineEdit>(box, "storePassword")->echoMode(), QLineEdit::Password);
        // The blanks around the name are there to be trimmed: the form must come back with
        // "team-docs".
        in<QLineEdit>(box, "storeName")->setText(QStringLiteral(" team-docs "));
        in<QLineEdit>(box, "storeHost")->setText(QStringLiteral("db.example"));
        // Text that is no number falls back to the default port, so the form below is expected to
        // hold 5432.
        in<QLineEdit>(box, "storePort")->setText(QStringLiteral("port"));
        in<QLineEdit>(box, "storeDatabase")->setText(QStringLiteral("knowledge"));
        in<QLineEdit>(box, "storeUser")->setText(QStringLiteral("kb_admin"));
        // The trailing blank must survive. A password may really end in one, so unlike the name it
        // is taken exactly as typed.
        in<QLineEdit>(box, "storePassword")->setText(QStringLiteral("s3cret "));
        saveScreenshots(box, QStringLiteral("knowledge-store-sheet"));
        return 0;
    });
    KnowledgeQuestions::StoreSheetValues draft;
    EXPECT_EQ(real.centralStore(draft), (KnowledgeStoreForm{"team-docs", "db.example", 5432, "knowledge",
                                                            "kb_admin", "s3cret ", "verify-full"}));
    // The same draft goes into a second question that is cancelled; the filled-in draft must not
    // be returned as if it had been accepted.
    nextBox([](ui::AlertBox&) { return 1; });
    EXPECT_EQ(real.centralStore(draft), std::nullopt);
}

// The store question opens with the keyboard in Name, not on Add, and Return in a field adds nothing half
// typed; whichever way it ends without Add (Cancel, Escape, the window manager's close), what was typed is
// kept, and the next question opens with it.
TEST_F(KnowledgeDialogsUiTest, TheCentralStoreQuestionStartsInTheFormAndKeepsWhatWasTyped) {
    // One draft serves both questions below. centralStore writes what was typed into it, and that
    // is how the second box can open with the first one's text.
    KnowledgeQuestions::StoreSheetValues draft;
    nextBox([](ui::AlertBox& box) {
        // The box has to be on screen and active before focus can be asked about, because
        // QApplication reports a focus widget only for an active window.
        box.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        EXPECT_EQ(QApplication::focusWidget(), in<QLineEdit>(box, "storeName"))
            << "the keyboard starts on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
        // Return in a line edit presses a dialog's default button, so Add must not be the default
        // while the form is being filled in.
        EXPECT_FALSE(box.buttonAt(0)->isDefault()) << "Return answers Add";
        QTest::keyClicks(in<QLineEdit>(box, "storeName"), "team-docs");
        QTest::keyClick(in<QLineEdit>(box, "storeName"), Qt::Key_Return);
        EXPECT_TRUE(box.isVisible()) << "Return in the form ended the question";
        // Hiding the box and returning noButton plays an ending without any button, such as Escape
        // or the window's close.
        box.hide();
        return ui::noButton;
    });
    EXPECT_EQ(real.centralStore(draft), std::nullopt);
    EXPECT_EQ(draft.name, QStringLiteral("team-docs"));
    EXPECT_TRUE(KnowledgeQuestions::storeTyped(draft));
    nextBox([](ui::AlertBox& box) {
        EXPECT_EQ(in<QLineEdit>(box, "storeName")->text(), QStringLiteral("team-docs"));
        // The port still shows its default, as it was not touched in the first box.
        EXPECT_EQ(in<QLineEdit>(box, "storePort")->text(), QStringLiteral("5432"));
        return 1;
    });
    // Cancelling by button must keep the draft just as closing the box did.
    EXPECT_EQ(real.centralStore(draft), std::nullopt);
    EXPECT_EQ(draft.name, QStringLiteral("team-docs"));
    // A fresh form has 5432 as its port, and that default alone does not count as typed.
    EXPECT_FALSE(KnowledgeQuestions::storeTyped(KnowledgeQuestions::StoreSheetValues{}));
    KnowledgeQuestions::StoreSheetValues blanks;
    blanks.name = QStringLiteral("  ");
    // The blank before the default port is deliberate: trimmed, it equals 5432, so the field
    // counts as untouched.
    blanks.port = QStringLiteral(" 5432");
    EXPECT_FALSE(KnowledgeQuestions::storeTyped(blanks)) << "blanks alone are nothing typed";
}

// The answer has three states: remove the gone files, update without removing, or cancel.
TEST_F(KnowledgeDialogsUiTest, GoneFilesAreRemovedOnlyFromASourceOfFolders) {
    const KnowledgeDocumentRoots roots{{QStringLiteral("/docs")}, {QStringLiteral("/notes.md")}};
    // In the second row the source is not removable, and the box is ticked all the same; the
    // answer must still be false. The third row ticks the box and cancels, which gives no answer
    // whatever the tick says.
    const struct {
        bool removable;
        ui::AlertAnswer button;
        std::optional<bool> answer;
    } cases[] = {{true, 0, true}, {false, 0, false}, {true, 1, std::nullopt}};
    for (const auto& row : cases) {
        nextBox([&](ui::AlertBox& box) {
            auto* gone = in<QCheckBox>(box, "removeGoneBox");
            EXPECT_FALSE(gone->isChecked());
            EXPECT_EQ(gone->isEnabled(), row.removable);
            // setChecked works on a disabled check box too, so this reaches a state a user could
            // not click into.
            gone->setChecked(true);
            return row.button;
        });
        EXPECT_EQ(real.confirmDocumentUpdate(QStringLiteral("notes"), roots, row.removable), row.answer);
    }
}

// Follows the Rebuild button through a tick, an untick and a second tick, then accepts while the
// box is ticked.
TEST_F(KnowledgeDialogsUiTest, RebuildIsPressableOnlyWhileTheBoxIsTicked) {
    KnowledgeRebuildPlan plan;
    plan.from = "built-in bge-small";
    plan.to = "org/m at abcdef12";
    plan.destination.kind = "sqlite";
    plan.destination.file = "/k/docs.next.sqlite";
    plan.work = {12345, 1200, 420, "Measured on the last import."};
    plan.rollback = {true, "Roll Back puts the old index back."};
    plan.resume = {false, "A stopped rebuild starts over."};
    nextBox([](ui::AlertBox& box) {
        // Shown for real because the click below is sent to a label inside the box at its laid-out
        // position.
        box.show();
        QPushButton* rebuild = box.buttonAt(0);
        EXPECT_EQ(rebuild->text(), "Rebuild");
        EXPECT_FALSE(rebuild->isEnabled());
        auto* view = in<KnowledgeRebuildSheetView>(box, "rebuildSheet");
        EXPECT_EQ(view->width(), 480);
        EXPECT_TRUE(
            in<QLabel>(box, "rebuildMessage")->text().startsWith("What changes: docs is indexed again"));
        // A click on the sentence ticks the box, as on a check box's title.
        QTest::mouseClick(in<QLabel>(box, "rebuildConfirmationText"), Qt::LeftButton);
        EXPECT_TRUE(rebuild->isEnabled());
        view->checkbox()->click();
        EXPECT_FALSE(rebuild->isEnabled());
        // Ticks the box again, so that the screenshot and the answer are taken with Rebuild
        // enabled, as a user would have to have it.
        view->checkbox()->click();
        saveScreenshots(box, QStringLiteral("knowledge-rebuild-question"));
        return 0;
    });
    EXPECT_TRUE(real.confirmRebuild(plan, QStringLiteral("docs")));
}

}  // namespace
}  // namespace quenmar::test
