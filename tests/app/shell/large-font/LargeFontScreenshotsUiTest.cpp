// Pictures at one and a half times the default font, as a desktop set to 144 dpi draws them: the rewrite
// panel, the About panel, the summary window, connection panes and the Assist window with a short
// conversation and with an explanation on a 1366 × 768 screen, light and dark, written to
// <build>/screenshots/<name>-large-light.png and -dark.png to be set beside the pictures at the default font.
// Our own windows are also checked for views cut off or drawn over each other. The scale is fixed when the
// application starts, so this program has its own entry.

#include "app/assistwindow/AssistWindowUiFixture.h"
#include "app/assistwindow/views/AssistChipButton.h"
#include "app/assistwindow/views/AssistUsageRing.h"
#include "app/extensions/PaneUiTesting.h"
#include "app/extensions/PostgresFamily.h"
#include "app/extensions/RedisFamily.h"
#include "app/extensions/views/PostgresConnectionForm.h"
#include "app/extensions/views/RedisConnectionForm.h"
#include "app/settings/SettingsTexts.h"
#include "app/shell/QuitQuestion.h"
#include "app/shell/RewritePanelController.h"
#include "app/shell/views/AboutPanel.h"
#include "app/shell/views/DocumentSummaryWindow.h"
#include "app/shell/views/RewritePanel.h"
#include "app/ui/Fonts.h"
#include "app/ui/views/AlertBox.h"
#include "app/ui/views/ElidingComboBox.h"
#include "support/widgets/WidgetTesting.h"
#include "support/widgets/WindowChecks.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFont>
#include <QLabel>
#include <QStyle>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>

namespace quenmar::test {
namespace {

// The shown views of `window` that are cut off (see clippedViews) or drawn over a sibling.
QStringList cutOrOverlapping(QWidget& window) {
    QStringList faults = clippedViews(window);
    QList<QWidget*> parents{&window};
    parents << window.findChildren<QWidget*>();
    for (const QWidget* parent : parents) {
        if (!parent->isVisible()) continue;
        QList<const QWidget*> shown;
        for (const QObject* object : parent->children()) {
            const auto* widget = qobject_cast<const QWidget*>(object);
            if (widget && widget->isVisible() && !widget->isWindow() && !widget->size().isEmpty())
                shown << widget;
        }
        for (qsizetype i = 0; i < shown.size(); ++i)
            for (qsizetype j = i + 1; j < shown.size(); ++j)
                if (shown[i]->geometry().intersects(shown[j]->geometry()))
                    faults << shown[i]->objectName() + QStringLiteral(": overlaps ") + shown[j]->objectName();
    }
    return faults;
}

TEST(LargeFontScreenshots, RewritePanel) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto view = std::make_unique<RewritePanel>();
    RewritePanel* panel = view.get();
    RewritePanelController controller(std::move(view));
    QCursor::setPos(200, 150);
    controller.show(PanelContext::forSelection("Hi team — teh deploy of the billing service is scheduled for "
                                               "thursday, please review the runbook.",
                                               false, QStringLiteral("gemma3 on localhost")),
                    [](PanelAction) {});
    QApplication::processEvents();
    // Never smaller than the panel's own size grown by the scale.
    EXPECT_GE(panel->width(), ui::scaled(RewritePanelController::width));
    EXPECT_GE(panel->height(), ui::scaled(RewritePanelController::height));
    saveScreenshots(*panel, QStringLiteral("rewrite-panel-large"));
    EXPECT_EQ(cutOrOverlapping(*panel), QStringList{});

    controller.showUnverified(
        QStringLiteral("The rewrite was pasted, but this application did not answer when its text was read "
                       "back. Look at your document: Copy puts the rewrite on the clipboard, Show opens it."),
        [] {}, [] {});
    QApplication::processEvents();
    saveScreenshots(*panel, QStringLiteral("rewrite-panel-notice-large"));
    EXPECT_EQ(cutOrOverlapping(*panel), QStringList{});
    QLocale::setDefault(QLocale::c());
}

TEST(LargeFontScreenshots, AboutPanelAndDocumentSummary) {
    AboutPanel about(QStringLiteral("1.4.0 (build 57 \u00B7 1a2b3c4)"));
    saveScreenshots(about, QStringLiteral("about-large"));
    // The glyph too: an icon would not draw it larger than its largest picture.
    EXPECT_EQ(child<QLabel>(&about, QStringLiteral("icon"))->pixmap().size(), QSize(96, 96));
    EXPECT_EQ(cutOrOverlapping(about), QStringList{});

    DocumentSummaryWindow summary;
    QString text = QStringLiteral(
        "## Summary\n\nRevenue grew 12% over the quarter, led by the services business. Hardware sales "
        "were flat; two product lines were retired.\n\n## Key points\n\n");
    for (int i = 1; i <= 12; ++i)
        text += QStringLiteral(
                    "- Point %1: the regional teams met their targets, and costs stayed within plan.\n")
                    .arg(i);
    summary.setState({"Quarterly Report.final.pdf", "Generated by llama3 from 3 sections", false, text, false,
                      true, true, "Close"},
                     true);
    saveScreenshots(summary, QStringLiteral("document-summary-large"));
    EXPECT_EQ(cutOrOverlapping(summary), QStringList{});
    // Escape over the summary not kept: the line says why the window stays, whole.
    summary.setState(
        {"Quarterly Report.final.pdf",
         "The summary is not copied or saved yet: Copy or Save\u2026 keeps it, Close discards it.", false,
         text, false, true, true, "Close"},
        true);
    saveScreenshots(summary, QStringLiteral("document-summary-escape-large"));
    EXPECT_EQ(cutOrOverlapping(summary), QStringList{});
}

// The questions asked before work is lost: Quit's, naming everything, and the title bar's close over a
// settings change and over a summary.
TEST(LargeFontScreenshots, QuestionsBeforeWorkIsLost) {
    const std::pair<const char*, ui::Alert> questions[] = {
        {"quit-question",
         QuitQuestion::alert(
             {SettingsTexts::unsavedAtQuit, QStringLiteral("A question typed in Ask, not sent yet"),
              QStringLiteral("The summary of Quarterly Report.final.pdf, still being made")})},
        {"settings-close-question",
         {SettingsTexts::closeQuestion,
          SettingsTexts::closeQuestionText,
          {{SettingsTexts::save}, {SettingsTexts::discardChanges, true}, {SettingsTexts::cancel}},
          ui::AlertStyle::warning}},
    };
    for (const auto& [name, alert] : questions) {
        SCOPED_TRACE(name);
        ui::AlertBox box(alert);
        saveScreenshots(box, QStringLiteral("%1-large").arg(QLatin1String(name)));
    }
}

const QString kConnections =
    R"({"connections":[{"name":"prod","host":"db.example","port":5432,"database":"shop",)"
    R"("user":"quenmar_monitor","sslMode":"verify-full","sslCa":"/home/me/.postgresql/root.crt",)"
    R"("queryTimeoutSeconds":30},{"name":"reporting","host":"10.0.4.12","port":6432,)"
    R"("database":"warehouse","user":"reader","ssl":"no-verify"}]})";

TEST(LargeFontScreenshots, PostgresPane) {
    PaneUi<PostgresFamily, PostgresConnectionForm> f;
    f.pane->helpPanel().refreshIfStale(30);
    f.finish(0, kConnections);
    f.select(0);
    layOutAsPage(*f.pane);
    saveScreenshots(*f.pane, QStringLiteral("postgres-pane-large"));
}

TEST(LargeFontScreenshots, AssistWindow) {
    AssistWindowUiFixture f;
    f.c().showChat("llama3.1:8b", false, true);
    const AssistSourceStatus orders{.command = "pg",
                                    .name = "orders-db",
                                    .title = "orders-db",
                                    .tooltip = "PostgreSQL orders-db",
                                    .readAt = std::nullopt};
    f.c().setChips({{"pg", "orders-db"}}, {}, "llama3.1:8b", {"deploy-notes.md"}, {}, {{"pg", orders}});
    f.c().configureWebToggle(true, true, "Web search is on for this conversation.");
    f.c().submit("Why did checkout get slower after Tuesday's deploy?");
    const AssistContext context{.fraction = 0.12,
                                .percent = 12,
                                .used = 15360,
                                .remaining = 112640,
                                .state = "ok",
                                .window = "128K tokens"};
    f.c().appendAnswer(
        "Checkout slowed because **row locks on `orders`** now last longer: the new coupon check "
        "holds its transaction open while it calls the pricing service.",
        context, "Read from orders-db.", "", "");
    f.window->resize(ui::scaled(560), ui::scaled(720));
    f.settle();
    saveScreenshots(*f.window, QStringLiteral("assist-window-large"));
    // Whole at every width: near the widths where the ring moves up beside the chips, a plan that counted
    // the ring or the spacing at their default sizes would squeeze the chips. (Not checked for overlaps: the
    // composer's hint lies over its text on purpose.)
    for (int width = ui::scaled(400); width <= ui::scaled(560); width += ui::scaled(10)) {
        SCOPED_TRACE(width);
        f.window->resize(width, ui::scaled(720));
        f.settle();
        EXPECT_EQ(clippedViews(*f.window), QStringList{});
        for (const QString& name :
             {QStringLiteral("systemChip"), QStringLiteral("modelChip"), QStringLiteral("filesChip")}) {
            const auto* chip = child<AssistChipButton>(f.window, name);
            EXPECT_GE(chip->width(), chip->sizeHint().width()) << name.toStdString() << " is cut";
        }
    }
    // The composer up close: its "+" is drawn in both palettes.
    saveScreenshots(*f.window->composerArea()->composer(), QStringLiteral("assist-composer-large"));
}

// An explanation on a 1366 × 768 screen, placed as the window places itself: its chips whole (they wrap
// rather than read "Nothing att…"), one note under the answer, and a ring that says a small use is one.
TEST(LargeFontScreenshots, AnExplanationOnASmallScreenShowsItsChipsWhole) {
    AssistWindowUiFixture f;
    const QRect available(0, 27, 1366, 741);
    f.screens.all = {{QRect(0, 0, 1366, 768), available}};
    f.screens.at = QPoint(600, 400);
    AssistResult result;
    result.task = AssistTask::explain;
    result.model = "gemma3:12b";
    result.text = "The retry waits longer each time (1 s, 4 s, 16 s) and gives up after the third.";
    f.c().showResult(result, false);
    f.c().setChips({}, {}, "gemma3:12b", {"Selection"}, {}, {});
    f.c().updateContext({.fraction = 0.003,
                         .percent = 0,
                         .used = 390,
                         .remaining = 127610,
                         .state = "ok",
                         .window = "128K tokens"});
    f.settle();
    saveScreenshots(*f.window, QStringLiteral("assist-explanation-large"));
    EXPECT_TRUE(available.contains(f.window->frameGeometry()))
        << f.window->frameGeometry().x() << "," << f.window->frameGeometry().y() << " "
        << f.window->frameGeometry().width() << "x" << f.window->frameGeometry().height();
    for (const QString& name :
         {QStringLiteral("systemChip"), QStringLiteral("modelChip"), QStringLiteral("filesChip")}) {
        const auto* chip = child<AssistChipButton>(f.window, name);
        EXPECT_TRUE(chip->isVisible()) << name.toStdString();
        EXPECT_GE(chip->width(), chip->sizeHint().width()) << name.toStdString() << " is cut";
    }
    const auto* detail = child<QComboBox>(f.window, QStringLiteral("detailPopup"));
    EXPECT_GE(detail->width(), detail->sizeHint().width()) << "the answer length is cut";
    EXPECT_EQ(clippedViews(*f.window), QStringList{});
    EXPECT_EQ(f.c().transcript().size(), 2) << "the answer and one note";
    EXPECT_EQ(child<AssistUsageRing>(f.window, QStringLiteral("usageRing"))->shownText(), "<1%");
}

// A connection form's TLS choice at its own width: every mode shown whole in the box (the longer ones by
// their names), never cut mid-word.
TEST(LargeFontScreenshots, TheTlsChoiceIsShownWhole) {
    PaneUi<RedisFamily, RedisConnectionForm> f;
    f.pane->helpPanel().refreshIfStale(30);
    f.finish(0, R"({"connections":[]})");
    layOutAsPage(*f.pane);
    auto* popup = child<ui::ElidingComboBox>(f.pane.get(), QStringLiteral("tlsModePopup"));
    for (int i = 0; i < popup->count(); ++i) {
        popup->setCurrentIndex(i);
        SCOPED_TRACE(popup->currentText().toStdString());
        EXPECT_FALSE(popup->shownText().endsWith(QChar(0x2026))) << popup->shownText().toStdString();
        if (popup->currentData().toString() == QLatin1String("verify-full"))
            saveScreenshots(*f.pane, QStringLiteral("redis-pane-large"));
    }
}

}  // namespace
}  // namespace quenmar::test

// A widget application as the other widget tests have it, on a desktop that asks for text one and a half
// times the default: 144 dpi, with Qt's own scaling off so the font resolution, not the pixel ratio, grows.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_FONT_DPI", QByteArrayLiteral("144"));
    qputenv("QT_ENABLE_HIGHDPI_SCALING", QByteArrayLiteral("0"));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") + QUENMAR_OFFSCREEN_SCREEN);
    QApplication app(argc, argv);
    if (std::abs(quenmar::ui::fontScale() - 1.5) > 0.001) {
        std::fprintf(stderr, "the desktop's font scale is %g, not 1.5: these pictures would not be large\n",
                     quenmar::ui::fontScale());
        return 1;
    }
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(QApplication::style()->standardPalette());
    // The widget tests' font, as this desktop draws it.
    QFont font(QStringLiteral("DejaVu Sans"));
    quenmar::ui::setPixelSize(font, quenmar::ui::scaledF(13));
    QApplication::setFont(font);
    return RUN_ALL_TESTS();
}
