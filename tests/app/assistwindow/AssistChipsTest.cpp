/*
 * Checks the wording of the chips, the entries of the attach menu and the position of a menu, all
 * computed from plain values without a widget. The chip tests fill in an AssistChipState step by
 * step and read its titles and tool tip after each change. The menu test passes a catalogue of
 * extensions together with the attached sources, and the placement test passes rectangles.
 */
#include "app/assistwindow/core/AssistChips.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

// The tool tip falls back to this sentence both when nothing is attached and when no attached
// source has a tool tip of its own.
const QString kChipSentence = "The system this conversation reads. Click to switch or detach.";

TEST(AssistChipState, SystemTitleAndTooltip) {
    AssistChipState state;
    EXPECT_EQ(state.systemTitle(), "Nothing attached");
    EXPECT_EQ(state.systemTooltip(), kChipSentence);

    state.attached = {"orders"};
    EXPECT_EQ(state.systemTitle(), "orders");
    state.titles = {{"orders", "Orders (Postgres)"}};
    EXPECT_EQ(state.systemTitle(), "Orders (Postgres)");
    // The first attached source names the chip and the others are only counted, so three sources
    // give "+2".
    state.attached = {"orders", "metrics", "handbook"};
    EXPECT_EQ(state.systemTitle(), "Orders (Postgres) +2");
    // Something is attached, but nothing has a tool tip.
    EXPECT_EQ(state.systemTooltip(), kChipSentence);

    // Sources with a tool tip each get a paragraph; the ones without, here handbook, are gathered
    // in a last line.
    state.tooltips = {{"orders", "Postgres orders on db1"}, {"metrics", "Prometheus, read 2 min ago"}};
    EXPECT_EQ(state.systemTooltip(),
              "Postgres orders on db1\n\nPrometheus, read 2 min ago\n\nAlso attached: handbook");
    // The paragraphs follow the order of attachment, so swapping the two sources swaps the text.
    state.attached = {"metrics", "orders"};
    EXPECT_EQ(state.systemTooltip(), "Prometheus, read 2 min ago\n\nPostgres orders on db1");
}

// The files list alone decides whether there is a title; an added name without any files is
// ignored. Once something was added the title says "Attached", naming a single file and counting
// several, so one added among three gives "Attached: 3 files".
TEST(AssistChipState, FilesTitle) {
    struct Case {
        const char* name;
        QStringList files;
        QStringList added;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"no files", {}, {}, std::nullopt},
        {"no files, stale added", {}, {"a.txt"}, std::nullopt},
        {"one added file", {"report.pdf"}, {"report.pdf"}, "Attached: report.pdf"},
        {"three with an added one", {"a", "b", "c"}, {"c"}, "Attached: 3 files"},
        {"one from the selection", {"Selection"}, {}, "1 file"},
        {"two from the selection", {"a.swift", "b.swift"}, {}, "2 files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssistChipState state;
        state.files = c.files;
        state.addedFiles = c.added;
        EXPECT_EQ(state.filesTitle(), c.expected);
    }
}

TEST(AssistChipState, FilesInSelection) {
    struct Case {
        const char* name;
        QString selection;
        QStringList expected;
    };
    // A marker has to fill its line, with a name between "--- " and " ---", after carriage returns
    // at both ends are dropped. In "--- ---" the two parts would share one space, and in "---
    // ---" the name is empty, so neither counts. Text without a marker becomes one "Selection",
    // but empty text gives no entry.
    const Case cases[] = {
        {"empty", "", {}},
        {"two marked files around plain text",
         "--- main.c ---\nint x;\r\n--- util.h ---",
         {"main.c", "util.h"}},
        {"carriage returns at both ends", "\r--- a.txt ---\r\r\nbody", {"a.txt"}},
        {"nothing between the markers", "--- ---\n---  ---", {"Selection"}},
        {"one character between", "--- x ---", {"x"}},
        {"marker not at the line start", " --- a.txt ---", {"Selection"}},
        {"plain text", "Just some words", {"Selection"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AssistChipState::filesInSelection(c.selection), c.expected);
    }
}

ExtensionDescription extension(const QString& command, const QString& label, const QStringList& sources) {
    return {command, label, "<connection>", "Reads " + label + ".", sources, std::nullopt};
}

TEST(AssistAttachMenu, GroupsOffEntriesAndDetachActions) {
    const QList<ExtensionDescription> catalogue = {
        extension("pg", "PostgreSQL", {"db1/orders", "db2/billing"}), extension("es", "Elasticsearch", {}),
        extension("prom", "Prometheus", {"metrics"})};
    // The k8s source has no extension in the catalogue: it gets no group, yet it can still be
    // detached, labelled with its command.
    const QList<AssistSource> attached = {{"pg", "db1/orders"}, {"k8s", "prod"}};

    const QList<AssistAttachGroup> groups = AssistAttachMenu::attachGroups(catalogue, attached);
    // Three extensions give two groups, because the one without sources is left out.
    ASSERT_EQ(groups.size(), 2);
    // Off carries an action only where a source of that extension is attached; for Prometheus it
    // carries the reason "Not attached" instead.
    const AssistAttachAction detachPg = AssistAttachAction::command("Off (detach db1/orders)", "/pg off");
    EXPECT_EQ(groups[0],
              (AssistAttachGroup{"PostgreSQL",
                                 "pg",
                                 {"Off (detach db1/orders)", detachPg, std::nullopt},
                                 {AssistAttachAction::command("db1/orders", "/pg db1/orders"),
                                  AssistAttachAction::command("db2/billing", "/pg db2/billing")}}));
    EXPECT_EQ(groups[1], (AssistAttachGroup{"Prometheus",
                                            "prom",
                                            {"Off", std::nullopt, QString("Not attached")},
                                            {AssistAttachAction::command("metrics", "/prom metrics")}}));

    EXPECT_EQ(
        AssistAttachMenu::detachActions(attached, catalogue),
        QList<AssistAttachAction>({AssistAttachAction::command("Detach db1/orders (PostgreSQL)", "/pg off"),
                                   AssistAttachAction::command("Detach prod (k8s)", "/k8s off")}));
}

TEST(AssistMenuPlacement, BelowWhenItFitsElseWhereThereIsMoreRoom) {
    const QRectF visible(0, 25, 1440, 875);  // top 25, bottom 900
    struct Case {
        const char* name;
        QRectF anchor;
        double height;
        QPointF expected;
    };
    // A gap of 2 separates menu and anchor. Below an anchor at 100 the menu starts at 100 + 22 + 2
    // = 124. At 576 it starts at 600 and ends exactly at 900, which still fits. At 800 it goes
    // above, to 800 - 2 - 300 = 498. With a height of 1000 that sum is negative, so the top is
    // held at 25.
    const Case cases[] = {
        {"fits below", QRectF(100, 100, 80, 22), 300, QPointF(100, 124)},
        {"exactly fits below", QRectF(100, 576, 80, 22), 300, QPointF(100, 600)},
        {"near the bottom, more room above", QRectF(100, 800, 80, 22), 300, QPointF(100, 498)},
        {"taller than both, more room above: clamped to the top", QRectF(100, 800, 80, 22), 1000,
         QPointF(100, 25)},
        {"taller than both, more room below", QRectF(100, 200, 80, 22), 1000, QPointF(100, 224)},
        {"fits above though less room there than below", QRectF(100, 500, 80, 22), 420, QPointF(100, 78)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AssistMenuPlacement::topLeft(c.anchor, c.height, visible), c.expected);
    }
}

}  // namespace
}  // namespace quenmar
