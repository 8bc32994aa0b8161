// The semantic index panel's widgets over its model: edits and clicks reach the model, its look reaches the
// controls, and a running build as a person sees it.

#include "app/engine/EngineTestSupport.h"
#include "app/extensions/PaneUiTesting.h"
#include "app/extensions/views/PrometheusIndexView.h"
#include "app/ui/views/SpinningIndicator.h"
#include "support/FakeClock.h"
#include "support/FakeEngineSettings.h"
#include "support/FakeExtensionRuns.h"
#include "support/knowledge/LiteralTextProbe.h"
#include "support/ui/FakeDialogs.h"
#include "support/widgets/WidgetTesting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace prometheus_index_view_ui_test {
namespace {

using quenmar::testing::FakeEngineSettings;
using quenmar::testing::FakeExtensionRuns;

// Three passes, so events queued while earlier ones are handled get their turn too. It waits for
// nothing: only what is already queued, such as the result of a finished run, is delivered.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// One long pass in the order a person would work: choose a provider, type its two fields, refresh
// one technology, build, stop. Each step relies on the state the last one left, and the runs are
// addressed by the order they began: 0 is the refresh, 1 the build.
TEST(PrometheusIndexView, DrivesTheModelAndShowsARunningBuild) {
    auto runs = std::make_shared<FakeExtensionRuns>();
    auto settings = std::make_shared<FakeEngineSettings>();
    FakePreferences preferences;
    FakeDialogs dialogs;
    // Declared after the preferences and dialogs the view is given, so it is destroyed before them
    // and takes the view, its child, along.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Semantic index"));
    auto* view =
        new PrometheusIndexView({runs, settings, std::make_shared<FakeEmbeddingKeyStore>(), preferences,
                                 dialogs, QProcessEnvironment(), QLocale(QLocale::English)},
                                &window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(view);
    view->setConnectionName(QStringLiteral("prod"));
    view->updateEnabled();
    // isVisible() is true only once the whole parent chain is shown, so the checks on the turn-on
    // button need this.
    window.show();

    auto* turnOn = child<QPushButton>(view, "turnOnButton");
    auto* build = child<QPushButton>(view, "buildButton");
    EXPECT_TRUE(turnOn->isVisible());
    EXPECT_FALSE(build->isEnabled());

    auto* popup = child<QComboBox>(view, "providerPopup");
    EXPECT_EQ(popup->currentText(), "Built-in model");
    popup->setCurrentIndex(2);
    // setCurrentIndex() alone does not emit activated(), which Qt keeps for a person's choice, so
    // the test emits it by hand.
    emit popup->activated(2);
    auto* endpoint = child<QLineEdit>(view, "endpointField");
    auto* model = child<QLineEdit>(view, "modelField");
    EXPECT_TRUE(endpoint->isEnabled());
    // An endpoint alone is not enough to build. The button comes on only after the model name is
    // typed as well.
    QTest::keyClicks(endpoint, "http://127.0.0.1:11434/v1/embeddings");
    EXPECT_FALSE(build->isEnabled());
    QTest::keyClicks(model, "nomic-embed-text");
    EXPECT_TRUE(build->isEnabled());
    EXPECT_FALSE(turnOn->isVisible());

    QTest::keyClicks(child<QLineEdit>(view, "technologyField"), "mysql");
    // Clicked just before the refresh to show that the box adds nothing to the arguments when a
    // technology is named: the expected command carries only the jobs filter.
    QTest::mouseClick(child<QCheckBox>(view, "staleOnly"), Qt::LeftButton);
    QTest::keyClick(child<QLineEdit>(view, "technologyField"), Qt::Key_Return);
    // Fatal, because the next line indexes into the list.
    ASSERT_EQ(runs->runs.size(), 1u);
    EXPECT_EQ(runs->runs[0].arguments,
              QStringList({"prom", "index-refresh", "prod", "--jobs", "mysql", "--json"}));
    // The refresh is ended before the build is pressed, so the two runs do not overlap.
    runs->finish(0, QStringLiteral(R"({"configured":false,"targetsRead":1})"));
    settle();

    QTest::mouseClick(build, Qt::LeftButton);
    ASSERT_EQ(runs->runs.size(), 2u);
    EXPECT_EQ(runs->runs[1].arguments, QStringList({"prom", "index-build", "prod", "--json"}));
    // The view shares this settings object, so the typed model name must be in it by the time the
    // build is launched.
    EXPECT_EQ(settings->current.metricEmbeddingModel, "nomic-embed-text");
    // The fake holds each run until told otherwise. Starting run 1 and sending one progress line
    // leaves the build in mid-air for the checks below, with Stop on, and Build and the endpoint
    // field off.
    runs->start(1);
    runs->emitLine(1, R"({"type":"progress","stage":"embed","done":1200,"of":4000,"metrics":30})");
    settle();
    auto* stop = child<QPushButton>(view, "stopButton");
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(build->isEnabled());
    EXPECT_FALSE(endpoint->isEnabled());
    EXPECT_TRUE(child<ui::SpinningIndicator>(view, "progress")->isSpinning());
    // Compared with the model's own text, not fixed wording: what matters here is that the label
    // follows the model.
    EXPECT_EQ(child<QLabel>(view, "reportLabel")->text(), view->model().look().report.text);
    saveScreenshots(window, QStringLiteral("prometheus-index-running"));

    QTest::mouseClick(stop, Qt::LeftButton);
    // The 1 is the run's index, not an exit code. The run ends with a readable answer, yet the
    // label must say it was stopped: a reply that comes after Stop does not replace that text.
    runs->finish(1, QStringLiteral("{}"));
    settle();
    EXPECT_EQ(child<QLabel>(view, "reportLabel")->text(), PrometheusIndexModel::stoppedText);
    EXPECT_FALSE(child<ui::SpinningIndicator>(view, "progress")->isSpinning());
}

// The panel over held runs, for the connection "prod".
struct IndexPanel {
    // Members are built in this order and destroyed in reverse. The runs and fakes must come
    // before the view, whose initializer uses them, and the window goes before the fakes, deleting
    // the view with it.
    std::shared_ptr<FakeExtensionRuns> runs = std::make_shared<FakeExtensionRuns>();
    FakePreferences preferences;
    FakeDialogs dialogs;
    QWidget window;
    PrometheusIndexView* view = new PrometheusIndexView(
        {runs, std::make_shared<FakeEngineSettings>(), std::make_shared<FakeEmbeddingKeyStore>(), preferences,
         dialogs, QProcessEnvironment(), QLocale(QLocale::English)},
        &window);

    IndexPanel() {
        (new QVBoxLayout(&window))->addWidget(view);
        view->setConnectionName(QStringLiteral("prod"));
        view->updateEnabled();
        window.show();
    }
    // Refresh technology for "mysql", answered by `reply`.
    void refresh(Result<QString, ExtensionRunError> reply) {
        QTest::keyClicks(child<QLineEdit>(view, "technologyField"), "mysql");
        QTest::keyClick(child<QLineEdit>(view, "technologyField"), Qt::Key_Return);
        // Usable once per panel, since the refresh must be its first run. A failed ASSERT leaves
        // only this function, so the calling test carries on.
        ASSERT_EQ(runs->runs.size(), 1u);
        runs->finish(0, std::move(reply));
        settle();
    }
};

// The engine's words reach the report line and its tooltip as they are; an image in them is never loaded.
TEST(PrometheusIndexView, OutsideTextIsShownLiterally) {
    const LiteralTextProbe probe;
    for (const QString& text : probe.texts()) {
        SCOPED_TRACE(text.toStdString());
        // A new panel for each text, because refresh() expects its run to be the first one.
        IndexPanel panel;
        panel.refresh(ExtensionRunError(ExtensionFailure::failed(text)));
        auto* report = child<QLabel>(panel.view, "reportLabel");
        // Left at its default, a QLabel guesses the format from the content and would render
        // markup in the text.
        EXPECT_EQ(report->textFormat(), Qt::PlainText);
        EXPECT_EQ(report->text(), text);
        // A tooltip has no format setting and Qt guesses there too, so the comparison is made on
        // what would be shown and not on the raw string.
        EXPECT_EQ(shownAsToolTip(report->toolTip()), text);
        (void)panel.window.grab();
    }
    // Checked after the loop, when the panels have also been painted by grab(), so a load set off
    // by painting would count.
    probe.expectFifoUntouched();
}

// Builds the whole page through its factory and follows a row click from the connection list to
// the index view, whose status button stays off until a connection is chosen.
TEST(PrometheusIndexView, ThePageAnnouncesItsConnection) {
    auto runs = std::make_shared<FakeExtensionRuns>();
    auto settings = std::make_shared<FakeEngineSettings>();
    FakeClock clock;
    FakeDialogs dialogs;
    FakePreferences preferences;
    const ExtensionsPage::Pane pane = paneFactory(
        "prom", {runs, clock, dialogs, [](const QUrl&) {}, settings, nullptr, &preferences})(nullptr);
    // The page has no parent, so the test owns it. It is destroyed before the clock, dialogs and
    // preferences declared above.
    std::unique_ptr<QWidget> page(pane.widget);
    page->show();
    auto* index = page->findChild<PrometheusIndexView*>();
    ASSERT_NE(index, nullptr);
    EXPECT_FALSE(child<QPushButton>(index, "statusButton")->isEnabled());

    // Starts the list read, which is run 0 and is answered on the next line.
    pane.panel->refreshIfStale(30);
    runs->finish(0, QStringLiteral(R"({"connections":[{"name":"prod","url":"https://prom.example:9090"}]})"));
    settle();
    auto* list = child<QListWidget>(page.get(), "connectionList");
    // Item views take mouse events on their viewport, and visualItemRect() gives the row's place
    // in the viewport's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    settle();
    EXPECT_EQ(index->model().connectionName(), "prod");
    EXPECT_TRUE(child<QPushButton>(index, "statusButton")->isEnabled());
}

}  // namespace
}  // namespace prometheus_index_view_ui_test
}  // namespace quenmar::test
