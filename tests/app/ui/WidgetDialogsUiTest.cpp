// The real Dialogs: sheets on windows, application-modal alerts and panels, driven as a user would.
#include "app/ui/views/AlertBox.h"
#include "app/ui/views/WidgetDialogs.h"
#include "support/GTestQtPrinters.h"
#include "support/widgets/WidgetTesting.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace quenmar::ui {
namespace {

// Answers are button indexes, so throughout these tests 0 stands for Remove and 1 for Cancel.
Alert question() {
    return {.title = QStringLiteral("Remove “Team docs”?"),
            .buttons = {{.title = QStringLiteral("Remove")}, {.title = QStringLiteral("Cancel")}}};
}

// Finds a sheet by its parent. Only direct children are searched, so the sheet must belong to the
// window itself, and a dialog that is hidden but still a child is passed over. Gives null when
// none is shown.
template <typename T>
T* shownDialogOf(QWidget* parent) {
    for (T* dialog : parent->findChildren<T*>(Qt::FindDirectChildrenOnly))
        if (dialog->isVisible()) return dialog;
    return nullptr;
}

// The one application-modal dialog shown without a parent.
template <typename T>
T* shownTopLevel() {
    // A dialog with a parent is still a top-level widget in Qt, so the parent check is what keeps
    // window sheets out of the result.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<T*>(widget); dialog && dialog->isVisible() && !dialog->parentWidget())
            return dialog;
    return nullptr;
}

class WidgetDialogsTest : public ::testing::Test {
protected:
    // The window has to be on screen before a test begins, because a hidden one does not get a
    // sheet of its own. The member initializers have already run here, so the window exists.
    WidgetDialogsTest() {
        window->resize(400, 300);
        window->show();
    }

    WidgetDialogs dialogs;
    // Held by pointer so that a test can destroy the window while a sheet is open. It is declared
    // after the dialogs object and is therefore destroyed before it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
};

TEST_F(WidgetDialogsTest, AnAlertSheetIsModalToItsWindowAndAnswersAfterTheCall) {
    // Empty means the completion has not run, which differs from an answer of noButton.
    std::optional<AlertAnswer> answer;
    // Any object of the window will do: here a child widget.
    auto* inner = new QWidget(window.get());
    dialogs.beginAlertSheet(question(), inner, [&](AlertAnswer a) { answer = a; });
    // The search starts at the window, not at the inner widget passed in, so this also shows that
    // the sheet was attached to the enclosing window.
    auto* box = shownDialogOf<AlertBox>(window.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    // Beginning the sheet returns at once; the completion waits for a button.
    EXPECT_FALSE(answer);

    QTest::mouseClick(box->buttonAt(1), Qt::LeftButton);
    EXPECT_EQ(answer, 1);
}

TEST_F(WidgetDialogsTest, WithoutAUsableWindowTheSheetIsApplicationModal) {
    // No window, a hidden window, and a window already showing a sheet.
    QWidget hidden;
    std::vector<AlertAnswer> answers;
    // This first sheet stays open through the whole loop, which makes the window the occupied
    // target of the last round.
    dialogs.beginAlertSheet(question(), window.get(), [&](AlertAnswer a) { answers.push_back(a); });
    for (QObject* target : {static_cast<QObject*>(nullptr), static_cast<QObject*>(&hidden),
                            static_cast<QObject*>(window.get())}) {
        dialogs.beginAlertSheet(question(), target, [&](AlertAnswer a) { answers.push_back(a); });
        auto* box = shownTopLevel<AlertBox>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        // Return picks the first button, so each round adds a 0.
        QTest::keyClick(box, Qt::Key_Return);
        // Lets work queued by the closing box run before the next round searches for a new one.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(answers, (std::vector<AlertAnswer>{0, 0, 0}));
    // The first sheet is still waiting after the three later alerts were answered. Escape picks
    // Cancel, so its 1 comes last.
    QTest::keyClick(shownDialogOf<AlertBox>(window.get()), Qt::Key_Escape);
    EXPECT_EQ(answers, (std::vector<AlertAnswer>{0, 0, 0, 1}));
}

TEST_F(WidgetDialogsTest, ASheetWhoseWindowGoesAwayAnswersNoButtonLater) {
    std::optional<AlertAnswer> answer;
    dialogs.beginAlertSheet(question(), window.get(), [&](AlertAnswer a) { answer = a; });
    // The sheet is a child of the window and is destroyed along with it, without a button having
    // been pressed.
    window.reset();
    EXPECT_FALSE(answer) << "never inside the window's destruction";
    // The answer was only queued, so it takes a turn of the event loop to deliver it. It must run
    // while the captured local is still alive.
    QCoreApplication::processEvents();
    EXPECT_EQ(answer, noButton);
}

TEST_F(WidgetDialogsTest, RunAlertReturnsTheButtonChosen) {
    // runAlert blocks until a button is chosen, so the click has to be scheduled beforehand. The
    // zero timer fires once the alert's own event loop is running.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<AlertBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->buttonAt(1), Qt::LeftButton);
    });
    EXPECT_EQ(dialogs.runAlert(question()), 1);
    // The box must be gone from the screen by the time the call returns.
    EXPECT_EQ(shownTopLevel<AlertBox>(), nullptr);
}

TEST_F(WidgetDialogsTest, PanelsGiveTheChosenPathsOrNothing) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The files must really exist, since an open panel accepts only names it can find. They are
    // left empty and close at the end of each round.
    for (const char* name : {"notes.md", "report.pdf"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Schedules the user's action for the next modal panel, so it must be called before the
    // blocking run call. An empty name stands for cancelling.
    const auto choose = [](const QString& name) {
        QTimer::singleShot(0, [name] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (name.isEmpty()) return dialog->reject();
            dialog->selectFile(name);
            // accept is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the cast still reaches the file dialog's own handling.
            static_cast<QDialog*>(dialog)->accept();  // as the Open or Save button does
        });
    };

    choose(QStringLiteral("report.pdf"));
    EXPECT_EQ(dialogs.runOpenPanel({.message = QStringLiteral("Choose a document"),
                                    .allowedExtensions = {QStringLiteral("pdf")},
                                    .directory = folder.path()}),
              QStringList{folder.filePath(QStringLiteral("report.pdf"))});
    choose(QString());
    // Cancelling gives no value at all rather than an empty list.
    EXPECT_EQ(
        dialogs.runOpenPanel({.message = QStringLiteral("Choose a document"), .directory = folder.path()}),
        std::nullopt);

    // The save panel adds the first allowed extension to a bare name.
    choose(QStringLiteral("summary"));
    // The typed name replaces the suggested Summary.txt, and summary becomes summary.txt because
    // txt is the first allowed extension.
    EXPECT_EQ(dialogs.runSavePanel({QStringLiteral("Save the summary"),
                                    QStringLiteral("Summary.txt"),
                                    {QStringLiteral("txt")},
                                    folder.path()}),
              folder.filePath(QStringLiteral("summary.txt")));
}

TEST_F(WidgetDialogsTest, APanelSheetSuggestsTheNameAndAnswersThroughTheCompletion) {
    QTemporaryDir folder;
    // The outer optional tells whether the completion ran, the inner one whether a path was chosen
    // or the panel was cancelled.
    std::optional<std::optional<QString>> answer;
    dialogs.beginSavePanelSheet(
        {QStringLiteral("Save the summary"), QStringLiteral("Summary.txt"), {}, folder.path()}, window.get(),
        [&](std::optional<QString> path) { answer = path; });
    auto* dialog = shownDialogOf<QFileDialog>(window.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save the summary"));
    // The suggestion is already selected in the given folder, so accepting without typing anything
    // returns that full path.
    EXPECT_EQ(dialog->selectedFiles(), QStringList{folder.filePath(QStringLiteral("Summary.txt"))});
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_EQ(answer, std::optional<QString>(folder.filePath(QStringLiteral("Summary.txt"))));
}

TEST_F(WidgetDialogsTest, APanelShowsItsPromptAndExplanation) {
    std::optional<std::optional<QStringList>> answer;
    dialogs.beginOpenPanelSheet({.message = QStringLiteral("Summarize a Document"),
                                 .prompt = QStringLiteral("Choose"),
                                 .informativeText = QStringLiteral("Supported formats: TXT.")},
                                window.get(), [&](std::optional<QStringList> paths) { answer = paths; });
    auto* dialog = shownDialogOf<QFileDialog>(window.get());
    ASSERT_NE(dialog, nullptr);
    // The prompt replaces the text of the accept button, while the explanation is a separate label
    // inside the dialog.
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Choose"));
    EXPECT_EQ(test::child<QLabel>(dialog, QStringLiteral("panelInformativeText"))->text(),
              QStringLiteral("Supported formats: TXT."));
    EXPECT_FALSE(dialog->filter().testFlag(QDir::Hidden));
    dialog->reject();
    // After a cancel the completion has run, so the outer value is present and the inner one is
    // empty.
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());

    // Client certificates live in hidden folders: a panel may list them.
    dialogs.beginOpenPanelSheet({.message = QStringLiteral("Choose a certificate"), .showsHiddenFiles = true},
                                window.get(), [](std::optional<QStringList>) {});
    // The first panel was rejected and is no longer visible, so the search finds the new one even
    // if the old one is still a child of the window.
    auto* hidden = shownDialogOf<QFileDialog>(window.get());
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->filter().testFlag(QDir::Hidden));
    hidden->reject();
}

// The desktop's own dialog where it has one (nothing may ask for Qt's widgets), opening at home unless told,
// with its file types named.
TEST_F(WidgetDialogsTest, APanelStaysTheDesktopsOwnOpensAtHomeAndNamesItsFileTypes) {
    dialogs.beginOpenPanelSheet({.message = QStringLiteral("Summarize a Document"),
                                 .allowedExtensions = {QStringLiteral("pdf"), QStringLiteral("docx")},
                                 .allowedTypesName = QStringLiteral("Documents")},
                                window.get(), [](std::optional<QStringList>) {});
    auto* open = shownDialogOf<QFileDialog>(window.get());
    ASSERT_NE(open, nullptr);
    // The option is only read here; setting it would force Qt's own widget dialog on every
    // desktop.
    EXPECT_FALSE(open->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(open->directory().absolutePath(), QDir::homePath());
    // Each extension gets a "*." prefix and they are joined by spaces behind the type name, so pdf
    // and docx share one filter entry.
    EXPECT_EQ(open->nameFilters(), QStringList{QStringLiteral("Documents (*.pdf *.docx)")});
    // Closed before the save panel begins, so that the next search can only find that one.
    open->reject();

    // Extensions and folder are left out here, so the save panel must fall back to the home folder
    // as well.
    dialogs.beginSavePanelSheet({QStringLiteral("Save the summary"), QStringLiteral("Summary.txt")},
                                window.get(), [](std::optional<QString>) {});
    auto* save = shownDialogOf<QFileDialog>(window.get());
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(save->directory().absolutePath(), QDir::homePath());
    save->reject();
}

}  // namespace
}  // namespace quenmar::ui
