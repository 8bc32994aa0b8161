// The Extensions tab's page: tiles that open their panes by a click, the back button, the forecast-history
// box, and what it draws.

#include "app/extensions/ExtensionsViewController.h"
#include "app/extensions/views/ExtensionPanes.h"
#include "app/extensions/views/ExtensionTile.h"
#include "app/extensions/views/ExtensionsPage.h"
#include "app/ui/Fonts.h"
#include "app/ui/views/SettingsScrollContent.h"
#include "app/ui/views/TabChain.h"
#include "support/FakeExtensionRuns.h"
#include "support/FakePreferences.h"
#include "support/widgets/WidgetTesting.h"
#include "support/widgets/WindowChecks.h"

#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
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
// none), passing over a list that holds no rows (letters typed there would vanish) but not one that holds
// some; leaving it by keyboard goes back to its tile, which the catalogue read again leaves in place.
TEST_F(ExtensionsPageTest, TheKeyboardGoesIntoAnOpenedPaneAndBackToItsTile) {
    const auto listAndField = [](const QString& field, int rows) {
        return [field, rows](QWidget* parent) {
            auto* pane = new QWidget(parent);
            auto* layout = new QVBoxLayout(pane);
            layout->addWidget(new QLabel(QStringLiteral("Connections")));
            auto* list = new QListWidget;
            list->setObjectName(field + QStringLiteral("List"));
            for (int row = 0; row < rows; ++row) list->addItem(QStringLiteral("prod"));
            layout->addWidget(list);
            auto* edit = new QLineEdit;
            edit->setObjectName(field);
            layout->addWidget(edit);
            return ExtensionsPage::Pane{pane, nullptr};
        };
    };
    page.setPaneFactory(QStringLiteral("mysql"), listAndField(QStringLiteral("mysqlField"), 0));
    page.setPaneFactory(QStringLiteral("redis"), listAndField(QStringLiteral("redisField"), 1));
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    auto* back = child<QPushButton>(&page, QStringLiteral("extensionsBackButton"));
    struct Case {
        const char* tile;
        const char* focusedInPane;
    };
    for (const Case c : {Case{"tile-mysql", "mysqlField"}, Case{"tile-redis", "redisFieldList"},
                         Case{"tile-pg", "extensionsBackButton"}}) {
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
// tiles come after it opened, not at the control Qt finds first.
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
}

// The page as a settings window's tab: opened on it, or entered by Ctrl+Tab or a click on its tab, it
// gives the keyboard to its first tile; walked onto with the arrows on the focused tab bar, it leaves the
// keyboard there. Entered before its tiles came, it offers the keyboard nothing until they come, and the
// keyboard waits on the window's tab bar: the forecast-history box, the one control there until then, took
// it, so a reader heard of the forecast history first and a tile took the focus from it seconds later.
TEST(ExtensionsPageFocus, EnteringTheTabGivesTheKeyboardToTheFirstTile) {
    enum class Entry { openedOnIt, controlTab, click, arrowOnTabBar };
    const struct {
        const char* name;
        Entry entry;
        bool tilesLater;
        const char* focused;
    } cases[] = {
        {"opened on it before the tiles came", Entry::openedOnIt, true, "tile-pg"},
        {"Ctrl+Tab", Entry::controlTab, false, "tile-pg"},
        {"Ctrl+Tab before the tiles came", Entry::controlTab, true, "tile-pg"},
        {"a click on the tab", Entry::click, false, "tile-pg"},
        {"a click on the tab before the tiles came", Entry::click, true, "tile-pg"},
        {"Right on the tab bar", Entry::arrowOnTabBar, false, "qt_tabwidget_tabbar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto runs = std::make_shared<FakeExtensionRuns>();
        FakePreferences defaults;
        ExtensionsViewController controller{runs, defaults};
        // As the settings window has it: pages in frames that are no stop of their own, turned by Ctrl+Tab
        // from whatever control has the focus.
        QTabWidget window;
        auto* general = new QWidget;
        auto* field = new QLineEdit(general);
        field->setObjectName(QStringLiteral("generalField"));
        window.addTab(general, QStringLiteral("General"));
        auto* page = new ExtensionsPage(controller);
        registerStandIns(*page);
        auto* frame = new ui::SettingsScrollContent(page);
        frame->setFocusPolicy(Qt::NoFocus);
        window.addTab(frame, QStringLiteral("Extensions"));
        ui::TabChain::turnPagesByKeyboard(&window);
        window.resize(640, 700);
        if (c.entry == Entry::openedOnIt) window.setCurrentIndex(1);
        QStringList focused;
        const QMetaObject::Connection watching =
            QObject::connect(qApp, &QApplication::focusChanged, [&focused, page](QWidget*, QWidget* now) {
                // The box's own text field stands for the box.
                auto* history = child<QSpinBox>(page, QStringLiteral("historyField"));
                if (now) focused << (history->isAncestorOf(now) ? history : now)->objectName();
            });
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTabBar* bar = window.tabBar();
        if (c.entry == Entry::openedOnIt) {
            // The settings window opens with the keyboard on the first control of its page, else on its tabs.
            QWidget* first = bar;
            for (QWidget* next = bar->nextInFocusChain(); next != bar; next = next->nextInFocusChain()) {
                if ((next->focusPolicy() & Qt::TabFocus) && !next->focusProxy() && next->isVisibleTo(frame) &&
                    frame->isAncestorOf(next)) {
                    first = next;
                    break;
                }
            }
            first->setFocus(Qt::OtherFocusReason);
        }
        if (!c.tilesLater) {
            controller.reload();
            runs->finish(0, QString::fromUtf8(kCatalogue));
            settle();
        }
        if (c.entry == Entry::arrowOnTabBar) {
            bar->setFocus(Qt::TabFocusReason);
            QTest::keyClick(bar, Qt::Key_Right);
        } else if (c.entry != Entry::openedOnIt) {
            field->setFocus(Qt::TabFocusReason);
            // Through the window, as a person's keys and clicks come.
            if (c.entry == Entry::controlTab)
                QTest::keyClick(window.windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
            if (c.entry == Entry::click)
                QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                                  bar->mapTo(&window, bar->tabRect(1).center()));
        }
        settle();
        ASSERT_EQ(window.currentIndex(), 1);
        if (c.tilesLater) {
            EXPECT_EQ(QApplication::focusWidget(), bar) << "before the tiles came, the keyboard is on "
                                                        << focused.value(focused.size() - 1).toStdString();
            // The settings window reads the catalogue as the tab is chosen; it answers a moment later.
            controller.reload();
            runs->finish(0, QString::fromUtf8(kCatalogue));
            settle();
        }
        QObject::disconnect(watching);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focused));
        EXPECT_FALSE(focused.contains(QStringLiteral("historyField")))
            << "the keyboard went by " << focused.join(", ").toStdString();
    }
}

// At 1.5 times the font, on the page as wide as the settings window makes it on a 1366-wide screen and
// narrower or wider: the tiles never overlap, every one stands wholly inside the page, fewer of them share a
// row on a narrower page, and Tab from tile to tile never slides the page sideways.
TEST(ExtensionsPageLargeFont, TheTilesFitTheWidthTheyAreGiven) {
    const ScaledApplicationFont font(1.5);
    QList<int> columns;
    for (const int width : {ui::scaled(560), 900, 1300}) {
        SCOPED_TRACE(width);
        auto runs = std::make_shared<FakeExtensionRuns>();
        FakePreferences defaults;
        ExtensionsViewController controller{runs, defaults};
        auto* page = new ExtensionsPage(controller);
        registerStandIns(*page);
        ui::SettingsScrollContent frame(page);
        frame.resize(width, 1400);  // no scroll bar: the page has the whole width
        frame.show();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        controller.reload();
        runs->finish(0, QString::fromUtf8(kCatalogue));
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<ExtensionTile*> tiles = page->findChildren<ExtensionTile*>();
        ASSERT_EQ(tiles.size(), 11);
        int widest = 0;
        QMap<int, int> rows;
        for (ExtensionTile* tile : tiles) {
            const QRect inView(tile->mapTo(frame.viewport(), QPoint()), tile->size());
            EXPECT_TRUE(frame.viewport()->rect().contains(inView)) << tile->objectName().toStdString();
            ++rows[inView.top()];
            widest = std::max(widest, rows[inView.top()]);
            for (ExtensionTile* other : tiles) {
                if (other != tile && tile->geometry().intersects(other->geometry()) &&
                    tile->parentWidget() == other->parentWidget())
                    ADD_FAILURE() << tile->objectName().toStdString() << " overlaps "
                                  << other->objectName().toStdString();
            }
        }
        columns << widest;
        for (ExtensionTile* tile : tiles) {
            tile->setFocus(Qt::TabFocusReason);
            settle();
            EXPECT_EQ(frame.horizontalScrollBar()->value(), 0) << tile->objectName().toStdString();
        }
        EXPECT_EQ(clippedViews(frame), QStringList{});
        if (width == ui::scaled(560))
            saveScreenshots(frame, QStringLiteral("extensions-tiles-font-150-page"));
    }
    EXPECT_LT(columns.first(), columns.last());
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
