// The Prometheus pane by real clicks and typing, beyond the frame's cases (ConnectionPanesUiTest): a listed
// server filling the form and the capacity table, its save, the form held during a test while the capacity
// table stays usable, the whole page with its index panel by keyboard and at a large font.

#include "app/extensions/PaneUiTesting.h"
#include "app/extensions/PrometheusFamily.h"
#include "app/extensions/views/HardwareCapacityView.h"
#include "app/extensions/views/PrometheusConnectionForm.h"
#include "support/FakeEngineSettings.h"
#include "support/FakePreferences.h"
#include "support/GTestQtPrinters.h"
#include "support/widgets/WindowChecks.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace prometheus_connections_ui_test {
namespace {

using Ui = PaneUi<PrometheusFamily, PrometheusConnectionForm, PrometheusConnectionsViewController>;

// Drives the Prometheus pane as a user would, with the engine's runs held until a test answers
// them by index. Run 0 is the list read that refreshIfStale() starts, and the save or connection
// test that follows is run 1, so the indexes depend on the order of the calls. The first two tests
// work through the PaneUi helper; the last builds the page with paneFactory() and measures its
// layout and keyboard order.
const QString kProfile =
    R"({"resource":"node-1 /dev/nvme0n1","disk":"nvme0n1","source":"cloud volume settings",)"
    R"("checkedAt":"2025-02-03","confidence":"provisioned","storageType":"NVMe","iops":3000,)"
    R"("readMiBPerSecond":250})";
// Built from kProfile, so it has to stay below it: globals in one file are initialised from top to
// bottom. "prod" sets each field the form shows, and "lab" has only a name and a URL, which brings
// out the defaults.
const QString kListed =
    R"({"connections":[{"name":"prod","url":"https://prom.prod.example:9090","backend":"thanos",)"
    R"("queryTimeoutSeconds":60,"burstAccuracy":true,"histogramQuantiles":"p99","alertmanagerUrl":"",)"
    R"("capacityProfiles":[)" +
    kProfile + R"(]},)" + R"({"name":"lab","url":"http://lab.example:9090"}]})";

TEST(PrometheusConnectionsUi, ARowFillsTheFormAndSaves) {
    Ui ui;
    EXPECT_EQ(ui.pane->windowTitle(), "Prometheus");
    ui.pane->helpPanel().refreshIfStale(30);
    ui.finish(0, kListed);
    // Typed before any row is chosen; selecting a row must clear it, or the text would belong to
    // the wrong server.
    ui.find<QLineEdit>("tokenField")->setText("typed before");
    ui.select(0);
    EXPECT_EQ(ui.find<QLineEdit>("urlField")->text(), "https://prom.prod.example:9090");
    EXPECT_EQ(ui.find<QLineEdit>("tokenField")->text(), "");
    EXPECT_EQ(ui.find<QComboBox>("backendPopup")->currentText(), "Thanos");
    // The hint follows the backend: 30 seconds for Thanos here, 10 for the Prometheus row selected
    // at the end.
    EXPECT_EQ(ui.find<QLineEdit>("queryTimeoutField")->placeholderText(),
              "Default: 30 seconds (maximum 120)");
    EXPECT_EQ(ui.find<QComboBox>("quantilesPopup")->currentText(), "p99");
    EXPECT_TRUE(ui.find<QCheckBox>("burstAccuracyCheckbox")->isChecked());
    auto* capacity = ui.pane->findChild<HardwareCapacityView*>();
    ASSERT_TRUE(capacity);
    EXPECT_EQ(capacity->table()->rowCount(), 1);

    ui.click("saveButton");
    // Reads the same JSON the list carried and lets the profile class write the expected
    // arguments. This checks that the profile passes through the table and the save unchanged,
    // without spelling out its serialised form.
    const auto read = HardwareCapacityProfile::fromJson(QJsonDocument::fromJson(kProfile.toUtf8()).object());
    ASSERT_TRUE(read);
    const HardwareCapacityProfile profile = *read;
    const QStringList capacityArguments =
        HardwareCapacityProfile::arguments(QList<HardwareCapacityProfile>{profile}).value();
    // The listed empty alertmanager URL is sent as "none", and the switched-on checkbox as "on".
    EXPECT_EQ(ui.runs->runs.at(1).arguments,
              QStringList({"prom", "add", "prod", "--url", "https://prom.prod.example:9090", "--backend",
                           "thanos", "--query-timeout-seconds", "60", "--burst-accuracy", "on",
                           "--histogram-quantiles", "p99", "--alertmanager-url", "none"}) +
                  capacityArguments + QStringList{"--json"});
    EXPECT_EQ(capacityArguments.first(), "--capacity-profiles-json");

    // A row without profiles empties the table; Prometheus has its own default timeout.
    ui.select(1);
    EXPECT_EQ(capacity->table()->rowCount(), 0);
    EXPECT_EQ(ui.find<QLineEdit>("queryTimeoutField")->placeholderText(),
              "Default: 10 seconds (maximum 120)");
}

TEST(PrometheusConnectionsUi, ATestHoldsTheFormButNotTheCapacityTable) {
    Ui ui;
    ui.pane->helpPanel().refreshIfStale(30);
    ui.finish(0, kListed);
    ui.select(0);
    // Run 1 is left unanswered until finish(1, ...) below, so the checks in between see the pane
    // while the test is still going.
    ui.click("testButton");
    auto* capacity = ui.pane->findChild<HardwareCapacityView*>();
    for (const char* name : {"nameField", "urlField", "tokenField", "queryTimeoutField", "alertmanagerField"})
        EXPECT_FALSE(ui.find<QLineEdit>(name)->isEnabled()) << name;
    EXPECT_FALSE(ui.find<QComboBox>("backendPopup")->isEnabled());
    EXPECT_FALSE(ui.find<QListWidget>("connectionList")->isEnabled());
    EXPECT_FALSE(ui.find<QPushButton>("saveButton")->isEnabled());
    // The table is checked as well as its view, because a child widget can be disabled on its own.
    EXPECT_TRUE(capacity->isEnabled());
    EXPECT_TRUE(capacity->table()->isEnabled());
    ui.finish(1, R"({"server":{"version":"0.34.1","url":"https://prom.prod.example:9090","series":52000}})");
    EXPECT_TRUE(ui.find<QLineEdit>("nameField")->isEnabled());
    EXPECT_EQ(ui.find<QLabel>("statusLabel")->toolTip(), ui.status());
}

// The page with its index panel at its foot, as the Extensions tab shows it: Tab goes down it as it reads,
// every control named, nothing cut at 1.5 times the font, no box scrolling inside it, and the panel's labels
// in the form's label column.
TEST(PrometheusConnectionsUi, TheWholePageByKeyboardAndAtALargeFont) {
    // Each pass builds its own page under its own font, so no layout is carried over from one size
    // to the other.
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        const ScaledApplicationFont font(scale);
        auto runs = std::make_shared<FakeExtensionRuns>();
        FakeClock clock;
        FakeDialogs dialogs;
        FakePreferences preferences;
        // No parent is passed, so the test has to own the widget. The unique_ptr below is declared
        // after the fakes and the font, and therefore destroys the page before them.
        const ExtensionsPage::Pane pane =
            paneFactory("prom", {runs, clock, dialogs, [](const QUrl&) {},
                                 std::make_shared<quenmar::testing::FakeEngineSettings>(), nullptr,
                                 &preferences})(nullptr);
        std::unique_ptr<QWidget> page(pane.widget);
        pane.panel->refreshIfStale(30);
        runs->finish(0, kListed);
        PaneUi<PrometheusFamily, PrometheusConnectionForm>::settle();
        // Comes after the list has been answered and settled, so the walk and the measurements see
        // the page with its rows in place.
        layOutAsPage(*page);
        const KeyboardWalk walk = walkByTab(*page);
        // Comparing names with an empty list, not a count with zero, makes a failure print which
        // controls are at fault.
        EXPECT_EQ(KeyboardWalk::objectNames(walk.unreachable), QStringList{});
        EXPECT_EQ(KeyboardWalk::objectNames(walk.unnamed), QStringList{});
        EXPECT_EQ(outOfReadingOrder(*page, fromTopLeft(*page, walk.reached)), QStringList{});
        EXPECT_EQ(clippedViews(*page), QStringList{});
        EXPECT_EQ(page->findChildren<QScrollArea*>().size(), 0);
        // Gives a control's left edge in the page's coordinates. Positions within a parent could
        // not be compared, since the index panel's endpoint field and the form's name field may
        // sit in different containers.
        const auto labelColumnEnd = [&page](const char* control) {
            const QWidget* field = child<QWidget>(page.get(), control);
            return field->mapTo(page.get(), QPoint()).x();
        };
        EXPECT_EQ(labelColumnEnd("endpointField"), labelColumnEnd("nameField"));
        // Pictures are taken only in the 1.5 pass, and the check asks no more than that the light
        // one exists.
        if (scale > 1) {
            EXPECT_FALSE(saveScreenshots(*page, "prometheus-page-font-150").light.isNull());
        }
    }
}

}  // namespace
}  // namespace prometheus_connections_ui_test
}  // namespace quenmar::test
