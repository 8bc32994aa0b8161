// The chooser of files and folders together: the paths in the order added, each once and as written,
// Remove, the confirming button only with something chosen, Cancel, and WidgetDialogs showing it for a
// panel that allows both kinds.

#include "app/ui/views/FilesAndFoldersChooser.h"
#include "app/ui/views/WidgetDialogs.h"
#include "support/GTestQtPrinters.h"
#include "support/knowledge/LiteralTextProbe.h"
#include "support/widgets/WidgetTesting.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <deque>

namespace quenmar::ui {
namespace {

using test::child;

// The fixture replaces the desktop's dialogs so that the chooser can be driven without them. A
// test queues results in `picks`, clicks buttons by object name and reads the rows back with
// shown; the function from picker hands out the queued results front first and records each
// requested panel in `asked`. The folders and the file exist in a temporary directory. The
// function keeps a pointer to the fixture, so a chooser must not outlive it. The WidgetDialogs
// test takes another route and rejects the chooser before it asks for anything.
class FilesAndFoldersChooserUiTest : public ::testing::Test {
protected:
    FilesAndFoldersChooserUiTest() {
        for (const char* name : {"handbook", "runbooks"})
            QDir(folder.path()).mkdir(QString::fromLatin1(name));
        // Opening for writing creates the empty file, so the path names something real on disk.
        QFile file(path("notes.md"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    // Answers the desktop's dialogs in turn, and keeps the panels they were asked with.
    FilesAndFoldersChooser::Picker picker() {
        // `picks` is read when a button is clicked, not when the chooser is built, so tests may
        // fill or replace it after construction.
        return [this](const OpenPanel& panel, QWidget*) {
            asked.push_back(panel);
            // An unscripted request fails the test but answers like a cancelled dialog, so the
            // chooser can carry on and the test still ends.
            if (picks.empty()) {
                ADD_FAILURE() << "unexpected open panel \"" << panel.message.toStdString() << "\"";
                return std::optional<QStringList>(std::nullopt);
            }
            std::optional<QStringList> next = picks.front();
            picks.pop_front();
            return next;
        };
    }
    void click(FilesAndFoldersChooser& chooser, const char* button) {
        child<QPushButton>(&chooser, QString::fromLatin1(button))->click();
    }
    static QStringList shown(FilesAndFoldersChooser& chooser) {
        QStringList rows;
        auto* list = child<QListWidget>(&chooser, QStringLiteral("chosenList"));
        for (int i = 0; i < list->count(); ++i) rows.append(list->item(i)->text());
        return rows;
    }

    QTemporaryDir folder;
    std::deque<std::optional<QStringList>> picks;
    std::vector<OpenPanel> asked;
    // One panel asks for files and folders at once; the chooser has to split it into one kind per
    // button.
    const OpenPanel panel{.message = QStringLiteral("Choose documents to add"),
                          .canChooseFiles = true,
                          .canChooseDirectories = true,
                          .allowsMultipleSelection = true,
                          .allowedExtensions = {QStringLiteral("md")}};
};

TEST_F(FilesAndFoldersChooserUiTest, AnswersThePathsInTheOrderAddedEachOnce) {
    FilesAndFoldersChooser chooser(panel, picker());
    auto* prompt = child<QPushButton>(&chooser, QStringLiteral("promptButton"));
    EXPECT_EQ(chooser.windowTitle(), panel.message);
    EXPECT_FALSE(prompt->isEnabled()) << "nothing chosen yet";

    // The four results match the four clicks below in order. The last is "handbook" with a
    // trailing slash, which must count as the folder already listed and not as a fourth row.
    picks = {QStringList{path("runbooks"), path("handbook")}, QStringList{path("notes.md")}, std::nullopt,
             QStringList{path("handbook") + QLatin1Char('/')}};
    click(chooser, "addFoldersButton");
    click(chooser, "addFilesButton");
    click(chooser, "addFilesButton");    // cancelled: nothing changes
    click(chooser, "addFoldersButton");  // a folder already chosen stays where it was
    EXPECT_EQ(shown(chooser), (QStringList{path("runbooks"), path("handbook"), path("notes.md")}));
    EXPECT_TRUE(prompt->isEnabled());

    ASSERT_EQ(asked.size(), 4u);
    // Each button narrows the combined panel to its own kind while keeping multiple selection.
    EXPECT_TRUE(asked[0].canChooseDirectories && !asked[0].canChooseFiles &&
                asked[0].allowsMultipleSelection);
    EXPECT_TRUE(asked[1].canChooseFiles && !asked[1].canChooseDirectories &&
                asked[1].allowsMultipleSelection);
    // The extension filter of the original panel must reach the request for files.
    EXPECT_EQ(asked[1].allowedExtensions, QStringList{QStringLiteral("md")});

    auto* list = child<QListWidget>(&chooser, QStringLiteral("chosenList"));
    auto* remove = child<QPushButton>(&chooser, QStringLiteral("removeButton"));
    EXPECT_FALSE(remove->isEnabled()) << "nothing selected";
    // Row 0 is "runbooks", so removing it leaves "handbook" and "notes.md" in their old order.
    list->item(0)->setSelected(true);
    EXPECT_TRUE(remove->isEnabled());
    remove->click();
    EXPECT_EQ(shown(chooser), (QStringList{path("handbook"), path("notes.md")}));

    prompt->click();
    EXPECT_EQ(chooser.answer(), (QStringList{path("handbook"), path("notes.md")}));
}

TEST_F(FilesAndFoldersChooserUiTest, CancelAndAnEmptyListAnswerNothing) {
    FilesAndFoldersChooser cancelled(panel, picker());
    picks = {QStringList{path("handbook")}};
    click(cancelled, "addFoldersButton");
    // One folder is in the list at this point, so the empty answer comes from cancelling and not
    // from having nothing chosen.
    click(cancelled, "cancelButton");
    EXPECT_EQ(cancelled.answer(), std::nullopt);

    FilesAndFoldersChooser emptied(panel, picker());
    picks = {QStringList{path("notes.md")}};
    click(emptied, "addFilesButton");
    child<QListWidget>(&emptied, QStringLiteral("chosenList"))->item(0)->setSelected(true);
    // Taking away the last row must disable the confirming button again, as it was at the start.
    click(emptied, "removeButton");
    EXPECT_FALSE(child<QPushButton>(&emptied, QStringLiteral("promptButton"))->isEnabled());
}

// A chosen path is a name on disk, whatever it looks like: its row and tool tip show it as written, and
// hovering the row opens no image it names.
TEST_F(FilesAndFoldersChooserUiTest, ChosenPathsAreShownAsWritten) {
    test::LiteralTextProbe probe;
    for (const QString& text : probe.texts()) {
        SCOPED_TRACE(text.toStdString());
        // A new chooser for each text keeps the list at one row, so item 0 is the path under test.
        FilesAndFoldersChooser chooser(panel, picker());
        chooser.show();
        // A path is kept clean ("//" as "/").
        const QString chosen = path("notes") + QLatin1Char('/') + text;
        // The path is handed over uncleaned, while the expected text below is the cleaned one. A
        // text with "//" in it therefore appears with a single slash.
        picks.push_back(QStringList{chosen});
        click(chooser, "addFilesButton");
        probe.expectLiteral(&chooser, QDir::cleanPath(chosen), 2);  // the row and its tool tip
        auto* list = child<QListWidget>(&chooser, QStringLiteral("chosenList"));
        const QPoint row = list->visualItemRect(list->item(0)).center();
        // The event goes straight to the viewport, which receives an item view's tool tip events,
        // so the tip appears without waiting for a real hover. It needs the row's centre both in
        // viewport and in screen coordinates.
        QHelpEvent hover(QEvent::ToolTip, row, list->viewport()->mapToGlobal(row));
        QApplication::sendEvent(list->viewport(), &hover);
        EXPECT_TRUE(QToolTip::isVisible());
        QToolTip::hideText();
    }
    // Checked after the loop, so it covers the rows and tool tips of all the texts.
    probe.expectFifoUntouched();
}

TEST_F(FilesAndFoldersChooserUiTest, WidgetDialogsShowItForAPanelOfBothKinds) {
    WidgetDialogs dialogs;
    // runOpenPanel blocks until its dialog closes, so the check is queued beforehand and runs
    // inside the dialog's own event loop. Rejecting the chooser there is what lets the call
    // return.
    QTimer::singleShot(0, [this] {
        auto* chooser = qobject_cast<FilesAndFoldersChooser*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->windowTitle(), panel.message);
        chooser->reject();
    });
    EXPECT_EQ(dialogs.runOpenPanel(panel), std::nullopt);

    QWidget window;
    window.show();
    // The outer optional records that the handler ran, the inner one what it was given; a
    // cancelled sheet sets the first and leaves the second empty.
    std::optional<std::optional<QStringList>> answer;
    dialogs.beginOpenPanelSheet(panel, &window, [&](std::optional<QStringList> paths) { answer = paths; });
    // The sheet call returns while the chooser is still open, so it can be found among the
    // window's children.
    auto* sheet = window.findChild<FilesAndFoldersChooser*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // No events are processed before the next check, so the handler must run within reject itself.
    sheet->reject();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::nullopt);
}

TEST_F(FilesAndFoldersChooserUiTest, Picture) {
    FilesAndFoldersChooser chooser(panel, picker());
    // Fixed paths are used instead of the fixture's, which would put the temporary directory's
    // random name into the picture.
    picks = {QStringList{QStringLiteral("/home/ana/Documents/Operations handbook"),
                         QStringLiteral("/home/ana/Documents/Runbooks")},
             QStringList{QStringLiteral("/home/ana/Notes/on-call.md")}};
    click(chooser, "addFoldersButton");
    click(chooser, "addFilesButton");
    test::saveScreenshots(chooser, QStringLiteral("files-and-folders-chooser"));
}

}  // namespace
}  // namespace quenmar::ui
