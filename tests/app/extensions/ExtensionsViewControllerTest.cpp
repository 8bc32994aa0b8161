// The Extensions tab's decisions: tiles from the catalogue, the guarded catalogue reads, the panes and their
// help protocol, the forecast-history setting.

#include "app/extensions/ExtensionsViewController.h"
#include "app/ui/SettingsContentNotices.h"
#include "support/FakeExtensionRuns.h"
#include "support/FakePreferences.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>

namespace quenmar::test {
namespace {

using testing::FakeExtensionRuns;

struct RecordingPanel final : ExtensionHelpPanel {
    void showStaticHelp(std::optional<int> count) override { calls << QStringLiteral("help %1").arg(*count); }
    void panelWasHidden() override { calls << QStringLiteral("hidden"); }
    void refreshIfStale(double maxAge) override { calls << QStringLiteral("refresh %1").arg(maxAge); }
    std::optional<QString> unsavedWork() const override { return typed; }
    QStringList calls;
    std::optional<QString> typed;
};

struct RecordingPage final : ExtensionsPageView {
    void apply(const ExtensionsPageLook& shown) override { look = shown; }
    void showTiles(const QList<ExtensionTileLook>& shown, const QList<int>& shownRows) override {
        tiles = shown;
        rows = shownRows;
        ++tileBuilds;
    }
    std::optional<ExtensionHelpPanel*> embedPane(const QString& command) override {
        if (command == QStringLiteral("security")) {
            embedded << command;
            return nullptr;
        }
        if (!panels.contains(command)) return std::nullopt;
        embedded << command;
        return &panels[command];
    }
    bool opensPane(const QString& command) const override { return served.contains(command); }
    void removePane() override { embedded << QStringLiteral("-"); }
    double pageWidth() const override { return width; }
    QObject* poster() override { return &object; }

    ExtensionsPageLook look;
    QList<ExtensionTileLook> tiles;
    QList<int> rows;
    int tileBuilds = 0;
    std::map<QString, RecordingPanel> panels;
    // The words a pane is registered for.
    QStringList served{"pg", "prom", "splunk", "mysql", "mssql", "redis", "k8s", "security", "knowledge"};
    QStringList embedded;
    double width = 560;
    QObject object;
};

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QString catalogue(const QStringList& entries) {
    return QStringLiteral(R"({"extensions":[%1]})").arg(entries.join(u','));
}

QString entry(const char* command, const char* label, const QStringList& sources) {
    QStringList quoted;
    for (const QString& s : sources) quoted << u'"' + s + u'"';
    return QStringLiteral(
               R"({"command":"%1","label":"%2","argument":"<x>","summary":"About %2","sources":[%3]})")
        .arg(QString::fromLatin1(command), QString::fromLatin1(label), quoted.join(u','));
}

struct ExtensionsViewTest : ::testing::Test {
    ExtensionsViewTest() {
        page.panels[QStringLiteral("pg")];
        page.panels[QStringLiteral("knowledge")];
        controller.setView(&page);
    }
    void answer(size_t run, const QString& reply) {
        runs->finish(run, reply);
        settle();
    }

    std::shared_ptr<FakeExtensionRuns> runs = std::make_shared<FakeExtensionRuns>();
    FakePreferences defaults;
    ExtensionsViewController controller{runs, defaults};
    RecordingPage page;
};

TEST(ExtensionsViewTiles, RowsAreBalanced) {
    struct Case {
        int count;
        double width;
        QList<int> rows;
    };
    const Case cases[] = {{0, 520, {}},     {-1, 520, {}},       {1, 520, {1}},           {4, 520, {2, 2}},
                          {5, 520, {3, 2}}, {7, 520, {3, 3, 1}}, {11, 520, {3, 3, 3, 2}}, {3, 100, {1, 1, 1}},
                          {6, 970, {6}},    {7, 970, {4, 3}}};
    for (const Case& c : cases)
        EXPECT_EQ(ExtensionsViewController::tileRows(c.count, c.width, 150, 12), c.rows)
            << c.count << " " << c.width;
}

TEST_F(ExtensionsViewTest, TheCatalogueBecomesTilesWithTheirCounts) {
    controller.reload();
    EXPECT_TRUE(page.look.noteShown);
    EXPECT_EQ(page.look.note.text, QStringLiteral("Loading extensions…"));
    ASSERT_EQ(runs->runs.size(), 1u);
    EXPECT_EQ(runs->runs[0].arguments, QStringList{QStringLiteral("extensions")});

    QList<ExtensionCatalogState> read;
    QObject::connect(&controller, &ExtensionsViewController::catalogueRead,
                     [&](const ExtensionCatalogState& state) { read << state; });
    answer(0, catalogue({entry("pg", "PostgreSQL", {"orders", "billing"}), entry("redis", "Redis", {}),
                         entry("knowledge", "Knowledge", {"docs"}), entry("x", "X", {})}));
    EXPECT_FALSE(page.look.noteShown);
    // A word no pane serves has no tile; the application's catalogue keeps it.
    EXPECT_EQ(page.rows, (QList<int>{3}));
    ASSERT_EQ(page.tiles.size(), 3);
    EXPECT_EQ(controller.catalogue().size(), 4);
    EXPECT_EQ(page.tiles[0], (ExtensionTileLook{"pg", "PostgreSQL", "2 configured", "About PostgreSQL"}));
    EXPECT_EQ(page.tiles[1].count, QStringLiteral("none yet"));
    // The application's copy follows each read whole, words without a tile and policy state included.
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].list, controller.catalogue());
    EXPECT_FALSE(read[0].isManaged());

    // A word whose pane is registered later gets its tile from the next read.
    page.served << "x";
    controller.reload();
    EXPECT_FALSE(page.look.noteShown);  // tiles stay while the answer is awaited
    answer(1, R"({"extensions":[],"managed":true,"reason":"Policy"})");
    ASSERT_EQ(read.size(), 2);
    EXPECT_TRUE(read[1].isManaged());
    EXPECT_EQ(read[1].reason, QStringLiteral("Policy"));
    controller.reload();
    answer(2, catalogue({entry("pg", "PostgreSQL", {}), entry("x", "X", {})}));
    EXPECT_EQ(read.size(), 3);
    ASSERT_EQ(page.tiles.size(), 2);
    EXPECT_EQ(page.tiles[1].command, QStringLiteral("x"));
}

TEST_F(ExtensionsViewTest, NotesForAFailedOrEmptyCatalogue) {
    controller.reload();
    answer(0, catalogue({entry("pg", "PostgreSQL", {})}));
    controller.reload();
    runs->finish(1, ExtensionRunError(ExtensionFailure::failed(QStringLiteral("engine down"))));
    settle();
    EXPECT_TRUE(page.look.noteShown);
    EXPECT_EQ(page.look.note.text, QStringLiteral("Could not read the list of extensions: engine down"));
    EXPECT_EQ(page.look.note.tone, ui::Tone::red);
    EXPECT_EQ(page.tiles.size(), 1);  // the earlier tiles stay

    controller.reload();
    answer(2, catalogue({}));
    EXPECT_EQ(page.look.note.text, QStringLiteral("No extensions are available in this build."));
    EXPECT_EQ(page.look.note.tone, ui::Tone::secondary);
    EXPECT_TRUE(page.rows.isEmpty());
}

TEST_F(ExtensionsViewTest, OnlyTheNewestReadIsAppliedAndRefreshesTheShownPaneOnce) {
    controller.reload();
    answer(0, catalogue({entry("pg", "PostgreSQL", {"a"})}));
    controller.open(0);
    RecordingPanel& pg = page.panels[QStringLiteral("pg")];
    pg.calls.clear();

    controller.reload();
    controller.reload();
    answer(2, catalogue({entry("pg", "PostgreSQL", {"a", "b"})}));
    answer(1, catalogue({entry("pg", "PostgreSQL", {})}));
    EXPECT_EQ(pg.calls, QStringList{QStringLiteral("refresh 2")});
    ASSERT_FALSE(controller.catalogue().isEmpty());
    EXPECT_EQ(controller.catalogue().at(0).sources.size(), 2);

    // After the window was shown again, the next answer re-reads the pane however recent its list is.
    controller.panelMustRefresh = true;
    controller.reload();
    answer(3, catalogue({entry("pg", "PostgreSQL", {"a", "b"})}));
    ASSERT_FALSE(pg.calls.isEmpty());
    EXPECT_EQ(pg.calls.last(), QStringLiteral("refresh 0"));
    EXPECT_FALSE(controller.panelMustRefresh);
}

TEST_F(ExtensionsViewTest, APaneIsOpenedKeptAndToldWhenItIsHidden) {
    controller.reload();
    answer(0, catalogue({entry("pg", "PostgreSQL", {}), entry("knowledge", "Knowledge", {"a", "b", "c"}),
                         entry("security", "Security review", {}), entry("other", "Other", {})}));
    QList<QObject*> fits;
    const QMetaObject::Connection watch = QObject::connect(
        &ui::SettingsContentNotices::center(), &ui::SettingsContentNotices::settingsContentNeedsFit,
        [&](QObject* poster) { fits << poster; });

    controller.open(1);
    RecordingPanel& knowledge = page.panels[QStringLiteral("knowledge")];
    EXPECT_EQ(knowledge.calls, (QStringList{QStringLiteral("help 3"), QStringLiteral("refresh 30")}));
    EXPECT_EQ(page.look.heading, QStringLiteral("Knowledge"));
    EXPECT_FALSE(page.look.pickerShown);
    EXPECT_TRUE(page.look.backShown);
    EXPECT_FALSE(page.look.noteShown);
    QObject::disconnect(watch);
    ASSERT_GE(fits.size(), 1);
    EXPECT_EQ(fits.last(), &page.object);

    controller.showPicker();
    ASSERT_FALSE(knowledge.calls.isEmpty());
    EXPECT_EQ(knowledge.calls.last(), QStringLiteral("hidden"));
    EXPECT_EQ(page.look.heading, QStringLiteral("Extensions"));
    EXPECT_TRUE(page.look.pickerShown);
    EXPECT_EQ(runs->runs.size(), 2u);  // back to the tiles reads the catalogue again

    controller.open(1);
    EXPECT_EQ(page.embedded,
              (QStringList{QStringLiteral("knowledge"), QStringLiteral("-"), QStringLiteral("knowledge")}));

    // The security review takes no part in the protocol; a word no pane serves opens nothing.
    controller.open(2);
    ASSERT_FALSE(knowledge.calls.isEmpty());
    EXPECT_EQ(knowledge.calls.last(), QStringLiteral("hidden"));
    EXPECT_EQ(page.look.heading, QStringLiteral("Security review"));
    page.embedded.clear();
    controller.open(3);
    EXPECT_TRUE(page.embedded.isEmpty());
    EXPECT_EQ(page.look.heading, QStringLiteral("Security review"));
}

// Quit hears of every pane opened so far that holds a form typed and not saved, shown or left, in the
// order the panes were first opened; a pane never opened holds nothing.
TEST_F(ExtensionsViewTest, WhatThePanesHoldUnsavedIsToldForEveryPaneOpenedSoFar) {
    page.panels[QStringLiteral("redis")];
    controller.reload();
    answer(0, catalogue({entry("pg", "PostgreSQL", {}), entry("knowledge", "Knowledge", {}),
                         entry("redis", "Redis", {})}));
    page.panels[QStringLiteral("redis")].typed = QStringLiteral("redis form");
    EXPECT_EQ(controller.unsavedWork(), QStringList{}) << "a pane never opened";

    controller.open(1);
    controller.open(0);
    page.panels[QStringLiteral("knowledge")].typed = QStringLiteral("knowledge sheet");
    page.panels[QStringLiteral("pg")].typed = QStringLiteral("pg form");
    EXPECT_EQ(controller.unsavedWork(), (QStringList{"knowledge sheet", "pg form"}));
    controller.showPicker();
    controller.open(1);
    EXPECT_EQ(controller.unsavedWork(), (QStringList{"knowledge sheet", "pg form"})) << "a pane left";
    page.panels[QStringLiteral("knowledge")].typed.reset();
    EXPECT_EQ(controller.unsavedWork(), QStringList{"pg form"});
}

TEST_F(ExtensionsViewTest, AReadThatDoesNotComeInTimeIsSaidAndALateAnswerStillTaken) {
    controller.catalogueDeadline = std::chrono::milliseconds(20);
    controller.reload();
    EXPECT_EQ(page.look.note.text, QStringLiteral("Loading extensions…"));
    ASSERT_TRUE(waitUntil([&] { return page.look.note.tone == ui::Tone::red; }));
    EXPECT_TRUE(page.look.noteShown);
    EXPECT_TRUE(
        page.look.note.text.startsWith(QStringLiteral("The engine did not list its extensions in time.")));
    answer(0, catalogue({entry("pg", "PostgreSQL", {})}));
    EXPECT_FALSE(page.look.noteShown);
    EXPECT_EQ(page.tiles.size(), 1);

    // An answer in time leaves nothing for the deadline to say.
    controller.reload();
    answer(1, catalogue({entry("pg", "PostgreSQL", {})}));
    const int builds = page.tileBuilds;
    ASSERT_FALSE(waitUntil([&] { return page.look.noteShown; }, std::chrono::milliseconds(100)));
    EXPECT_EQ(page.tileBuilds, builds);
}

TEST_F(ExtensionsViewTest, TheForecastHistoryIsClampedAndStored) {
    struct Case {
        std::optional<qint64> stored;
        qint64 shown;
    };
    for (const Case& c : {Case{std::nullopt, 14}, Case{0, 14}, Case{-3, 14}, Case{30, 30}, Case{500, 90}}) {
        FakePreferences preferences;
        if (c.stored) preferences.setValue(QStringLiteral("capacityHistoryDays"), QJsonValue(*c.stored));
        ExtensionsViewController fresh(runs, preferences);
        EXPECT_EQ(fresh.look().historyDays, c.shown);
    }

    struct Typed {
        const char* text;
        qint64 kept;
    };
    for (const Typed& t : {Typed{"45", 45}, Typed{" 7 days", 7}, Typed{"abc", 1}, Typed{"0", 1},
                           Typed{"120", 90}, Typed{"-4", 1}, Typed{"99999999999999999999", 90}}) {
        controller.historyTyped(QString::fromLatin1(t.text));
        EXPECT_EQ(page.look.historyDays, t.kept) << t.text;
        EXPECT_EQ(defaults.integerValue(QStringLiteral("capacityHistoryDays")), t.kept) << t.text;
    }
    controller.historyStepped(91);
    EXPECT_EQ(page.look.historyDays, 90);
}

TEST_F(ExtensionsViewTest, TilesFollowTheWidthOnlyWhenItChangesByMoreThanAPoint) {
    controller.reload();
    answer(0, catalogue({entry("pg", "A", {}), entry("prom", "B", {}), entry("splunk", "C", {}),
                         entry("mysql", "D", {}), entry("mssql", "E", {}), entry("redis", "F", {}),
                         entry("k8s", "G", {})}));
    EXPECT_EQ(page.rows, (QList<int>{3, 3, 1}));
    const int builds = page.tileBuilds;
    page.width = 561;
    controller.pageResized();
    EXPECT_EQ(page.tileBuilds, builds);
    page.width = 900;
    controller.pageResized();
    EXPECT_EQ(page.rows, (QList<int>{4, 3}));
}

}  // namespace
}  // namespace quenmar::test
