// Every kind of window of ours at one and a half times the default font on the 1280×800 test screen, each
// with the longest text it shows and fitted as the program fits every window (ui::keepWindowsWithinScreens):
// its frame lies within the screen's free area and nothing in it is cut off, so that its buttons can be
// reached. Pictures of the result window ("Rewrite ready") and of the panel holding the longest sentence a
// late paste ends with: rewrite-ready-large-*.png and rewrite-panel-late-paste-large-*.png.

#include "app/assistwindow/AssistWindowTexts.h"
#include "app/assistwindow/AssistWindowUiFixture.h"
#include "app/conversations/views/ConversationHistoryWindow.h"
#include "app/settings/views/SettingsWindow.h"
#include "app/shell/QuitQuestion.h"
#include "app/shell/RewritePanelController.h"
#include "app/shell/views/AboutPanel.h"
#include "app/shell/views/DocumentSummaryWindow.h"
#include "app/shell/views/RewritePanel.h"
#include "app/ui/views/AlertBox.h"
#include "app/ui/views/WindowFit.h"
#include "selection/WriteOutcome.h"
#include "support/FakePreferences.h"
#include "support/ui/FakeDialogs.h"
#include "support/widgets/WidgetTesting.h"
#include "support/widgets/WindowChecks.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace every_window_fits_test {
namespace {

void settle() {
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

std::string describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Within the free area of its screen, and nothing in it cut off.
void expectFits(QWidget& window) {
    settle();
    const QRect area = window.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window.frameGeometry()))
        << describe(window.frameGeometry()) << " on " << describe(area);
    EXPECT_EQ(clippedViews(window), QStringList{});
}

// The longest sentence a paste not seen in time ends with, as the panel tells it.
QString longestLatePasteNotice() {
    QString longest;
    for (const LatePaste::Ending ending :
         {LatePaste::Ending::restored, LatePaste::Ending::newerCopyKept, LatePaste::Ending::handedOn}) {
        for (const bool read : {false, true}) {
            const QString sentence = latePasteSentence({ending, read});
            if (sentence.size() > longest.size()) longest = sentence;
        }
    }
    return longest +
           QStringLiteral(" Look at your document: Copy puts the rewrite on the clipboard, Show opens it.");
}

const QString kLongRewrite = QStringLiteral(
    "The draft is basically fine. The second paragraph repeats what the first one says about the billing "
    "service, so it could go; the deploy is scheduled for Thursday, and the runbook has been reviewed by "
    "both teams. Please read the section on rollbacks before the meeting, and bring the numbers from last "
    "quarter's incidents so that we can decide whether the on-call rota needs a third person.");

class EveryWindowFits : public ::testing::Test {
protected:
    EveryWindowFits() {
        ui::keepWindowsWithinScreens();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~EveryWindowFits() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(EveryWindowFits, TheRewritePanelInEachOfItsStates) {
    auto view = std::make_unique<RewritePanel>();
    RewritePanel* panel = view.get();
    RewritePanelController controller(std::move(view));
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    QCursor::setPos(area.center());
    {
        SCOPED_TRACE("actions");
        controller.show(
            PanelContext::forSelection(kLongRewrite, true, QStringLiteral("gemma3:12b on localhost")),
            [](PanelAction) {});
        expectFits(*panel);
    }
    {
        SCOPED_TRACE("an error");
        controller.showError(QStringLiteral("The engine failed: ") + kLongRewrite + kLongRewrite);
        expectFits(*panel);
    }
    {
        SCOPED_TRACE("a notice, then its late paste's sentence");
        const quint64 notice = controller.showUnverified(
            writeSentence(WriteCheck::pasteNotYetTaken) +
                QStringLiteral(
                    " Look at your document: Copy puts the rewrite on the clipboard, Show opens it."),
            [] {}, [] {});
        expectFits(*panel);
        ASSERT_TRUE(controller.updateNotice(notice, longestLatePasteNotice()));
        expectFits(*panel);
        for (const QString& name : {QStringLiteral("copyRewrite"), QStringLiteral("showRewrite")}) {
            const QWidget* button = child<QWidget>(panel, name);
            EXPECT_TRUE(button->isVisible());
            EXPECT_TRUE(area.contains(QRect(button->mapToGlobal(QPoint()), button->size())))
                << name.toStdString();
        }
        saveScreenshots(*panel, QStringLiteral("rewrite-panel-late-paste-large"));
    }
}

// The rewrite the document did not take, in its own window: opened again and again (a window shown before
// knows the frame around it, a new one does not yet), each time within the screen.
TEST_F(EveryWindowFits, TheResultWindowEachTimeItOpens) {
    AssistWindowUiFixture f;
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    f.screens.all = {{QApplication::primaryScreen()->geometry(), area}};
    f.screens.at = area.center();
    for (int opening = 1; opening <= 4; ++opening) {
        SCOPED_TRACE(opening);
        f.c().showUnappliedRewrite(kLongRewrite + QStringLiteral("\n\n") + kLongRewrite,
                                   QStringLiteral("Fix grammar"), AssistWindowTexts::unappliedStatus);
        expectFits(*f.window);
        if (opening == 1) saveScreenshots(*f.window, QStringLiteral("rewrite-ready-large"));
        f.c().closeButtonPressed();
        settle();
    }
}

TEST_F(EveryWindowFits, TheOtherWindows) {
    {
        SCOPED_TRACE("About");
        AboutPanel about(QStringLiteral("1.4.0 (build 57 \u00B7 1a2b3c4)"));
        about.show();
        expectFits(about);
    }
    {
        SCOPED_TRACE("the summary");
        DocumentSummaryWindow summary;
        QString text;
        for (int i = 0; i < 40; ++i) text += QStringLiteral("- ") + kLongRewrite + QStringLiteral("\n");
        summary.setState({"Quarterly Report.final.pdf", "Generated by llama3 from 3 sections", false, text,
                          false, true, true, "Close"},
                         true);
        summary.present();
        expectFits(summary);
    }
    {
        SCOPED_TRACE("an alert");
        ui::AlertBox alert(QuitQuestion::alert(
            {QStringLiteral("Changes in Settings that are not saved"), kLongRewrite,
             QStringLiteral("The summary of Quarterly Report.final.pdf, still being made")},
            {}));
        alert.show();
        expectFits(alert);
    }
    FakePreferences defaults;
    FakeDialogs dialogs;
    {
        SCOPED_TRACE("Settings");
        std::unique_ptr<SettingsWindow> settings =
            SettingsWindow::make(SettingsViewContext{}, defaults, dialogs);
        settings->present();
        expectFits(*settings);
    }
    {
        SCOPED_TRACE("History");
        ConversationHistoryWindow history;
        history.present();
        expectFits(history);
    }
}

}  // namespace
}  // namespace every_window_fits_test
}  // namespace quenmar::test
