// The Extensions tab's page: tiles that open their panes by a click, the back button, the forecast-history
// box, and what it draws.

#include "app/extensions/ExtensionsViewController.h"
#include "app/extensions/views/ExtensionPanes.h"
#include "app/extensions/views/ExtensionTile.h"
#include "app/extensions/views/ExtensionsPage.h"
#include "support/FakeExtensionRuns.h"
#include "support/FakePreferences.h"
#include "support/widgets/WidgetTesting.h"

#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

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

// As in the application: every word of the catalogue has a pane registered (a stand-in here), and the
// glyphs are the registry's.
void registerStandIns(ExtensionsPage& page) {
    QHash<QString, ui::ExtensionGlyph::Drawing> glyphs;
    for (const ExtensionRegistration& entry : extensionRegistrations())
        glyphs.insert(entry.word, entry.glyph);
    glyphs.insert(QStringLiteral("knowledge"), ui::ExtensionGlyph::Drawing::book);
    ui::ExtensionGlyph::useDrawings(glyphs);
    for (const QString& word : glyphs.keys()) {
        page.setPaneFactory(word, [word](QWidget* parent) {
            return ExtensionsPage::Pane{new QLabel(word, parent), nullptr};
        });
    }
}

struct ExtensionsPageTest : ::testing::Test {
    ExtensionsPageTest() {
        registerStandIns(page);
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

TEST_F(ExtensionsPageTest, TilesAreButtonsTheKeyboardReachesAndOpens) {
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // Eleven tiles at 520 points: rows of three, three, three and two.
    const QStringList order{"pg",  "mysql", "mssql",  "redis",     "es",      "influx",
                            "k8s", "prom",  "splunk", "knowledge", "security"};
    auto* first = child<ExtensionTile>(&page, QStringLiteral("tile-pg"));
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(first);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::Button);
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("PostgreSQL"));
    EXPECT_EQ(reader->text(QAccessible::Description), QStringLiteral("2 configured. Ask your databases"));
    EXPECT_EQ(child<QSpinBox>(&page, QStringLiteral("historyField"))->accessibleName(),
              QStringLiteral("Forecast history"));

    // Tab walks the tiles in reading order, then reaches the history box.
    first->setFocus(Qt::TabFocusReason);
    for (const QString& word : order.mid(1)) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("tile-") + word);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child<QSpinBox>(&page, QStringLiteral("historyField")));

    // Arrows move within the grid.
    struct Move {
        const char* from;
        Qt::Key key;
        const char* to;
    };
    const Move moves[] = {
        {"tile-pg", Qt::Key_Right, "tile-mysql"},
        {"tile-pg", Qt::Key_Left, "tile-pg"},
        {"tile-pg", Qt::Key_Up, "tile-pg"},
        {"tile-pg", Qt::Key_Down, "tile-redis"},
        {"tile-mssql", Qt::Key_Right, "tile-redis"},
        {"tile-redis", Qt::Key_Left, "tile-mssql"},
        {"tile-splunk", Qt::Key_Down, "tile-security"},
        {"tile-security", Qt::Key_Right, "tile-security"},
        {"tile-knowledge", Qt::Key_Up, "tile-k8s"},
        {"tile-security", Qt::Key_Down, "tile-security"},
    };
    for (const Move& m : moves) {
        child<ExtensionTile>(&page, QString::fromLatin1(m.from))->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), m.key);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(m.to))
            << m.from << " " << m.key;
    }

    // Space and Return open the pane.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        first = child<ExtensionTile>(&page, QStringLiteral("tile-pg"));
        first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(first, key);
        settle();
        EXPECT_TRUE(child<QLabel>(&page, QStringLiteral("pgPane"))->isVisible()) << key;
        child<QPushButton>(&page, QStringLiteral("extensionsBackButton"))->click();
        runs->finish(runs->runs.size() - 1, QString::fromUtf8(kCatalogue));
        settle();
    }
    EXPECT_EQ(panel.help, 2);
}

// Opened from the keyboard, a pane takes the keyboard at its first control (the back button when it has
// none); leaving it by keyboard goes back to its tile, which the catalogue read again leaves in place.
TEST_F(ExtensionsPageTest, TheKeyboardGoesIntoAnOpenedPaneAndBackToItsTile) {
    page.setPaneFactory(QStringLiteral("mysql"), [](QWidget* parent) {
        auto* pane = new QWidget(parent);
        auto* layout = new QVBoxLayout(pane);
        layout->addWidget(new QLabel(QStringLiteral("MySQL connections")));
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("mysqlField"));
        layout->addWidget(field);
        return ExtensionsPage::Pane{pane, nullptr};
    });
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    auto* back = child<QPushButton>(&page, QStringLiteral("extensionsBackButton"));
    struct Case {
        const char* tile;
        const char* focusedInPane;
    };
    for (const Case c : {Case{"tile-mysql", "mysqlField"}, Case{"tile-pg", "extensionsBackButton"}}) {
        auto* tile = child<ExtensionTile>(&page, QString::fromLatin1(c.tile));
        tile->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tile, Qt::Key_Space);
        settle();
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focusedInPane)) << c.tile;

        back->setFocus(Qt::TabFocusReason);
        QTest::keyClick(back, Qt::Key_Space);
        runs->finish(runs->runs.size() - 1, QString::fromUtf8(kCatalogue));
        settle();
        EXPECT_EQ(QApplication::focusWidget(), tile) << c.tile;
    }
}

// A window that opens on the page (the status menu's Extensions…) starts at the first tile, also when the
// tiles come after it opened, not at the control Qt finds first; a page chosen in an active window (its
// tab picked from the tab bar) leaves the focus where the person has it.
TEST(ExtensionsPageFocus, AWindowOpenedOnThePageStartsAtTheFirstTile) {
    auto runs = std::make_shared<FakeExtensionRuns>();
    FakePreferences defaults;
    ExtensionsViewController controller{runs, defaults};
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Where Qt puts the focus of a window opened without one: its first control (the tab bar).
    auto* first = new QPushButton(QStringLiteral("General"), &window);
    layout->addWidget(first);
    auto* page = new ExtensionsPage(controller, &window);
    registerStandIns(*page);
    layout->addWidget(page);
    window.resize(560, 700);
    controller.reload();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    runs->finish(0, QString::fromUtf8(kCatalogue));
    settle();
    auto* pg = child<ExtensionTile>(page, QStringLiteral("tile-pg"));
    EXPECT_EQ(QApplication::focusWidget(), pg);

    page->hide();
    first->setFocus(Qt::TabFocusReason);
    page->show();
    settle();
    EXPECT_EQ(QApplication::focusWidget(), first);
}

TEST_F(ExtensionsPageTest, OnlyWordsWithAPaneGetATileAndEachOnlyOnce) {
    page.setPaneFactory(QStringLiteral("redis"), [](QWidget* parent) {
        return ExtensionsPage::Pane{new QLabel(QStringLiteral("Redis connections"), parent), nullptr};
    });
    controller.reload();
    runs->finish(1, QStringLiteral(R"({"extensions":[
      {"command":"pg","label":"PostgreSQL","argument":"","summary":"s","sources":[]},
      {"command":"weather","label":"Weather","argument":"","summary":"s","sources":[]},
      {"command":"pg","label":"PostgreSQL again","argument":"","summary":"s","sources":[]},
      {"command":"redis","label":"Redis","argument":"","summary":"s","sources":[]}]})"));
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the tiles replaced
    QStringList titles;
    for (ExtensionTile* tile : page.findChildren<ExtensionTile*>()) titles << tile->accessibleName();
    EXPECT_EQ(titles, (QStringList{"PostgreSQL", "Redis"}));
    QTest::mouseClick(child<ExtensionTile>(&page, QStringLiteral("tile-redis")), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>(&page, QStringLiteral("extensionsHeading"))->text(), QStringLiteral("Redis"));
}

TEST_F(ExtensionsPageTest, Screenshots) {
    page.resize(560, page.sizeHint().height());
    settle();
    const Screenshots shots = saveScreenshots(page, QStringLiteral("extensions-tiles"));
    ASSERT_FALSE(shots.light.isNull());
}

TEST(ExtensionsPageLargeFont, NothingIsCutAtOneAndAHalfTimesTheFont) {
    const QFont normal = QApplication::font();
    QFont large = normal;
    large.setPixelSize(qRound((normal.pixelSize() > 0 ? normal.pixelSize() : 13) * 1.5));
    QApplication::setFont(large);
    {
        auto runs = std::make_shared<FakeExtensionRuns>();
        FakePreferences defaults;
        ExtensionsViewController controller{runs, defaults};
        ExtensionsPage page{controller};
        registerStandIns(page);
        page.show();
        controller.reload();
        runs->finish(0, QString::fromUtf8(kCatalogue));
        settle();
        page.resize(std::max(560, page.sizeHint().width()), page.sizeHint().height());
        settle();
        child<ExtensionTile>(&page, QStringLiteral("tile-knowledge"))->setFocus();
        settle();
        for (QLabel* label : page.findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&page) || label->text().isEmpty()) continue;
            if (label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << label->text().toStdString();
            } else {
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            }
            EXPECT_TRUE(page.rect().contains(QRect(label->mapTo(&page, QPoint(0, 0)), label->size())))
                << label->text().toStdString();
        }
        saveScreenshots(page, QStringLiteral("extensions-tiles-font-150"));
    }
    QApplication::setFont(normal);
}

}  // namespace
}  // namespace quenmar::test
