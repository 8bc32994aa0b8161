// The Extensions tab's page: tiles that open their panes by a click, the back button, the forecast-history
// box, and what it draws.

#include "app/extensions/ExtensionsViewController.h"
#include "app/extensions/views/ExtensionTile.h"
#include "app/extensions/views/ExtensionsPage.h"
#include "support/FakeExtensionRuns.h"
#include "support/FakePreferences.h"
#include "support/widgets/WidgetTesting.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using testing::FakeExtensionRuns;

struct CountingPanel final : ExtensionHelpPanel {
    void showStaticHelp(std::optional<int>) override { ++help; }
    void panelWasHidden() override { ++hidden; }
    void refreshIfStale(double) override { ++refreshes; }
    int help = 0, hidden = 0, refreshes = 0;
};

const char* const kCatalogue = R"({"extensions":[
  {"command":"pg","label":"PostgreSQL","argument":"<c>","summary":"Ask your databases","sources":["orders","billing"]},
  {"command":"mysql","label":"MySQL","argument":"<c>","summary":"s","sources":[]},
  {"command":"mssql","label":"SQL Server","argument":"<c>","summary":"s","sources":["erp"]},
  {"command":"redis","label":"Redis","argument":"<c>","summary":"s","sources":[]},
  {"command":"es","label":"Elasticsearch","argument":"<c>","summary":"s","sources":[]},
  {"command":"influx","label":"InfluxDB","argument":"<c>","summary":"s","sources":[]},
  {"command":"k8s","label":"Kubernetes","argument":"<c>","summary":"s","sources":["prod"]},
  {"command":"prom","label":"Prometheus","argument":"<c>","summary":"s","sources":[]},
  {"command":"splunk","label":"Splunk","argument":"<c>","summary":"s","sources":[]},
  {"command":"knowledge","label":"Knowledge","argument":"<source>","summary":"s","sources":["docs","wiki","runbooks"]},
  {"command":"security","label":"Security review","argument":"","summary":"s","sources":[]}]})";

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

struct ExtensionsPageTest : ::testing::Test {
    ExtensionsPageTest() {
        page.setPaneFactory(QStringLiteral("pg"), [this](QWidget* parent) {
            ++made;
            auto* pane = new QLabel(QStringLiteral("PostgreSQL connections"), parent);
            pane->setObjectName(QStringLiteral("pgPane"));
            return ExtensionsPage::Pane{pane, &panel};
        });
        page.resize(560, 600);
        page.show();
        controller.reload();
        runs->finish(0, QString::fromUtf8(kCatalogue));
        settle();
    }

    std::shared_ptr<FakeExtensionRuns> runs = std::make_shared<FakeExtensionRuns>();
    FakePreferences defaults;
    ExtensionsViewController controller{runs, defaults};
    ExtensionsPage page{controller};
    CountingPanel panel;
    int made = 0;
};

TEST_F(ExtensionsPageTest, ATileOpensItsPaneAndTheBackButtonReturnsToTheTiles) {
    auto* pg = child<ExtensionTile>(&page, QStringLiteral("tile-pg"));
    EXPECT_EQ(child<QLabel>(pg, QStringLiteral("tileCount"))->text(), QStringLiteral("2 configured"));
    EXPECT_EQ(pg->toolTip(), QStringLiteral("Ask your databases"));
    EXPECT_EQ(pg->size(), QSize(150, 104));

    QTest::mouseClick(pg, Qt::LeftButton);
    auto* back = child<QPushButton>(&page, QStringLiteral("extensionsBackButton"));
    EXPECT_TRUE(back->isVisible());
    EXPECT_EQ(child<QLabel>(&page, QStringLiteral("extensionsHeading"))->text(),
              QStringLiteral("PostgreSQL"));
    EXPECT_FALSE(child<QWidget>(&page, QStringLiteral("extensionsTiles"))->isVisible());
    EXPECT_TRUE(child<QLabel>(&page, QStringLiteral("pgPane"))->isVisible());
    EXPECT_EQ(panel.help, 1);

    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_FALSE(back->isVisible());
    EXPECT_FALSE(child<QLabel>(&page, QStringLiteral("pgPane"))->isVisible());
    EXPECT_EQ(panel.hidden, 1);
    runs->finish(1, QString::fromUtf8(kCatalogue));
    settle();

    QTest::mouseClick(child<ExtensionTile>(&page, QStringLiteral("tile-pg")), Qt::LeftButton);
    EXPECT_EQ(made, 1);  // the pane is kept
    EXPECT_TRUE(child<QLabel>(&page, QStringLiteral("pgPane"))->isVisible());
}

TEST_F(ExtensionsPageTest, TheForecastHistoryIsCorrectedInTheBox) {
    auto* field = child<QSpinBox>(&page, QStringLiteral("historyField"));
    EXPECT_EQ(field->value(), 14);
    field->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(field, QStringLiteral("120"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->value(), 90);
    EXPECT_EQ(defaults.integerValue(QStringLiteral("capacityHistoryDays")), 90);
    field->stepDown();
    EXPECT_EQ(defaults.integerValue(QStringLiteral("capacityHistoryDays")), 89);
}

TEST_F(ExtensionsPageTest, Screenshots) {
    page.resize(560, page.sizeHint().height());
    settle();
    const Screenshots shots = saveScreenshots(page, QStringLiteral("extensions-tiles"));
    ASSERT_FALSE(shots.light.isNull());
}

}  // namespace
}  // namespace quenmar::test
