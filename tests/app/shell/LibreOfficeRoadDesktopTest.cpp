// The hot key in LibreOffice Writer with the GTK 3 toolkit: Writer's page makes its paragraphs only as they
// are asked for, and no walk of ours goes into it; the paragraph that holds the focus is known from Writer's
// own announcement of it, so the sentence is read through accessibility within the read's bounds, not copied
// by the program. LibreOffice starts once for the suite, with a profile of its own, and is stopped at its
// end.

#include "RealPrograms.h"
#include "RewriteRoadDesktopFixture.h"

#include "DesktopFixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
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

class WriterRoad : public RewriteRoadDesktopFixture {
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
            office() = std::make_unique<LibreOfficeTarget>(OfficeDocument::writer, kText);
            ASSERT_TRUE(office()->started()) << "LibreOffice did not start";
            std::cout << "LibreOffice started in " << office()->startSeconds() << " s\n";
        }
    }

    LibreOfficeTarget& target() { return *office(); }
};

TEST_F(WriterRoad, TheHotKeyReadsTheSelectedSentenceThroughAccessibility) {
    ASSERT_TRUE(target().prepareText(kText, int(kSelected.size())))
        << target().text().value_or(QStringLiteral("(none)")).toStdString();
    launch();
    ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("super+shift+r")}));
    ASSERT_TRUE(desktoptest::waitUntil([&] { return panel && panel->isVisible(); }, kLoadedBound))
        << roadState();
    // What the screen shows, for a person to look at: Writer's page with the panel over it.
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QDir::current().filePath(QStringLiteral("libreoffice-writer-panel.png")));
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("selectionPreview"))->text(),
              QStringLiteral("“%1”").arg(kSelected))
        << roadState();
    EXPECT_TRUE(log().contains(QStringLiteral(" shortcut.capture route=1 "))) << roadState();
    // Nothing was asked of Writer but to read: its text is as it was, and it takes keys once the panel,
    // which has the keyboard, is closed.
    EXPECT_EQ(target().text(), kText);
    ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("Escape")}));
    ASSERT_TRUE(desktoptest::waitUntil([&] { return !panel->isVisible(); }, kLoadedBound)) << roadState();
    EXPECT_TRUE(target().answersKeys()) << target().text().value_or(QStringLiteral("(none)")).toStdString();
}

// Ctrl+1 in the panel reaches the panel, not Writer (where it makes a heading): the panel has the X input
// focus over Writer, the sentence is rewritten in place, the person's clipboard is theirs afterwards and
// Writer answers keys.
TEST_F(WriterRoad, Ctrl1InThePanelRewritesTheSentenceInPlace) {
    desktoptest::ClipboardOwner person("copied before");
    ASSERT_TRUE(person.started());
    engine.setScript(FakeEngineScript()
                         .when({"rewrite-request", "..."})
                         .readInput()
                         .out(QStringLiteral("{\"replacementText\":\"%1\"}").arg(kRewrite).toUtf8()));
    // Started before the person works in Writer, as at a desktop's start.
    launch();
    ASSERT_TRUE(target().prepareText(kText, int(kSelected.size())))
        << target().text().value_or(QStringLiteral("(none)")).toStdString();
    ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("super+shift+r")}));
    ASSERT_TRUE(desktoptest::waitUntil([&] { return panel && panel->isVisible(); }, kLoadedBound))
        << roadState();
    // The keyboard is the panel's on the X server itself, not only in Qt's view of it.
    ASSERT_TRUE(desktoptest::waitUntil([&] { return desktoptest::inputFocusWithin(panel->winId()); }, 15.0))
        << roadState();
    // Read through accessibility: Writer's Copy menu item, once pressed, leaves its menu holding the
    // keyboard.
    EXPECT_TRUE(log().contains(QStringLiteral(" shortcut.capture route=1 "))) << roadState();
    ASSERT_TRUE(desktoptest::pressKeys({QStringLiteral("ctrl+1")}));
    EXPECT_TRUE(target().waitForText(kRewritten, kLoadedBound))
        << target().text().value_or(QStringLiteral("(none)")).toStdString() << " " << roadState();
    ASSERT_TRUE(desktoptest::waitUntil([&] { return !delegate->requestInProgress; }, kLoadedBound))
        << roadState();
    EXPECT_FALSE(panel->isVisible()) << roadState();
    EXPECT_TRUE(desktoptest::waitUntil(
        [&] { return desktoptest::clipboardTextReadElsewhere(5.0) == QByteArray("copied before"); }, 20.0))
        << desktoptest::clipboardTextReadElsewhere(5.0).value_or("(none)").toStdString();
    EXPECT_TRUE(target().answersKeys()) << target().text().value_or(QStringLiteral("(none)")).toStdString();
}

}  // namespace
}  // namespace quenmar::test::libreoffice_road_desktop_test
