// The hot key in LibreOffice with the GTK 3 toolkit: Writer's paragraph, Calc's cell being edited and a
// cell selected as a whole, and the text of an Impress slide's title being edited. A page, a sheet and a
// slide make their children as they are asked for, and no walk of ours goes into them: the text that holds
// the focus is still read (and rewritten) through accessibility where the program has made it, and the cell
// selected as a whole, which shows no text, by the program's copy. Calc's sheet is a large one (200 000
// filled cells), which no read may go into. LibreOffice starts once for each suite, with a profile of its
// own, and is stopped at its end.

#include "RealPrograms.h"
#include "RewriteRoadDesktopFixture.h"

#include "DesktopFixture.h"
#include "platform/Clock.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>

#include <iostream>

namespace quenmar::test::libreoffice_road_desktop_test {
namespace {

using desktoptest::LibreOfficeTarget;
using desktoptest::OfficeDocument;

const QString kText = QStringLiteral("Old words stay here");
const QString kSelected = QStringLiteral("Old words");
const QString kRewrite = QStringLiteral("New words");
const QString kRewritten = QStringLiteral("New words stay here");
// A bound for a failure on a machine whose every core is busy, not the time of a good run.
constexpr double kLoadedBound = 90.0;

const char* kProgramName[] = {"writer", "calc", "impress"};
// Calc's sheet: cells enough that a read going into them takes minutes and the program's memory with it.
constexpr int kLargeSheetCells = 200000;

template <OfficeDocument kind>
class OfficeRoad : public RewriteRoadDesktopFixture {
protected:
    static std::unique_ptr<LibreOfficeTarget>& office() {
        static std::unique_ptr<LibreOfficeTarget> target;
        return target;
    }
    static std::unique_ptr<desktoptest::WindowManager>& windowManager() {
        static std::unique_ptr<desktoptest::WindowManager> manager;
        return manager;
    }
    static void TearDownTestSuite() {
        office().reset();
        windowManager().reset();
    }

    void SetUp() override {
        ASSERT_TRUE(LibreOfficeTarget::installed()) << "LibreOffice is not installed (scripts/install-deps)";
        if (!windowManager()) windowManager() = std::make_unique<desktoptest::WindowManager>();
        ASSERT_TRUE(windowManager()->running());
        if (!office()) {
            office() = std::make_unique<LibreOfficeTarget>(
                kind, kText, kind == OfficeDocument::calc ? kLargeSheetCells : 0);
            ASSERT_TRUE(office()->started()) << "LibreOffice did not start";
            std::cout << "LibreOffice started in " << office()->startSeconds() << " s\n";
        }
    }

    LibreOfficeTarget& target() { return *office(); }
    std::string targetText() { return target().text().value_or(QStringLiteral("(none)")).toStdString(); }

    // The hot key over what the test prepared: the panel shows `shown`, read by the route the log names.
    void pressTheHotKey(const QString& shown, const QString& route) {
        const double pressed = platform::systemClock().now();
        ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("super+shift+r")}));
        ASSERT_TRUE(desktoptest::waitUntil([&] { return panel && panel->isVisible(); }, kLoadedBound))
            << roadState();
        secondsToPanel = platform::systemClock().now() - pressed;
        // What the screen shows, for a person to look at: the document with the panel over it.
        QGuiApplication::primaryScreen()->grabWindow(0).save(QDir::current().filePath(
            QStringLiteral("libreoffice-%1-panel.png").arg(QLatin1String(kProgramName[int(kind)]))));
        EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("selectionPreview"))->text(),
                  QStringLiteral("“%1”").arg(shown))
            << roadState();
        // A program that answers call after call late (LibreOffice on a busy machine) is read by its copy key
        // instead, the same text: that stands in for the accessibility route only after a read that spent
        // most of its time, never for one that failed at once.
        const QRegularExpression capture(QStringLiteral(" shortcut\\.capture route=(\\d+) .* ms=(\\d+)"));
        QRegularExpressionMatch read;  // this hot key's: the last
        for (auto it = capture.globalMatch(log()); it.hasNext();) read = it.next();
        ASSERT_TRUE(read.hasMatch()) << roadState();
        const bool slowlyAnswered = route == QLatin1String("1") && read.captured(1) == QLatin1String("3") &&
                                    read.captured(2).toInt() >= 1000;
        EXPECT_TRUE(read.captured(1) == route || slowlyAnswered) << roadState();
        // The keyboard is the panel's on the X server itself, not only in Qt's view of it: Ctrl+1 reaches
        // the panel, not the program (where it makes a heading or a number format).
        ASSERT_TRUE(
            desktoptest::waitUntil([&] { return desktoptest::inputFocusWithin(panel->winId()); }, 15.0))
            << roadState();
    }

    // Ctrl+1 in the panel: the document holds `rewritten`, the panel has gone, the person's clipboard is
    // theirs again and the program answers keys. A paste the program shows no text for (a cell selected as
    // a whole) cannot be seen arriving: the panel says so, leaving the keyboard with the program (where
    // Ctrl+Z takes the paste back), and stays until the person clicks it and dismisses it.
    void rewriteWithCtrl1(const QString& rewritten, bool shownAsText = true) {
        ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("ctrl+1")}));
        ASSERT_TRUE(desktoptest::waitUntil([&] { return !delegate->requestInProgress; }, kLoadedBound))
            << roadState();
        if (!shownAsText) {
            EXPECT_TRUE(log().contains(QStringLiteral(" rewrite.unverified route=2 check=6 ")))
                << roadState();
            ASSERT_TRUE(panel->isVisible()) << roadState();
            const auto* status = panel->findChild<QPlainTextEdit*>(QStringLiteral("status"));
            ASSERT_TRUE(status);
            EXPECT_TRUE(status->toPlainText().contains(QStringLiteral("shows no text to check")))
                << roadState();
            EXPECT_FALSE(desktoptest::inputFocusWithin(panel->winId())) << "the notice took the keyboard";
            const QPoint onPanel = panel->mapToGlobal(QPoint(panel->width() / 2, 6));
            const auto clicked = desktoptest::runProgram(
                QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(onPanel.x()), QString::number(onPanel.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
            ASSERT_TRUE(clicked && clicked->exitCode == 0);
            ASSERT_TRUE(
                desktoptest::waitUntil([&] { return desktoptest::inputFocusWithin(panel->winId()); }, 15.0))
                << roadState();
            ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("Escape")}));
            EXPECT_TRUE(desktoptest::waitUntil([&] { return !panel->isVisible(); }, 10.0)) << roadState();
        }
        EXPECT_TRUE(target().waitForText(rewritten, kLoadedBound)) << targetText() << " " << roadState();
        EXPECT_FALSE(panel->isVisible()) << roadState();
        EXPECT_TRUE(desktoptest::waitUntil(
            [&] { return desktoptest::clipboardTextReadElsewhere(5.0) == QByteArray("copied before"); },
            20.0))
            << desktoptest::clipboardTextReadElsewhere(5.0).value_or("(none)").toStdString();
        EXPECT_TRUE(target().answersKeys()) << targetText();
    }

    double secondsToPanel = 0;

    void scriptTheRewrite() {
        engine.setScript(FakeEngineScript()
                             .when({"rewrite-request", "..."})
                             .readInput()
                             .out(QStringLiteral("{\"replacementText\":\"%1\"}").arg(kRewrite).toUtf8()));
    }
};

using WriterRoad = OfficeRoad<OfficeDocument::writer>;
using CalcRoad = OfficeRoad<OfficeDocument::calc>;
using ImpressRoad = OfficeRoad<OfficeDocument::impress>;

TEST_F(WriterRoad, TheHotKeyReadsTheSelectedSentenceThroughAccessibility) {
    ASSERT_TRUE(target().prepareText(kText, int(kSelected.size()))) << targetText();
    launch();
    pressTheHotKey(kSelected, QStringLiteral("1"));
    // Nothing was asked of Writer but to read: its text is as it was, and it takes keys once the panel,
    // which has the keyboard, is closed.
    EXPECT_EQ(target().text(), kText);
    ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("Escape")}));
    ASSERT_TRUE(desktoptest::waitUntil([&] { return !panel->isVisible(); }, kLoadedBound)) << roadState();
    EXPECT_TRUE(target().answersKeys()) << targetText();
}

// The sentence is read through accessibility, not by the Copy menu item: Writer's menu, once that item is
// pressed, holds the keyboard.
TEST_F(WriterRoad, Ctrl1InThePanelRewritesTheSentenceInPlace) {
    desktoptest::ClipboardOwner person("copied before");
    ASSERT_TRUE(person.started());
    scriptTheRewrite();
    // Started before the person works in Writer, as at a desktop's start.
    launch();
    ASSERT_TRUE(target().prepareText(kText, int(kSelected.size()))) << targetText();
    pressTheHotKey(kSelected, QStringLiteral("1"));
    rewriteWithCtrl1(kRewritten);
}

// The person's way back: one Ctrl+Z in Writer takes the rewrite back to the sentence as it was (the paste is
// one edit in its undo, and nothing of ours acts on the document after it).
TEST_F(WriterRoad, OneUndoTakesTheRewriteBack) {
    scriptTheRewrite();
    launch();
    ASSERT_TRUE(target().prepareText(kText, int(kSelected.size()))) << targetText();
    pressTheHotKey(kSelected, QStringLiteral("1"));
    ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("ctrl+1")}));
    ASSERT_TRUE(desktoptest::waitUntil([&] { return !delegate->requestInProgress; }, kLoadedBound))
        << roadState();
    ASSERT_TRUE(target().waitForText(kRewritten, kLoadedBound)) << targetText() << " " << roadState();
    ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("ctrl+z")}));
    EXPECT_TRUE(target().waitForText(kText, kLoadedBound)) << targetText() << " " << roadState();
}

// The cell being edited is a text Calc has made: its selected words are read and replaced in place.
TEST_F(CalcRoad, Ctrl1RewritesTheWordsSelectedInACellBeingEdited) {
    desktoptest::ClipboardOwner person("copied before");
    ASSERT_TRUE(person.started());
    scriptTheRewrite();
    launch();
    ASSERT_TRUE(target().prepareText(kText, int(kSelected.size()))) << targetText();
    pressTheHotKey(kSelected, QStringLiteral("1"));
    rewriteWithCtrl1(kRewritten);
}

// A cell selected as a whole shows no text: Calc copies it when asked, and takes the rewrite as a paste. The
// read goes into none of the sheet's cells, so the panel comes within the read's own bounds, and Calc, whose
// menu is left alone, answers keys afterwards.
TEST_F(CalcRoad, Ctrl1RewritesACellSelectedAsAWhole) {
    desktoptest::ClipboardOwner person("copied before");
    ASSERT_TRUE(person.started());
    scriptTheRewrite();
    launch();
    ASSERT_TRUE(target().prepareCell(kText)) << targetText();
    pressTheHotKey(kText, QStringLiteral("3"));
    // The read's deadline and the copy's wait, with room for a busy machine.
    EXPECT_LT(secondsToPanel, 10.0) << roadState();
    rewriteWithCtrl1(kRewrite, false);
}

TEST_F(ImpressRoad, Ctrl1RewritesTheWordsSelectedInATitleBeingEdited) {
    desktoptest::ClipboardOwner person("copied before");
    ASSERT_TRUE(person.started());
    scriptTheRewrite();
    launch();
    ASSERT_TRUE(target().prepareText(kText, int(kSelected.size()))) << targetText();
    pressTheHotKey(kSelected, QStringLiteral("1"));
    rewriteWithCtrl1(kRewritten);
}

}  // namespace
}  // namespace quenmar::test::libreoffice_road_desktop_test
